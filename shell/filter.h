// What a filter supplies to the shell: one constant record per deliverable, kQvFilter,
// defined in the filter's folder.
#pragma once

#include "api/host_api.h"

struct QvDialogSpec;

// One row of the suite table: acquired in table order at the start of every outermost
// message and released in the same order at its end.
typedef struct QvSuiteEntry {
    const char* name;
    int32_t version;
    const void** pointer;  // one of the shell's suite pointers (suites.h)
} QvSuiteEntry;

typedef void (*QvFillDefaultsProc)(void* block);
typedef QvErr (*QvEngineProc)(void* block);

typedef struct QvFilterDefinition {
    const char* pluginName;  // "QV27_Angulon": names the filter and its dialog
    const QvSuiteEntry* suites;
    int32_t suiteCount;
    const QvMatchSpec* matchSpecs;  // what the selection list gathers
    int16_t matchSpecCount;
    QvBool8 perEntryPass;  // blank members of selected compound paths after the gather
    int32_t blockSize;     // bytes of the parameter block
    QvFillDefaultsProc fillDefaults;
    QvDialogInitProc dialogInit;
    QvEngineProc engine;
    int32_t previewCurrentField;        // index of the 32-bit field `previewCurrent`
    int32_t finalRunField;              // index of the 32-bit field `finalRun`
    const struct QvDialogSpec* dialog;  // the filter dialog's tables (dialog.h)
} QvFilterDefinition;

// Largest parameter block the shell keeps a copy of while the filter dialog is open.
enum { kQvMaxBlockBytes = 4096 };

extern const QvFilterDefinition kQvFilter;
