// Records and procedure types of the dialog manager.
#pragma once

#include "types.h"

typedef struct QvADMDialog_* QvDialogRef;
typedef struct QvADMItem_* QvItemRef;
typedef struct QvADMList_* QvListRef;
typedef struct QvADMEntry_* QvEntryRef;
typedef struct QvADMTracker_* QvTrackerRef;
typedef struct QvADMNotifier_* QvNotifierRef;

// Item and dialog rectangle in dialog units: left, top, right, bottom (v down).
typedef struct QvADMRect {
    int32_t left, top, right, bottom;
} QvADMRect;

// Pointer position in view coordinates (pixels of document view 0, v down).
typedef struct QvADMPoint {
    int32_t h, v;
} QvADMPoint;

// Item type names.
#define kQvSpinEditType "ADM Spin Edit Type"
#define kQvTextStaticType "ADM Text Static Type"
#define kQvPopupListType "ADM Popup List Type"
#define kQvTextCheckBoxType "ADM Text Check Box Type"
#define kQvPicturePushButtonType "ADM Picture Push Button Type"
#define kQvTextPushButtonType "ADM Text Push Button Type"

// The notification a plug-in sends to its own items.
#define kQvUserChangedNotifier "ADM User Changed Notifier"

// Tracker modifier: the pointer is being dragged with the button down.
enum { kQvTrackDragModifier = 0x20 };

// Fonts for SetFont.
enum { kQvNormalFont = 0, kQvBoldFont = 5 };

// Runs once when a modal dialog opens, after its template is built.
typedef QvErr(QV_API* QvDialogInitProc)(QvDialogRef dialog);
// Runs on a user action on the item, or on SendNotify; the manager ignores the result.
typedef QvErr(QV_API* QvItemNotifyProc)(QvItemRef item, QvNotifierRef notifier);
// Runs while the pointer tracks over the item; returns whether the event was handled.
typedef QvBool8(QV_API* QvItemTrackProc)(QvItemRef item, QvTrackerRef tracker);
// Item creation hook (unused by the plug-ins: always null).
typedef QvErr(QV_API* QvItemInitProc)(QvItemRef item);
