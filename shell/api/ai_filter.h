#pragma once

#include "slots.h"
#include "types.h"

#define kQvFilterSuite "AI Filter Suite"
#define kQvFilterSuiteVersion 2

// Menu category and title of a filter, each a length-prefixed string.
typedef struct QvFilterMenuData {
    const unsigned char* category;
    const unsigned char* title;
} QvFilterMenuData;

typedef struct QvFilterSuite {
    // Register a filter under `name`; the host copies the strings. Startup only.
    QvErr(QV_API* AddFilter)(QvPluginRef self, const char* name, const QvFilterMenuData* data,
                             int32_t options, QvFilterHandle* filter);
    QvUnusedSlot unused1_5[5];
    // The menu item the host made for the filter.
    QvErr(QV_API* GetFilterMenuItem)(QvFilterHandle filter, QvMenuItemHandle* item);
} QvFilterSuite;

QV_SLOT_CHECK(QvFilterSuite, AddFilter, 0);
QV_SLOT_CHECK(QvFilterSuite, GetFilterMenuItem, 24);
