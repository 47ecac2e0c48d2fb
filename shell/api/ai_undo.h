#pragma once

#include "slots.h"
#include "types.h"

#define kQvUndoSuite "AI Undo Suite"
#define kQvUndoSuiteVersion 4

typedef struct QvUndoSuite {
    QvUnusedSlot unused0;
    // Revert the document to the start of the current filter invocation. Art handles of
    // art that existed then stay valid; art created since is gone.
    QvErr(QV_API* UndoChanges)(void);
} QvUndoSuite;

QV_SLOT_CHECK(QvUndoSuite, UndoChanges, 4);
