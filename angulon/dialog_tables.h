// The anchor-point filter's dialog: its tables and its own procedures.
#pragma once

#include "dialog.h"

extern const QvDialogSpec kAngulonDialog;

// Enable the direction fields that link mode `linkMode` uses.
void angulonDim(QvDialogRef dialog, const void* block, int32_t changed);
