// What the anchor-point filter supplies to the shell.
#include "filter.h"
#include "dialog.h"
#include "dialog_tables.h"
#include "params.h"
#include "suite_tables.h"

#if __has_include("engine.h")
#include "engine.h"
#else
QvErr angulonEngine(void* block);
#endif

namespace {

// Selected paths and selected path data; members of selected compound paths are blanked.
const QvMatchSpec kMatchSpecs[] = {
    {kQvPathArt, kQvArtSelected, kQvArtSelected},
    {kQvPathDataArt, kQvArtSelected, kQvArtSelected},
};

}  // namespace

const QvFilterDefinition kQvFilter = {
    "QV27_Angulon",
    kQvAngulonSuites,
    kQvAngulonSuiteCount,
    kMatchSpecs,
    sizeof kMatchSpecs / sizeof kMatchSpecs[0],
    1,
    sizeof(AngulonParams),
    angulonFillDefaults,
    dialogInit,
    angulonEngine,
    kAngulonPreviewCurrentField,
    kAngulonFinalRunField,
    &kAngulonDialog,
};
