// The error report (error table lookup, code text, error dialog) and the About box.
#include "error_report.h"

#include <stdio.h>

#include "block.h"
#include "dialog.h"
#include "host_strings.h"
#include "suites.h"

namespace {

// The error table lookup found no table at all: its first code entry is missing.
constexpr QvErr kNoErrorTable = QV_FOURCC('!', 't', 'b', 'l');

constexpr int32_t kCodeEntryMax = 255;
constexpr int32_t kMessageMax = 256;

QvErr readEntry(const QvMessageData* message, int32_t index, char* text, int32_t max) {
    text[0] = 0;
    QvErr error = sADMBasic->GetIndexString(message->self, kQvErrorStringList, index, text, max);
    if (error != kQvNoErr) text[0] = 0;
    return error;
}

// Whether the code string `entry` (zero-terminated, changed in place) names `code`.
bool codeMatches(char* entry, QvErr code) {
    bool numeric = entry[0] == '-' || (entry[0] >= '0' && entry[0] <= '9');
    unsigned char* text = toLengthPrefixed(entry);
    if (!text) return false;
    if (!numeric) return codeFromLengthPrefixed(text) == code;
    if (!sUser) return false;
    QvReal value = 0;
    if (sUser->StringToReal(text, &value) != kQvNoErr) return false;
    // Table codes are 16-bit numbers.
    int32_t number = static_cast<int16_t>(truncToInt(value));
    return number == code;
}

QvErr QV_API errorDialogInit(QvDialogRef dialog) {
    QV_REQUIRE_SUITE(sADMDialog);
    QV_REQUIRE_SUITE(sADMItem);
    const QvErrorRecord* record =
        static_cast<const QvErrorRecord*>(sADMDialog->GetUserData(dialog));
    if (QvItemRef ok = sADMDialog->GetItem(dialog, 1))
        sADMItem->SetNotifyProc(ok, dialogDefaultNotify);
    if (!record) return kQvNoErr;
    if (QvItemRef text = sADMDialog->GetItem(dialog, 2)) sADMItem->SetText(text, record->message);
    if (QvItemRef text = sADMDialog->GetItem(dialog, 3)) sADMItem->SetText(text, record->code);
    return kQvNoErr;
}

QvErr QV_API aboutDialogInit(QvDialogRef dialog) {
    QV_REQUIRE_SUITE(sADMDialog);
    QV_REQUIRE_SUITE(sADMItem);
    if (QvItemRef ok = sADMDialog->GetItem(dialog, 1))
        sADMItem->SetNotifyProc(ok, dialogDefaultNotify);
    return kQvNoErr;
}

void alert(const char* text, const char* code) {
    char line[256 + 64];
    snprintf(line, sizeof line, "%s (code %s)", text, code);
    sADMBasic->MessageAlert(line);
}

}  // namespace

void errorCodeText(QvErr code, char* text) {
    if (code >= -65536 && code <= 65535) {
        unsigned char number[256] = {};
        if (sUser && sUser->RealToString(static_cast<QvReal>(code), 0, number) == kQvNoErr) {
            copyString(text, fromLengthPrefixed(number), 16);
            return;
        }
        snprintf(text, 16, "%d", static_cast<int>(code));
        return;
    }
    // A code with a zero byte has no four-character text (it would end at that byte):
    // it is shown as its decimal number instead.
    const uint32_t bits = static_cast<uint32_t>(code);
    if (!(bits >> 24) || !((bits >> 16) & 0xFF) || !((bits >> 8) & 0xFF) || !(bits & 0xFF)) {
        snprintf(text, 16, "%ld", static_cast<long>(code));
        return;
    }
    unsigned char chars[5];
    copyString(text, fromLengthPrefixed(lengthPrefixedFromCode(code, chars)), 16);
}

QvErr errorLookup(const QvMessageData* message, QvErr code, QvErrorRecord* record) {
    record->message[0] = 0;
    if (!sADMBasic) return kQvSuiteNotFoundErr;
    char entry[256];
    int32_t index = 1;
    readEntry(message, index, entry, kCodeEntryMax);
    // Entry 0 is a marker, never a message: a list without a first pair is no table.
    if (entry[0] == 0) return kNoErrorTable;
    bool found = false;
    while (entry[0] != 0) {
        if (codeMatches(entry, code)) {
            found = true;
            break;
        }
        index += 2;
        readEntry(message, index, entry, kCodeEntryMax);
    }
    // The message after the matching code, or the last pair's message.
    int32_t messageIndex = found ? index + 1 : index - 1;
    return readEntry(message, messageIndex, record->message, kMessageMax);
}

void errorReport(const QvMessageData* message, QvErr code) {
    if (code == kQvNoErr || code == kQvStopErr) return;
    if (!message || !sADMBasic || !sADMDialog) return;
    QvErrorRecord record;
    errorCodeText(code, record.code);
    QvErr lookup = errorLookup(message, code, &record);
    if (lookup == kNoErrorTable) {
        // A deliverable without an error table: a generic text that is true for any code.
        alert("The filter cannot complete because of an error.", record.code);
        return;
    }
    if (lookup != kQvNoErr) return;
    int32_t closedBy = sADMDialog->Modal(message->self, "Error Dialog", kQvErrorDialog, 0,
                                         errorDialogInit, &record);
    // No error dialog template: the table's message and the code in the basic alert.
    if (closedBy == 0) alert(record.message, record.code);
}

QvErr aboutBox(const QvMessageData* message) {
    if (!message || !sADMDialog) return kQvNoErr;
    sADMDialog->Modal(message->self, "About Dialog", kQvAboutDialog, 0, aboutDialogInit, nullptr);
    return kQvNoErr;
}
