// Suites the deliverables acquire but never call.
#pragma once

#include "slots.h"
#include "types.h"

#define kQvTagSuite "AI Tag Suite"
#define kQvTagSuiteVersion 2
#define kQvShapeConstructionSuite "AI Shape Construction Suite"
#define kQvShapeConstructionSuiteVersion 4
#define kQvIconSuite "ADM Icon Suite"
#define kQvIconSuiteVersion 1
#define kQvNotifierSuite "ADM Notifier Suite"
#define kQvNotifierSuiteVersion 1

// A single placeholder slot and no slot checks: the acquired table is only held, so no operation
// in it is ever looked up.
typedef struct QvUnusedSuite {
    QvUnusedSlot unused0;
} QvUnusedSuite;
