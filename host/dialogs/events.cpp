/*
 * Creates dialog Events, parses command-line dialog actions into them and turns them back into
 * option text for messages. parseScriptAction checks only the form of an action (numbers, IDs,
 * separators) and stores the user's wording in each event's action. EventSource supplies the
 * defaults: press OK when exhausted, stop on a rejection, and report nothing left over.
 * ScriptEventSource serves a fixed list of events, in order, to the first dialog that asks, and
 * reports which events it did not serve.
 */
#include "host/dialogs/events.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "host/dialogs/model.h"

namespace qv::adm {

namespace {

std::string quoted(std::string_view text) {
    return std::string("\"").append(text).append("\"");
}

// Accepts an optional leading '+', which from_chars rejects on its own, after trimBlanks, and the
// whole remaining text must be consumed. "+7" gives 7; "7x", "" and values out of int range give
// nothing.
std::optional<int> parseInt(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return {};
    return value;
}

// Follows the same rules as parseInt but for a double; infinity and NaN, which from_chars accepts,
// are refused as well. "1e3" gives 1000.
std::optional<double> parseNumber(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return {};
    return value;
}

// Splits "ID=REST" and parses the ID.
std::pair<int, std::string_view> splitId(std::string_view action, std::string_view argument) {
    // Splits at the first '=', so the rest may contain more: "7=a=b" gives 7 and "a=b". Each error
    // starts with the action text so the user sees which option failed.
    const auto eq = argument.find('=');
    if (eq == std::string_view::npos)
        throw DialogScriptError(std::string(action) + ": expected ID=VALUE");
    const auto id = parseInt(argument.substr(0, eq));
    if (!id)
        throw DialogScriptError(std::string(action) + ": item ID " +
                                quoted(argument.substr(0, eq)) + " is not a whole number");
    return {*id, argument.substr(eq + 1)};
}

}  // namespace

Event Event::setValue(int itemId, double value) {
    Event e;
    e.kind = Kind::SetValue;
    e.itemId = itemId;
    e.number = value;
    return e;
}

Event Event::chooseText(std::optional<int> itemId, std::string text) {
    Event e;
    e.kind = Kind::Choose;
    e.itemId = itemId;
    e.text = std::move(text);
    return e;
}

Event Event::chooseIndex(std::optional<int> itemId, int index) {
    Event e;
    e.kind = Kind::Choose;
    e.itemId = itemId;
    e.index = index;
    return e;
}

Event Event::check(int itemId, std::optional<bool> checked) {
    Event e;
    e.kind = Kind::Check;
    e.itemId = itemId;
    e.checked = checked;
    return e;
}

Event Event::press(std::string textOrId) {
    Event e;
    e.kind = Kind::Press;
    e.text = std::move(textOrId);
    return e;
}

Event Event::pick(int itemId, double h, double v) {
    Event e;
    e.kind = Kind::Pick;
    e.itemId = itemId;
    e.h = h;
    e.v = v;
    return e;
}

// A default Event already has Kind::Close and no target.
Event Event::close() {
    return Event{};
}

// The number goes into index whether it is a page number or a button ID.
Event Event::page(int numberOrId) {
    Event e;
    e.kind = Kind::Page;
    e.index = numberOrId;
    return e;
}

std::string Event::describe() const {
    // A stored action wins, so parsed events echo what the user typed; otherwise the option form
    // is rebuilt.
    if (!action.empty()) return action;
    const auto id = itemId ? std::to_string(*itemId) : std::string("?");
    auto num = [](double x) {
        // to_string prints six decimals, and trailing zeros and a bare point are then cut: 12.5
        // gives "12.500000" and then "12.5", and 12 gives "12".
        std::string s = std::to_string(x);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    switch (kind) {
        case Kind::SetValue:
            return "--set " + id + "=" + num(number);
        case Kind::Choose:
            // A Choose without an item is aimed at the presets popup, so it is written as
            // --preset.
            if (!itemId) return "--preset " + quoted(text);
            return "--choose " + id + "=" + (index ? std::to_string(*index) : quoted(text));
        case Kind::Check:
            // A check with no state is a toggle, so it prints no "=" part.
            return "--check " + id + (checked ? (*checked ? "=1" : "=0") : std::string());
        case Kind::Press:
            return "--press " + quoted(text);
        case Kind::Pick:
            return "--pick " + id + "=" + num(h) + "," + num(v);
        case Kind::Close:
            return "--close";
        case Kind::Page:
            return "--page " + (index ? std::to_string(*index) : std::string("?"));
    }
    return "event";
}

// takesArgument may be null and is written only for known options; every option except --close
// takes an argument.
bool isScriptActionOption(std::string_view option, bool* takesArgument) {
    static constexpr std::string_view withArgument[] = {
        "--set", "--check", "--choose", "--preset", "--press", "--pick", "--page"};
    for (auto o : withArgument)
        if (o == option) {
            if (takesArgument) *takesArgument = true;
            return true;
        }
    if (option == "--close") {
        if (takesArgument) *takesArgument = false;
        return true;
    }
    return false;
}

Event parseScriptAction(std::string_view option, std::string_view argument) {
    // action rebuilds the user's text, such as "--set 7=12", for the event and for every error
    // message.
    std::string action(option);
    if (option != "--close") action.append(" ").append(argument);
    Event e;
    if (option == "--set") {
        const auto [id, rest] = splitId(action, argument);
        const auto value = parseNumber(rest);
        if (!value) throw DialogScriptError(action + ": " + quoted(rest) + " is not a number");
        e = Event::setValue(id, *value);
    } else if (option == "--check") {
        const auto [id, rest] = splitId(action, argument);
        const auto t = trimBlanks(rest);
        // Only exactly 0 or 1, after trimming, is accepted; "true" and "2" are refused.
        if (t != "0" && t != "1")
            throw DialogScriptError(action + ": expected 0 or 1, not " + quoted(rest));
        e = Event::check(id, t == "1");
    } else if (option == "--choose") {
        const auto [id, rest] = splitId(action, argument);
        // A whole number chooses by index, anything else by text: "4=2" chooses entry 2, and
        // "4=Large" chooses the entry named Large.
        if (const auto index = parseInt(rest))
            e = Event::chooseIndex(id, *index);
        else
            e = Event::chooseText(id, std::string(rest));
    } else if (option == "--preset") {
        e = Event::chooseText(std::nullopt, std::string(argument));
    } else if (option == "--press") {
        if (trimBlanks(argument).empty())
            throw DialogScriptError(action + ": expected a button text or ID");
        e = Event::press(std::string(argument));
    } else if (option == "--pick") {
        const auto [id, rest] = splitId(action, argument);
        // Splits at the first comma: "5=10,20" picks h 10 and v 20. Without a comma, both parts
        // are missing and the action is refused.
        const auto comma = rest.find(',');
        const auto h =
            comma == std::string_view::npos ? std::nullopt : parseNumber(rest.substr(0, comma));
        const auto v =
            comma == std::string_view::npos ? std::nullopt : parseNumber(rest.substr(comma + 1));
        if (!h || !v)
            throw DialogScriptError(action + ": expected an artwork point H,V, not " +
                                    quoted(rest));
        e = Event::pick(id, *h, *v);
    } else if (option == "--page") {
        const auto n = parseInt(argument);
        // Zero and negative numbers are refused; any value of 1 or more may be either a page
        // number or a button ID.
        if (!n || *n < 1)
            throw DialogScriptError(action +
                                    ": expected a page number (1, 2, ...) or a page "
                                    "button's ID");
        e = Event::page(*n);
    } else if (option == "--close") {
        e = Event::close();
    } else {
        throw DialogScriptError(std::string(option) + ": not a dialog action");
    }
    // Overwrites any action set by the factories with the user's wording.
    e.action = action;
    return e;
}

Event EventSource::whenExhausted(const Dialog&) {
    // OK is pressed by its item ID written as text, a form that a Press event accepts.
    Event e = Event::press(std::to_string(kOkItemId));
    e.action = "OK at the end of the dialog actions";
    return e;
}

bool EventSource::rejected(const Event&, const std::string&) {
    // By default, a rejected event abandons the dialog.
    return false;
}

std::string EventSource::leftOver(const Dialog&) const {
    return {};
}

ScriptEventSource::ScriptEventSource(std::vector<Event> events, bool cancelAtEnd)
    : events_(std::move(events)), cancelAtEnd_(cancelAtEnd) {}

std::optional<Event> ScriptEventSource::next(const Dialog& dialog) {
    // The first dialog to ask becomes the target. Any other dialog, such as a nested one, gets
    // nothing and so ends through whenExhausted.
    if (target_ == 0) target_ = dialog.handle;
    if (dialog.handle != target_ || position_ >= events_.size()) return std::nullopt;
    // Events are served in order, and each is served only once.
    return events_[position_++];
}

Event ScriptEventSource::whenExhausted(const Dialog& dialog) {
    // Only the target is cancelled; nested dialogs still end with OK.
    if (cancelAtEnd_ && dialog.handle == target_) {
        Event e = Event::close();
        e.action = "--cancel";
        return e;
    }
    return EventSource::whenExhausted(dialog);
}

std::string ScriptEventSource::leftOver(const Dialog& dialog) const {
    std::string text;
    // Only the target holds events, so other dialogs have nothing left over.
    if (dialog.handle != target_) return text;
    // The unserved events, in their described form, are joined by single spaces, for example
    // "--set 7=12 --close".
    for (std::size_t i = position_; i < events_.size(); ++i) {
        if (!text.empty()) text.push_back(' ');
        text.append(events_[i].describe());
    }
    return text;
}

}  // namespace qv::adm
