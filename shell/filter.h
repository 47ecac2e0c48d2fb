// The filter contract: what a filter supplies to the shell. Each deliverable defines one
// constant record, kQvFilter, in its own folder, beside its suite table, its parameter
// block, its dialog tables and its engine. The shell knows no deliverable by name.
//
// Records are written with designated initializers; a member left out takes the default
// given here:
//
//   const QvFilterDefinition kQvFilter = {
//       .pluginName = "QV27_Angulon",
//       .suites = qvRows(kAngulonSuites),
//       ...
//   };
#pragma once

#include "api/host_api.h"
#include "block.h"
#include "rows.h"

struct QvDialogSpec;

// One row of the suite table: acquired in table order at the start of every outermost
// message and released in the same order at its end.
typedef struct QvSuiteEntry {
    const char* name;
    int32_t version;
    const void** pointer;  // one of the shell's suite pointers (suites.h)
} QvSuiteEntry;

// The block fields that the shell itself reads and writes, as 32-bit field indices. Every
// parameter block has them; each filter says where.
typedef struct QvShellFields {
    int32_t preview = kQvNoField;            // "Preview": run the engine on every change
    int32_t settingsChoice = kQvNoField;     // the settings popup's entry
    int32_t page = kQvNoField;               // the page shown, 1 .. pageCount
    int32_t viewZoom = kQvNoField;           // the zoom field's percent
    int32_t finalRun = kQvNoField;           // 1 while the engine runs for the host's Go
    int32_t previewCurrent = kQvNoField;     // 1 when the document holds the current preview
    int32_t dialogBounds = kQvNoField;       // first of four integers: left, top, right, bottom
    int32_t dialogBoundsSaved = kQvNoField;  // 1 once dialogBounds holds a placement
} QvShellFields;

// The shell's fields of a block record whose members carry the shell's names (`preview`,
// `settingsChoice`, ...): .fields = QV_SHELL_FIELDS(AngulonParams).
#define QV_SHELL_FIELD(Block, member) static_cast<int32_t>(offsetof(Block, member) / 4)
// clang-format off
#define QV_SHELL_FIELDS(Block)                                         \
    {                                                                  \
        .preview = QV_SHELL_FIELD(Block, preview),                     \
        .settingsChoice = QV_SHELL_FIELD(Block, settingsChoice),       \
        .page = QV_SHELL_FIELD(Block, page),                           \
        .viewZoom = QV_SHELL_FIELD(Block, viewZoom),                   \
        .finalRun = QV_SHELL_FIELD(Block, finalRun),                   \
        .previewCurrent = QV_SHELL_FIELD(Block, previewCurrent),       \
        .dialogBounds = QV_SHELL_FIELD(Block, dialogBounds),           \
        .dialogBoundsSaved = QV_SHELL_FIELD(Block, dialogBoundsSaved), \
    }
// clang-format on

typedef void (*QvFillDefaultsProc)(void* block);
typedef QvErr (*QvEngineProc)(void* block);

typedef struct QvFilterDefinition {
    const char* pluginName = nullptr;  // "QV27_Angulon": names the filter and its dialog
    QvRows<QvSuiteEntry> suites = {};
    QvRows<QvMatchSpec> matchSpecs = {};  // what the selection list gathers
    QvBool8 perEntryPass = 0;  // blank members of selected compound paths after the gather
    int32_t blockSize = 0;     // bytes of the parameter block
    // The block's members in order, for the check of the tables against the block.
    QvRows<QvBlockField> blockFields = {};
    QvShellFields fields = {};
    QvFillDefaultsProc fillDefaults = nullptr;
    QvDialogInitProc dialogInit = nullptr;  // the shell's dialogInit, or the filter's own
    QvEngineProc engine = nullptr;
    const struct QvDialogSpec* dialog = nullptr;  // the filter dialog's tables (dialog.h)
} QvFilterDefinition;

// Largest parameter block the shell keeps a copy of while the filter dialog is open.
enum { kQvMaxBlockBytes = 4096 };

extern const QvFilterDefinition kQvFilter;
