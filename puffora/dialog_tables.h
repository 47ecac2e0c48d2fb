// The radial distortion filter's dialog: its tables and its own procedures.
#pragma once

#include "dialog.h"

extern const QvDialogSpec kPufforaDialog;

// Enables the user centre with its centre mode, the sketch width and colour popup with an
// overlay, and keeps "Fixed direction points" and "Direction points follow center" from
// being checked together.
void pufforaDim(QvDialogRef dialog, const void* block, int32_t changed);
