// The anchor-point filter's dialog: its tables and its own procedures.
#pragma once

#include "dialog.h"

extern const QvDialogSpec kAngulonDialog;

// Enable the direction fields that link mode `linkMode` uses.
void angulonDim(QvDialogRef dialog, void* block);
// The value pickers' formulas.
QvErr angulonPick(const QvPickContext* ctx, double* value);
