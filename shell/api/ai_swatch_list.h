#pragma once

#include "slots.h"
#include "style.h"
#include "types.h"

#define kQvSwatchListSuite "AI Swatch List Suite"
#define kQvSwatchListSuiteVersion 4

typedef struct QvSwatchListSuite {
    // Number of swatches; a null list names the current document's.
    int32_t(QV_API* CountSwatches)(QvSwatchListRef list);
    QvUnusedSlot unused1_2[2];
    // Swatch at position 0 .. count − 1, or null outside.
    QvSwatchRef(QV_API* GetNthSwatch)(QvSwatchListRef list, int32_t index);
    QvUnusedSlot unused4_6[3];
    // The swatch's colour; an error for a null swatch.
    QvErr(QV_API* GetSwatchColor)(QvSwatchRef swatch, QvColor* color);
} QvSwatchListSuite;

QV_SLOT_CHECK(QvSwatchListSuite, CountSwatches, 0);
QV_SLOT_CHECK(QvSwatchListSuite, GetNthSwatch, 12);
QV_SLOT_CHECK(QvSwatchListSuite, GetSwatchColor, 28);
