// What the dialog manager showed that asked nothing of the user: the plug-in's error
// dialog, the About box and other dialogs that only inform, alerts, and notes on user
// events the dialog took otherwise than asked. The manager keeps them as a record in the
// order shown, so that a caller reads what a plug-in said instead of parsing printed text;
// printShown gives the headless text of one of them.
#pragma once

#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace qv::adm {

// The plug-in's error dialog. Texts are the bytes the plug-in set.
struct ErrorDialog {
    std::string title;    // the dialog's title; empty when it has none
    std::string message;  // what went wrong
    std::string code;     // the code text, "-108" or "!sel"
    friend bool operator==(const ErrorDialog&, const ErrorDialog&) = default;
};

// Any other dialog that only informs (the About box): its title and visible static texts.
struct InformationDialog {
    std::string title;
    std::vector<std::string> texts;
    friend bool operator==(const InformationDialog&, const InformationDialog&) = default;
};

// An alert: the basic suite's message alert, or the manager's own note that a notify
// procedure failed ("--set 9=40: the preview failed (code NaN!)").
struct Alert {
    std::string text;
    friend bool operator==(const Alert&, const Alert&) = default;
};

// A user event the dialog took otherwise than asked: a number field kept a value within its
// limits ("--set 11=99999: item 11 holds 4000.00 (limits -4000.00 to 4000.00)").
struct EventNote {
    std::string text;
    friend bool operator==(const EventNote&, const EventNote&) = default;
};

using Shown = std::variant<ErrorDialog, InformationDialog, Alert, EventNote>;

// The headless text of what was shown: the error dialog as one line on `err`
// ("<title>: <message> (code <code>)", titled "Plug-in Error" when it has no title), alerts
// and event notes as one line each on `err`, an informational dialog's title and texts, one
// a line, on `out`. Bytes that are no valid UTF-8, and control characters other than line
// breaks and tabs, print as \xNN: plug-in texts never reach a terminal as commands.
void printShown(const Shown& shown, std::ostream& out, std::ostream& err);

// The error dialogs' and the alerts' texts among `shown`.
std::vector<ErrorDialog> errorDialogsOf(const std::vector<Shown>& shown);
std::vector<std::string> alertsOf(const std::vector<Shown>& shown);

}  // namespace qv::adm
