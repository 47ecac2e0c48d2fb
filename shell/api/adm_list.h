#pragma once

#include "adm_types.h"
#include "slots.h"

#define kQvADMListSuite "ADM List Suite"
#define kQvADMListSuiteVersion 1

typedef struct QvADMListSuite {
    QvUnusedSlot unused0_20[21];
    // New entry at `index` (count = append); owned by the list.
    QvEntryRef(QV_API* InsertEntry)(QvListRef list, int32_t index);
    QvUnusedSlot unused22_23[2];
    // Entry at `index`, or null.
    QvEntryRef(QV_API* IndexEntry)(QvListRef list, int32_t index);
    QvUnusedSlot unused25_26[2];
    // The selected entry, or null.
    QvEntryRef(QV_API* GetActiveEntry)(QvListRef list);
} QvADMListSuite;

QV_SLOT_CHECK(QvADMListSuite, InsertEntry, 84);
QV_SLOT_CHECK(QvADMListSuite, IndexEntry, 96);
QV_SLOT_CHECK(QvADMListSuite, GetActiveEntry, 108);
