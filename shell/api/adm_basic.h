#pragma once

#include "adm_types.h"
#include "slots.h"

#define kQvADMBasicSuite "ADM Basic Suite"
#define kQvADMBasicSuiteVersion 2

typedef struct QvADMBasicSuite {
    // Entry `index` of string list `listId` (string resource listId + index) into
    // `buffer` of `max` bytes, zero-terminated; non-zero when the entry does not exist.
    QvErr(QV_API* GetIndexString)(QvPluginRef self, int32_t listId, int32_t index, char* buffer,
                                  int32_t max);
    QvUnusedSlot unused1_2[2];
    // Show `text` in a basic alert and wait for the user.
    void(QV_API* MessageAlert)(const char* text);
} QvADMBasicSuite;

QV_SLOT_CHECK(QvADMBasicSuite, GetIndexString, 0);
QV_SLOT_CHECK(QvADMBasicSuite, MessageAlert, 12);
