#pragma once

#include "adm_types.h"
#include "slots.h"

#define kQvADMDialogSuite "ADM Dialog Suite"
#define kQvADMDialogSuiteVersion 3

typedef struct QvADMDialogSuite {
    QvUnusedSlot unused0;
    // Run a modal dialog from template `templateId` of the plug-in's resources; returns
    // the ID of the item that closed it (1 = OK, 2 = Cancel), or 0 when it cannot open.
    int32_t(QV_API* Modal)(QvPluginRef self, const char* name, int32_t templateId, int32_t style,
                           QvDialogInitProc init, void* userData);
    QvUnusedSlot unused2_22[21];
    void*(QV_API* GetUserData)(QvDialogRef dialog);
    QvUnusedSlot unused24_37[14];
    void(QV_API* SetBoundsRect)(QvDialogRef dialog, const QvADMRect* bounds);
    void(QV_API* GetBoundsRect)(QvDialogRef dialog, QvADMRect* bounds);
    QvUnusedSlot unused40;
    void(QV_API* Size)(QvDialogRef dialog, int32_t width, int32_t height);
    QvUnusedSlot unused42_67[26];
    // Item with `itemId`, or null.
    QvItemRef(QV_API* GetItem)(QvDialogRef dialog, int32_t itemId);
    // New item of a type name; owned by the dialog.
    QvItemRef(QV_API* CreateItem)(QvDialogRef dialog, int32_t itemId, const char* itemType,
                                  const QvADMRect* bounds, QvItemInitProc init, void* data);
} QvADMDialogSuite;

QV_SLOT_CHECK(QvADMDialogSuite, Modal, 4);
QV_SLOT_CHECK(QvADMDialogSuite, GetUserData, 92);
QV_SLOT_CHECK(QvADMDialogSuite, SetBoundsRect, 152);
QV_SLOT_CHECK(QvADMDialogSuite, GetBoundsRect, 156);
QV_SLOT_CHECK(QvADMDialogSuite, Size, 164);
QV_SLOT_CHECK(QvADMDialogSuite, GetItem, 272);
QV_SLOT_CHECK(QvADMDialogSuite, CreateItem, 276);
