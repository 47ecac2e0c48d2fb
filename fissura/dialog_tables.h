// The path cutting filter's dialog: its tables and its own procedures.
#pragma once

#include "dialog.h"

extern const QvDialogSpec kFissuraDialog;

// With "Link shift" on, the second, third and fourth shift fields are disabled: the
// engine takes every shift from the first.
void fissuraDim(QvDialogRef dialog, const void* block, int32_t changed);
