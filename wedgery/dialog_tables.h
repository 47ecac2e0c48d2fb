// The wedge filter's dialog: its tables and its own procedures.
#pragma once

#include "dialog.h"

extern const QvDialogSpec kWedgeryDialog;

// Fields 7 and 8 (the user centre) are enabled only while the shown slice set's centre is
// the supplied user centre.
void wedgeryDim(QvDialogRef dialog, const void* block, int32_t changed);
// The slice-set popup's own handler: shows the chosen set in every per-set control and
// relabels the approach field. It reads nothing back and makes no preview.
QvErr QV_API wedgerySetNotify(QvItemRef item, QvNotifierRef notifier);
