// What a dialog shows, as plain data: a snapshot of its items (for the command line's
// describe and for a later web page), and the pages found by pressing each page button.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/dialogs/events.h"
#include "host/dialogs/model.h"

namespace qv::adm {

struct EntrySnapshot {
    int id = 0;
    std::string text;  // as stored (with its blanks)
    bool selected = false;
};

struct ItemSnapshot {
    int id = 0;
    std::string type;  // the type name
    std::string kind;  // "number field", "popup", "check box", "button", "page button",
                       // "value picker", "label", "frame"
    Rect bounds;
    std::string text;   // the item's own text
    std::string label;  // the static text to its left on the same row, if any
    int font = 0;
    bool visible = true;
    bool enabled = true;
    std::optional<double> value;     // number fields
    std::optional<double> min, max;  // number fields with limits
    std::optional<int> precision;    // decimals held (0 for integer fields)
    int units = 0;
    std::optional<bool> checked;         // check boxes
    std::vector<EntrySnapshot> entries;  // popups
    std::optional<int> page;             // the page the item belongs to (none: every page or none)
};

struct PageSnapshot {
    int number = 0;  // 1-based
    int buttonId = 0;
    std::optional<int> labelId;
    std::string label;
    std::vector<int> items;  // the items shown on this page only, in creation order
};

struct DialogSnapshot {
    std::string name;
    std::string title;
    int templateId = 0;
    Rect bounds;
    int width = 0, height = 0;
    std::vector<ItemSnapshot> items;  // creation order
    std::vector<PageSnapshot> pages;  // empty when the dialog has no page buttons
    std::vector<int> commonItems;     // shown on every page
    std::optional<int> openPage;      // the page shown when the dialog opened

    const ItemSnapshot* item(int id) const;
};

// The dialog as it is now. Pages are left empty (they need the page buttons pressed);
// labels are the visible static texts to the left of each item.
DialogSnapshot snapshotOf(const Dialog& dialog);

// An event source that describes the first dialog it serves: it records the dialog after
// init, presses each page button in turn, recording what each shows, and then closes the
// dialog (Cancel), so that nothing the dialog did stays.
class DescribeSource : public EventSource {
  public:
    std::optional<Event> next(const Dialog& dialog) override;
    Event whenExhausted(const Dialog& dialog) override;
    // A page button that cannot be pressed is passed over: the description goes on.
    bool rejected(const Event&, const std::string&) override { return true; }

    // The description, once the dialog has been served.
    const std::optional<DialogSnapshot>& result() const { return result_; }

  private:
    struct State {
        std::vector<int> visible;
        std::vector<int> bold;
        std::vector<std::pair<int, std::string>> labels;
    };
    void record(const Dialog& dialog);
    void finish(const Dialog& dialog);

    std::uintptr_t target_ = 0;
    std::vector<int> pageButtons_;
    std::vector<State> states_;  // [0] after init, [k] after pressing page button k
    std::optional<DialogSnapshot> result_;
    bool done_ = false;
};

// Prints a description: title and size, pages (buttons, labels, their items), and every
// item with its ID, kind, text or label, value, limits, precision, state and entries.
void printDescription(const DialogSnapshot& snapshot, std::ostream& out);

}  // namespace qv::adm
