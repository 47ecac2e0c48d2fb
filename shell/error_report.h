// The error report and the About box.
#pragma once

#include "api/host_api.h"

enum {
    kQvMenuStringList = 16000,
    kQvErrorStringList = 16050,
    kQvAboutDialog = 16050,
    kQvErrorDialog = 16051,
    kQvFilterDialog = 16100,
};

// What the error dialog shows: the message and the code's text.
typedef struct QvErrorRecord {
    char message[256];
    char code[16];
} QvErrorRecord;

// Show a failure to the user: the error table's message for `code` (the last pair's for a
// code without its own) and the code's text in the error dialog. Nothing for 0 or 'STOP'
// or without the dialog manager. A deliverable without an error table or error dialog
// gets the basic alert with a generic text and the code instead.
void errorReport(const QvMessageData* message, QvErr code);
// Look `code` up in the error table and fill the record; returns 0 when the table gave a
// message, non-zero when there is none (no table, or its message cannot be read).
QvErr errorLookup(const QvMessageData* message, QvErr code, QvErrorRecord* record);
// The code's text: a signed decimal for -65536 .. 65535, else its four characters.
void errorCodeText(QvErr code, char* text /* 16 bytes */);
// The About box; always 0.
QvErr aboutBox(const QvMessageData* message);
