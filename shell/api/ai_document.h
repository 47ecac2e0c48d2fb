#pragma once

#include "slots.h"
#include "types.h"

#define kQvDocumentSuite "AI Document Suite"
#define kQvDocumentSuiteVersion 7

// Document set-up; the plug-ins rely on the first two fields.
typedef struct QvDocumentSetup {
    QvReal width, height;  // artboard size in points
    QvBool8 showPlacedImages;
    QvReal outputResolution;
} QvDocumentSetup;

typedef struct QvDocumentSuite {
    QvUnusedSlot unused0_12[13];
    QvErr(QV_API* GetDocumentSetup)(QvDocumentSetup* setup);
    QvUnusedSlot unused14_20[7];
    // Ask the host to show the document's current state.
    QvErr(QV_API* RedrawDocument)(void);
} QvDocumentSuite;

QV_SLOT_CHECK(QvDocumentSuite, GetDocumentSetup, 52);
QV_SLOT_CHECK(QvDocumentSuite, RedrawDocument, 84);
