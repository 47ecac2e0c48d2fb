// What the wedge filter supplies to the shell: its suite table, its selection records, its
// parameter block with the fields the shell owns, its dialog and its engine.
#include "filter.h"

#include "dialog.h"
#include "dialog_tables.h"
#include "engine.h"
#include "params.h"
#include "suites.h"

namespace {

// Acquired and released in this order for every outermost message.
const QvSuiteEntry kSuites[] = {
    QV_SUITE(kQvBlocksSuite, sBlocks),
    QV_SUITE(kQvAccessSuite, sAccess),
    QV_SUITE(kQvMdMemorySuite, sMdMemory),
    QV_SUITE(kQvRealMathSuite, sRealMath),
    QV_SUITE(kQvArtSuite, sArt),
    QV_SUITE(kQvUserSuite, sUser),
    QV_SUITE(kQvDocumentSuite, sDocument),
    QV_SUITE(kQvDocumentViewSuite, sDocumentView),
    QV_SUITE(kQvUndoSuite, sUndo),
    QV_SUITE(kQvPathSuite, sPath),
    QV_SUITE(kQvPathStyleSuite, sPathStyle),
    QV_SUITE(kQvRandomSuite, sRandom),
    QV_SUITE(kQvTagSuite, sTag),
    QV_SUITE(kQvBlendStyleSuite, sBlendStyle),
    QV_SUITE(kQvMatchingArtSuite, sMatchingArt),
    QV_SUITE(kQvShapeConstructionSuite, sShapeConstruction),
    QV_SUITE(kQvTransformArtSuite, sTransformArt),
    QV_SUITE(kQvRealBezierSuite, sRealBezier),
    QV_SUITE(kQvEnvelopeSuite, sEnvelope),
    QV_SUITE(kQvSwatchListSuite, sSwatchList),
    QV_SUITE(kQvMenuSuite, sMenu),
    QV_SUITE(kQvFilterSuite, sFilter),
    QV_SUITE(kQvADMBasicSuite, sADMBasic),
    QV_SUITE(kQvADMDialogSuite, sADMDialog),
    QV_SUITE(kQvADMItemSuite, sADMItem),
    QV_SUITE(kQvIconSuite, sADMIcon),
    QV_SUITE(kQvNotifierSuite, sADMNotifier),
    QV_SUITE(kQvADMListSuite, sADMList),
    QV_SUITE(kQvADMEntrySuite, sADMEntry),
    QV_SUITE(kQvADMTrackerSuite, sADMTracker),
};

// Selected paths and path data; every matched path is sliced on its own.
const QvMatchSpec kMatchSpecs[] = {
    {kQvPathArt, kQvArtSelected, kQvArtSelected},
    {kQvPathDataArt, kQvArtSelected, kQvArtSelected},
};

}  // namespace

const QvFilterDefinition kQvFilter = {
    .pluginName = "QV27_Wedgery",
    .suites = qvRows(kSuites),
    .matchSpecs = qvRows(kMatchSpecs),
    .perEntryPass = 0,
    .blockSize = sizeof(WedgeryParams),
    .blockFields = qvRows(kWedgeryBlockFields),
    .fields = QV_SHELL_FIELDS(WedgeryParams),
    .fillDefaults = wedgeryFillDefaults,
    .dialogInit = dialogInit,
    .engine = wedgeryEngine,
    .dialog = &kWedgeryDialog,
};
