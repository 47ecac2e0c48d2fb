#pragma once

#include "adm_types.h"
#include "slots.h"

#define kQvADMItemSuite "ADM Item Suite"
#define kQvADMItemSuiteVersion 4

typedef struct QvADMItemSuite {
    QvUnusedSlot unused0_4[5];
    void(QV_API* SetTrackProc)(QvItemRef item, QvItemTrackProc proc);
    QvUnusedSlot unused6;
    // The manager's own tracking of the pointer; returns whether it handled the event.
    QvBool8(QV_API* DefaultTrack)(QvItemRef item, QvTrackerRef tracker);
    QvUnusedSlot unused8_9[2];
    void(QV_API* SetNotifyProc)(QvItemRef item, QvItemNotifyProc proc);
    QvUnusedSlot unused11;
    // The manager's own handling; for the OK and Cancel items it ends the modal dialog.
    void(QV_API* DefaultNotify)(QvItemRef item, QvNotifierRef notifier);
    // Run the item's notify procedure with a notifier of `type`, also while the item is
    // hidden or disabled.
    void(QV_API* SendNotify)(QvItemRef item, const char* type);
    QvUnusedSlot unused14_22[9];
    QvDialogRef(QV_API* GetDialog)(QvItemRef item);
    QvUnusedSlot unused24;
    // The entry list of a popup item.
    QvListRef(QV_API* GetList)(QvItemRef item);
    QvUnusedSlot unused26_32[7];
    void(QV_API* Show)(QvItemRef item, QvBool8 show);
    QvUnusedSlot unused34;
    void(QV_API* Enable)(QvItemRef item, QvBool8 enable);
    QvUnusedSlot unused36_69[34];
    void(QV_API* SetFont)(QvItemRef item, int32_t font);
    QvUnusedSlot unused71;
    void(QV_API* SetText)(QvItemRef item, const char* text);
    QvUnusedSlot unused73_81[9];
    void(QV_API* SetUnits)(QvItemRef item, int32_t units);
    QvUnusedSlot unused83;
    // Decimals shown and held by a number field.
    void(QV_API* SetPrecision)(QvItemRef item, int32_t decimals);
    QvUnusedSlot unused85;
    void(QV_API* SetBooleanValue)(QvItemRef item, QvBool8 value);
    QvBool8(QV_API* GetBooleanValue)(QvItemRef item);
    // Number values are clamped to the item's limits and rounded to its precision.
    void(QV_API* SetIntValue)(QvItemRef item, int32_t value);
    int32_t(QV_API* GetIntValue)(QvItemRef item);
    QvUnusedSlot unused90_91[2];
    void(QV_API* SetFloatValue)(QvItemRef item, QvReal value);
    QvReal(QV_API* GetFloatValue)(QvItemRef item);
    void(QV_API* SetMinIntValue)(QvItemRef item, int32_t value);
    QvUnusedSlot unused95_97[3];
    void(QV_API* SetMaxIntValue)(QvItemRef item, int32_t value);
    QvUnusedSlot unused99;
    void(QV_API* SetMinFloatValue)(QvItemRef item, QvReal value);
    QvUnusedSlot unused101_103[3];
    void(QV_API* SetMaxFloatValue)(QvItemRef item, QvReal value);
} QvADMItemSuite;

QV_SLOT_CHECK(QvADMItemSuite, SetTrackProc, 20);
QV_SLOT_CHECK(QvADMItemSuite, DefaultTrack, 28);
QV_SLOT_CHECK(QvADMItemSuite, SetNotifyProc, 40);
QV_SLOT_CHECK(QvADMItemSuite, DefaultNotify, 48);
QV_SLOT_CHECK(QvADMItemSuite, SendNotify, 52);
QV_SLOT_CHECK(QvADMItemSuite, GetDialog, 92);
QV_SLOT_CHECK(QvADMItemSuite, GetList, 100);
QV_SLOT_CHECK(QvADMItemSuite, Show, 132);
QV_SLOT_CHECK(QvADMItemSuite, Enable, 140);
QV_SLOT_CHECK(QvADMItemSuite, SetFont, 280);
QV_SLOT_CHECK(QvADMItemSuite, SetText, 288);
QV_SLOT_CHECK(QvADMItemSuite, SetUnits, 328);
QV_SLOT_CHECK(QvADMItemSuite, SetPrecision, 336);
QV_SLOT_CHECK(QvADMItemSuite, SetBooleanValue, 344);
QV_SLOT_CHECK(QvADMItemSuite, GetBooleanValue, 348);
QV_SLOT_CHECK(QvADMItemSuite, SetIntValue, 352);
QV_SLOT_CHECK(QvADMItemSuite, GetIntValue, 356);
QV_SLOT_CHECK(QvADMItemSuite, SetFloatValue, 368);
QV_SLOT_CHECK(QvADMItemSuite, GetFloatValue, 372);
QV_SLOT_CHECK(QvADMItemSuite, SetMinIntValue, 376);
QV_SLOT_CHECK(QvADMItemSuite, SetMaxIntValue, 392);
QV_SLOT_CHECK(QvADMItemSuite, SetMinFloatValue, 400);
QV_SLOT_CHECK(QvADMItemSuite, SetMaxFloatValue, 416);
