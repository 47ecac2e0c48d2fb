#pragma once

#include "slots.h"
#include "types.h"

#define kQvDocumentViewSuite "AI Document View Suite"
#define kQvDocumentViewSuiteVersion 7

typedef struct QvDocumentViewSuite {
    QvUnusedSlot unused0;
    // Artwork point shown at the centre of the view.
    QvErr(QV_API* GetDocumentViewCenter)(QvDocumentViewHandle view, QvRealPoint* center);
    QvUnusedSlot unused2_3[2];
    // 1.0 = 100 %.
    QvErr(QV_API* SetDocumentViewZoom)(QvDocumentViewHandle view, QvReal zoom);
    QvUnusedSlot unused5;
    // A point of the view (pixels, v down) as an artwork point.
    QvErr(QV_API* ViewPointToArtworkPoint)(QvDocumentViewHandle view, const QvViewPoint* viewPoint,
                                           QvRealPoint* artworkPoint);
    QvUnusedSlot unused7;
    // View `n` of the current document; view 0 always exists.
    QvErr(QV_API* GetNthDocumentView)(int32_t n, QvDocumentViewHandle* view);
} QvDocumentViewSuite;

QV_SLOT_CHECK(QvDocumentViewSuite, GetDocumentViewCenter, 4);
QV_SLOT_CHECK(QvDocumentViewSuite, SetDocumentViewZoom, 16);
QV_SLOT_CHECK(QvDocumentViewSuite, ViewPointToArtworkPoint, 24);
QV_SLOT_CHECK(QvDocumentViewSuite, GetNthDocumentView, 32);
