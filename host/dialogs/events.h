// User events for modal dialogs and the sources they come from.
//
// The manager runs one event loop per modal dialog and asks an EventSource for each next
// event. A script (the command line, tests) is one source; a person at a screen (a browser)
// is another: the loop does not care which. An event names its target by item ID or by
// what the user sees (a button's text, a popup entry's text), and is checked against the
// dialog when it is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::adm {

struct Dialog;

// A script action that cannot be carried out: bad syntax, an unknown item, a disabled or
// hidden item, an entry that does not exist... The message names the action.
class DialogScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Event {
    enum class Kind {
        SetValue,  // type `number` into number field `itemId`
        Choose,    // choose an entry of popup `itemId` (none: the presets popup) by `text`
                   // (blanks trimmed) or by `index`
        Check,     // set check box `itemId` to `checked`, or toggle it when not given
        Press,     // press the button named by `text`: its ID or its text
        Pick,      // drag value picker `itemId` to the artwork point (h, v)
        Close,     // close the window: ends with Cancel
        Page,      // press page button `index` (1-based), or the page button with that ID
    };

    Kind kind = Kind::Close;
    std::optional<int> itemId;
    std::string text;
    std::optional<int> index;
    double number = 0;
    std::optional<bool> checked;
    double h = 0, v = 0;
    // Keys held during a pick; none: the drag modifier alone, as a drag with the mouse.
    std::optional<std::uint32_t> modifiers;
    // How the user wrote the action, for messages ("--set 7=12"); made up when empty.
    std::string action;

    static Event setValue(int itemId, double value);
    static Event chooseText(std::optional<int> itemId, std::string text);
    static Event chooseIndex(std::optional<int> itemId, int index);
    static Event check(int itemId, std::optional<bool> checked);
    static Event press(std::string textOrId);
    static Event pick(int itemId, double h, double v);
    static Event close();
    static Event page(int numberOrId);

    // The action as shown in messages.
    std::string describe() const;
};

// Parses one command-line dialog action. `option` is one of --set ID=VALUE, --check ID=0|1,
// --choose ID=TEXT|INDEX, --preset TEXT, --press TEXT|ID, --pick ID=H,V, --page N, --close.
// Throws DialogScriptError naming the action when it is malformed.
Event parseScriptAction(std::string_view option, std::string_view argument);
// The options parseScriptAction understands ("--set", ...), and whether each takes an argument.
bool isScriptActionOption(std::string_view option, bool* takesArgument = nullptr);

class EventSource {
  public:
    virtual ~EventSource() = default;
    // The next user event for `dialog` (the innermost open modal dialog), or nothing when
    // the source has no more events for it.
    virtual std::optional<Event> next(const Dialog& dialog) = 0;
    // What ends `dialog` once next() has nothing: press OK by default.
    virtual Event whenExhausted(const Dialog& dialog);
    // `event` could not be applied (`message` says why). Return true to go on with the next
    // event (someone at a screen can try again); false abandons the dialog and every dialog
    // it is nested in: each ends with Cancel and the manager keeps the message.
    virtual bool rejected(const Event& event, const std::string& message);
    // The events the source still holds for `dialog` once it has closed, as the user wrote
    // them ("--set 7=12 --press Tumble"); "" when none. Left-over events abandon the
    // dialog: what the user asked for was not all done.
    virtual std::string leftOver(const Dialog& dialog) const;
};

// Events given in advance, served to the first dialog that asks (the dialog the script is
// for); nested dialogs get none and end with OK. When the events run out the dialog is
// closed with OK, or with Cancel when asked.
class ScriptEventSource : public EventSource {
  public:
    explicit ScriptEventSource(std::vector<Event> events = {}, bool cancelAtEnd = false);

    void add(Event event) { events_.push_back(std::move(event)); }
    void setCancelAtEnd(bool cancel) { cancelAtEnd_ = cancel; }
    // Events served so far.
    std::size_t consumed() const { return position_; }

    std::optional<Event> next(const Dialog& dialog) override;
    Event whenExhausted(const Dialog& dialog) override;
    std::string leftOver(const Dialog& dialog) const override;

  private:
    std::vector<Event> events_;
    std::size_t position_ = 0;
    bool cancelAtEnd_ = false;
    std::uintptr_t target_ = 0;  // handle of the dialog the events are for
};

}  // namespace qv::adm
