#pragma once

#include "slots.h"
#include "types.h"

#define kQvSymbolSuite "AI Symbol Suite"
#define kQvSymbolSuiteVersion 1

typedef struct QvSymbolSuite {
    QvUnusedSlot unused0_5[6];
    // New symbol definition from a copy of `art`; `unlisted` 0 lists it in the palette.
    QvErr(QV_API* NewSymbolFromArt)(QvSymbolHandle* symbol, QvArtHandle art, QvBool8 unlisted);
} QvSymbolSuite;

QV_SLOT_CHECK(QvSymbolSuite, NewSymbolFromArt, 24);
