#pragma once

#include "slots.h"
#include "types.h"

#define kQvArtSuite "AI Art Suite"
#define kQvArtSuiteVersion 9

// Art types.
enum {
    kQvUnknownArt = 0,
    kQvGroupArt = 1,
    kQvPathArt = 2,
    kQvCompoundPathArt = 3,
    kQvPathDataArt = 8,   // matched by some filters; the stand-in host has none
    kQvEnvelopeArt = 20,  // an envelope: its content art and its envelope shape
    kQvOpaqueArt = 21,    // kept by the host without interpretation (text, images, ...)
};

// Paint orders for new and duplicated art.
enum {
    kQvPlaceAbove = 1,  // just in front of the reference art
    kQvPlaceBelow = 2,  // just behind the reference art
    kQvPlaceInsideOnTop = 3,
    kQvPlaceInsideOnBottom = 4,
    kQvPlaceAboveAll = 5,  // frontmost in the current layer
    kQvPlaceBelowAll = 6,  // backmost in the current layer
};

typedef struct QvArtSuite {
    // New empty art of `type` placed by `paintOrder` relative to `prep` (may be null).
    QvErr(QV_API* NewArt)(int16_t type, int16_t paintOrder, QvArtHandle prep, QvArtHandle* art);
    // Remove art (and its children) from the document.
    QvErr(QV_API* DisposeArt)(QvArtHandle art);
    QvUnusedSlot unused2;
    // Copy `art` with its children, placed by `paintOrder` relative to `prep`.
    QvErr(QV_API* DuplicateArt)(QvArtHandle art, int16_t paintOrder, QvArtHandle prep,
                                QvArtHandle* copy);
    QvUnusedSlot unused4_5[2];
    // *type receives one of the art types above.
    QvErr(QV_API* GetArtType)(QvArtHandle art, int16_t* type);
    QvUnusedSlot unused7_9[3];
    // Frontmost child, or null for art without children.
    QvErr(QV_API* GetArtFirstChild)(QvArtHandle art, QvArtHandle* child);
    // Next sibling towards the back, or null after the last.
    QvErr(QV_API* GetArtSibling)(QvArtHandle art, QvArtHandle* sibling);
    QvUnusedSlot unused12;
    // Exact geometric bounds of the curves, stroke ignored; a group: union of its members.
    QvErr(QV_API* GetArtBounds)(QvArtHandle art, QvRealRect* bounds);
} QvArtSuite;

QV_SLOT_CHECK(QvArtSuite, NewArt, 0);
QV_SLOT_CHECK(QvArtSuite, DisposeArt, 4);
QV_SLOT_CHECK(QvArtSuite, DuplicateArt, 12);
QV_SLOT_CHECK(QvArtSuite, GetArtType, 24);
QV_SLOT_CHECK(QvArtSuite, GetArtFirstChild, 40);
QV_SLOT_CHECK(QvArtSuite, GetArtSibling, 44);
QV_SLOT_CHECK(QvArtSuite, GetArtBounds, 52);
