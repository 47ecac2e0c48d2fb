// The globals block: one per loaded plug-in, from start-up to shut-down.
#pragma once

#include "api/host_api.h"

typedef struct QvGlobals {
    QvFilterHandle filter;      // the one filter start-up registered
    int32_t filterCount;        // filters registered (0 or 1)
    const QvBasicSuite* basic;  // the basic suite of the start-up message
    QvMemHandle selection;      // the selection list's art handles, or null
    int32_t selectionCount;     // entries in the list; -1 = not gathered
    // 1 from a filter dialog closed with OK to the Go that follows: only then can the
    // document hold the preview a block's previewCurrent speaks of.
    int32_t dialogAccepted;
} QvGlobals;

extern QvGlobals* gGlobals;
