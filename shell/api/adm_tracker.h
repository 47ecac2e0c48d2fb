#pragma once

#include "adm_types.h"
#include "slots.h"

#define kQvADMTrackerSuite "ADM Tracker Suite"
#define kQvADMTrackerSuiteVersion 1

typedef struct QvADMTrackerSuite {
    // Pointer position in view coordinates.
    void(QV_API* GetPoint)(QvTrackerRef tracker, QvADMPoint* point);
    QvUnusedSlot unused1;
    // Modifier flags; kQvTrackDragModifier while the pointer is dragged.
    uint32_t(QV_API* GetModifiers)(QvTrackerRef tracker);
} QvADMTrackerSuite;

QV_SLOT_CHECK(QvADMTrackerSuite, GetPoint, 0);
QV_SLOT_CHECK(QvADMTrackerSuite, GetModifiers, 8);
