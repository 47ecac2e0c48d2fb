/*
 * Function table of the dialog manager's entry suite, found by the name and version below; unused
 * slots are padding that keeps each function at its fixed place.
 */
#pragma once

#include "adm_types.h"
#include "slots.h"

#define kQvADMEntrySuite "ADM Entry Suite"
#define kQvADMEntrySuiteVersion 2

typedef struct QvADMEntrySuite {
    QvUnusedSlot unused0_7[8];
    void(QV_API* SetID)(QvEntryRef entry, int32_t id);
    int32_t(QV_API* GetID)(QvEntryRef entry);
    QvUnusedSlot unused10_11[2];
    // Select the entry (a popup has one selected entry: the others are deselected).
    void(QV_API* Select)(QvEntryRef entry, QvBool8 select);
    QvUnusedSlot unused13_38[26];
    void(QV_API* SetText)(QvEntryRef entry, const char* text);
} QvADMEntrySuite;

// Each offset is the slot number times four: SetID follows eight unused slots, so it sits at byte
// 32.
QV_SLOT_CHECK(QvADMEntrySuite, SetID, 32);
QV_SLOT_CHECK(QvADMEntrySuite, GetID, 36);
QV_SLOT_CHECK(QvADMEntrySuite, Select, 48);
QV_SLOT_CHECK(QvADMEntrySuite, SetText, 156);
