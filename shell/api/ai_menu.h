#pragma once

#include "slots.h"
#include "types.h"

#define kQvMenuSuite "AI Menu Suite"
#define kQvMenuSuiteVersion 7

enum { kQvAutoEnableMenuItem = 1 };
enum { kQvPathArtMask = 2 };

typedef struct QvMenuSuite {
    QvUnusedSlot unused0_7[8];
    // Let the host enable (`action` 1) the item while the selected art matches
    // `selectedMask` (2 = path art); masks of 0 impose nothing.
    QvErr(QV_API* UpdateMenuItemAutomatically)(QvMenuItemHandle item, int32_t action,
                                               int32_t inArtworkMask, int32_t notInArtworkMask,
                                               int32_t selectedMask, int32_t notSelectedMask,
                                               int32_t ifTrue, int32_t ifNotTrue);
} QvMenuSuite;

QV_SLOT_CHECK(QvMenuSuite, UpdateMenuItemAutomatically, 32);
