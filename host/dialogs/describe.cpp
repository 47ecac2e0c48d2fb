/*
 * Turns a modal dialog into plain data and prints it. snapshotOf copies each item's current state
 * and names label-less items after the static text on their row. DescribeSource drives a dialog
 * through the event loop: each next() call records which items are visible, which static texts are
 * bold and which visible text sits beside each item, then presses the next page button. After the
 * last press, finish() compares the recorded states to find the pages, the items common to all
 * pages, the opening page and the label seen beside each item, and the dialog is closed.
 * printDescription writes a snapshot out line by line.
 */
#include "host/dialogs/describe.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <sstream>

namespace qv::adm {

namespace {

// Linear search over a list of item IDs; the list's order does not matter.
bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The item's own predicates are tried before the type comparisons, so a number field, popup or
// check box is named by that role whatever its type. An unknown type falls back to its type name.
std::string kindOf(const Item& item) {
    if (item.isNumberField()) return "number field";
    if (item.isPopup()) return "popup";
    if (item.isCheckBox()) return "check box";
    // Picture buttons split on track: one that follows the pointer is a value picker, the rest are
    // page buttons, the same split pageButtonIds uses.
    if (item.type == kPicturePushButtonType) return item.track ? "value picker" : "page button";
    if (isPushButtonType(item.type)) return "button";
    if (isStaticTextType(item.type)) return "label";
    if (item.type == kBlackFrameType) return "frame";
    return item.type;
}

// The static text to the left of `item` on the same row (their vertical extents overlap),
// the nearest one. `accept` filters the texts considered.
template <class Accept>
const Item* labelFor(const Dialog& dialog, const Item& item, Accept accept) {
    const Item* best = nullptr;
    for (const auto& s : dialog.items) {
        if (!isStaticTextType(s->type) || s.get() == &item || s->text.empty() || !accept(*s))
            continue;
        // Rows overlap only when the open intervals intersect: texts spanning 10..20 and 20..30
        // vertically touch but are not on the same row.
        const bool sameRow =
            s->bounds.top < item.bounds.bottom && item.bounds.top < s->bounds.bottom;
        // A label may reach a little into the item it names.
        const bool toTheLeft =
            s->bounds.left < item.bounds.left && s->bounds.right <= item.bounds.left + 2;
        // Among the candidates, the one whose right edge is largest, and so closest to the item,
        // wins. Example: for an item whose left is 100, a text ending at 102 qualifies and one
        // ending at 103 does not; of texts ending at 60 and 95, the one ending at 95 is kept.
        if (sameRow && toTheLeft && (!best || s->bounds.right > best->bounds.right)) best = s.get();
    }
    return best;
}

// A label shown together with the item: a text as visible as the item itself (items of
// one page are shown and hidden together), else any text on its row.
const Item* labelFor(const Dialog& dialog, const Item& item) {
    // Texts with the same visibility as the item are tried first, so a hidden page's text at the
    // same place does not name a visible item. Any text is taken only when none matches.
    if (const Item* same =
            labelFor(dialog, item, [&](const Item& s) { return s.visible == item.visible; }))
        return same;
    return labelFor(dialog, item, [](const Item&) { return true; });
}

// Items that show no text of their own are named by the label on their row.
bool wantsLabel(const Item& item) {
    // Frames and static texts are never labelled; any other item is labelled only when its own
    // text is empty.
    return item.text.empty() && !isStaticTextType(item.type) && item.type != kBlackFrameType;
}

// Page buttons: picture buttons that do not track the pointer, in creation order.
std::vector<int> pageButtonIds(const Dialog& dialog) {
    // Creation order of dialog.items fixes the page numbers: the first such button is page 1.
    std::vector<int> ids;
    for (const auto& item : dialog.items)
        if (item->type == kPicturePushButtonType && !item->track) ids.push_back(item->id);
    return ids;
}

// With decimals the value is printed fixed, so 3.14159 with 2 decimals gives "3.14". Without
// decimals it is printed with 9 significant digits in the stream's general format, so 0.1 gives
// "0.1" and 1234567890 gives "1.23456789e+09".
std::string number(double value, std::optional<int> decimals) {
    std::ostringstream s;
    if (decimals) {
        s.setf(std::ios::fixed);
        s.precision(*decimals);
        s << value;
        return s.str();
    }
    s.precision(9);
    s << value;
    return s.str();
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// Linear search by ID; returns null when no item has that ID. The pointer points into items and is
// invalidated if items is resized.
const ItemSnapshot* DialogSnapshot::item(int id) const {
    for (const auto& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

// Labels here use labelFor's visibility preference on the dialog as it is now.
// DescribeSource::finish later replaces them for items that want a label, using what each page
// showed.
DialogSnapshot snapshotOf(const Dialog& dialog) {
    DialogSnapshot snap;
    snap.name = dialog.name;
    snap.title = dialog.title;
    snap.templateId = dialog.templateId;
    snap.bounds = dialog.bounds;
    snap.width = dialog.width;
    snap.height = dialog.height;
    for (const auto& item : dialog.items) {
        ItemSnapshot s;
        s.id = item->id;
        s.type = item->type;
        s.kind = kindOf(*item);
        s.bounds = item->bounds;
        s.text = item->text;
        s.font = item->font;
        s.visible = item->visible;
        s.enabled = item->enabled;
        if (item->isNumberField()) {
            s.value = item->number;
            // Limits at the extremes of double count as no limit, so min and max stay empty for an
            // unbounded field and print as "-".
            if (item->format.min > std::numeric_limits<double>::lowest()) s.min = item->format.min;
            if (item->format.max < std::numeric_limits<double>::max()) s.max = item->format.max;
            s.precision = item->format.decimals();
            s.units = item->format.units;
        }
        if (item->isCheckBox()) s.checked = item->checked;
        // Entries are copied for any item that has them, not only for popups.
        for (const auto& e : item->entries) s.entries.push_back({e->id, e->text, e->selected});
        if (wantsLabel(*item))
            if (const Item* label = labelFor(dialog, *item)) s.label = label->text;
        snap.items.push_back(std::move(s));
    }
    return snap;
}

// ---------------------------------------------------------------------------------------

void DescribeSource::record(const Dialog& dialog) {
    // Each call pushes one State, in call order. Only visible items are listed, and labels are
    // looked for among visible texts only, so a hidden page's text never names an item here.
    State state;
    for (const auto& item : dialog.items) {
        if (!item->visible) continue;
        state.visible.push_back(item->id);
        // Bold static texts are kept so finish can find each page's label: a text that is bold on
        // one page only marks that page.
        if (isStaticTextType(item->type) && item->font == kQvBoldFont)
            state.bold.push_back(item->id);
        if (wantsLabel(*item))
            if (const Item* label =
                    labelFor(dialog, *item, [](const Item& s) { return s.visible; }))
                state.labels.emplace_back(item->id, label->text);
    }
    states_.push_back(std::move(state));
}

std::optional<Event> DescribeSource::next(const Dialog& dialog) {
    // The first dialog served becomes the target; nested dialogs opened from it get no events
    // here.
    if (target_ == 0) target_ = dialog.handle;
    if (dialog.handle != target_ || done_) return std::nullopt;
    record(dialog);
    // The snapshot and the page button list come from the first call, the state right after init;
    // later calls only add states.
    if (states_.size() == 1) {
        result_ = snapshotOf(dialog);
        pageButtons_ = pageButtonIds(dialog);
    }
    // pressed counts the presses made so far: call 1 records state 0 and presses button 1 (index
    // 0), and call k+1 records state k and presses button k+1. With 2 page buttons there are three
    // calls, answered page, page, close.
    const std::size_t pressed = states_.size() - 1;
    if (pressed < pageButtons_.size()) {
        // Event::page is given the button's ID, not the page number.
        Event e = Event::page(pageButtons_[pressed]);
        e.action = "describe: page " + std::to_string(pressed + 1);
        return e;
    }
    // done_ makes later calls return nothing, so whenExhausted closes the dialog if the loop asks
    // again.
    finish(dialog);
    done_ = true;
    Event e = Event::close();
    e.action = "describe: close";
    return e;
}

// The target ends with close, as in next(); any other dialog gets the base class's OK.
Event DescribeSource::whenExhausted(const Dialog& dialog) {
    if (dialog.handle == target_) {
        Event e = Event::close();
        e.action = "describe: close";
        return e;
    }
    return EventSource::whenExhausted(dialog);
}

void DescribeSource::finish(const Dialog& dialog) {
    if (!result_) return;
    DialogSnapshot& snap = *result_;
    const std::size_t n = pageButtons_.size();
    // labelIn returns the label recorded for an item in one state, or nothing.
    auto labelIn = [&](const State& s, int id) -> std::optional<std::string> {
        for (const auto& [item, text] : s.labels)
            if (item == id) return text;
        return std::nullopt;
    };

    if (n > 0) {
        // Shown on every page: visible after each page button.
        for (int id : states_[1].visible) {
            // An item counts as common when it was visible after every press. states_[0] is not
            // consulted, so an item visible only at init is neither common nor on any page.
            bool everywhere = true;
            for (std::size_t k = 2; k <= n; ++k)
                everywhere = everywhere && contains(states_[k].visible, id);
            if (everywhere) snap.commonItems.push_back(id);
        }
        for (std::size_t k = 1; k <= n; ++k) {
            PageSnapshot page;
            page.number = static_cast<int>(k);
            page.buttonId = pageButtons_[k - 1];
            for (int id : states_[k].visible)
                if (!contains(snap.commonItems, id)) page.items.push_back(id);
            // The page's label: the static text made bold for this page only...
            for (int id : states_[k].bold) {
                // A text that is bold after every press is a permanent heading, not a page marker;
                // the first text bold on this page but not on all pages is taken.
                bool boldEverywhere = true;
                for (std::size_t j = 1; j <= n; ++j)
                    boldEverywhere = boldEverywhere && contains(states_[j].bold, id);
                if (!boldEverywhere) {
                    page.labelId = id;
                    break;
                }
            }
            // ... or else the static text right below its button.
            if (!page.labelId) {
                // Fallback: the static text whose top is at or below the button's bottom and that
                // overlaps it horizontally, the nearest by top. Example: a button spanning x
                // 10..50 with bottom 40, and texts over x 20..40 with tops 45 and 60; the text at
                // 45 is taken.
                const Item* button = dialog.item(page.buttonId);
                const Item* best = nullptr;
                for (const auto& s : dialog.items) {
                    // When the page button's ID is not found, button is null and every text is
                    // skipped, so the page gets no label.
                    if (!button || !isStaticTextType(s->type)) continue;
                    const bool below = s->bounds.top >= button->bounds.bottom;
                    const bool overlaps = s->bounds.left < button->bounds.right &&
                                          button->bounds.left < s->bounds.right;
                    if (below && overlaps && (!best || s->bounds.top < best->bounds.top))
                        best = s.get();
                }
                if (best) page.labelId = best->id;
            }
            if (page.labelId)
                if (const Item* label = dialog.item(*page.labelId)) page.label = label->text;
            snap.pages.push_back(std::move(page));
        }
        // An item listed on several pages keeps the first page number.
        for (const auto& page : snap.pages) {
            for (int id : page.items)
                for (auto& item : snap.items)
                    if (item.id == id && !item.page) item.page = page.number;
            // The open page is the first page whose own items were all visible at init. A page
            // with no items of its own never qualifies, and page 1 is the default.
            bool allShown = !page.items.empty();
            for (int id : page.items) allShown = allShown && contains(states_[0].visible, id);
            if (allShown && !snap.openPage) snap.openPage = page.number;
        }
        if (!snap.openPage) snap.openPage = 1;
    }

    // The label seen beside the item where it is shown: on its own page; for an item shown
    // on every page, the one beside it on all of them. A text that only another page shows
    // on the item's row names something else.
    for (auto& item : snap.items) {
        // Without page buttons, the labels recorded in the init state are used as they are.
        if (n == 0) {
            if (auto text = labelIn(states_[0], item.id)) item.label = *text;
            continue;
        }
        const Item* shown = dialog.item(item.id);
        // Items that want no label keep the label from snapshotOf, which is empty for them.
        if (!shown || !wantsLabel(*shown)) continue;
        std::optional<std::string> seen;
        if (item.page) {
            // item.page is 1-based and states_[k] is the state after pressing button k, so the
            // index lines up.
            seen = labelIn(states_[static_cast<std::size_t>(*item.page)], item.id);
        } else if (contains(snap.commonItems, item.id)) {
            // A common item keeps a label only when every page showed the same one beside it; any
            // difference clears it.
            seen = labelIn(states_[1], item.id);
            for (std::size_t k = 2; seen && k <= n; ++k)
                if (labelIn(states_[k], item.id) != seen) seen.reset();
        } else {
            // Items that are neither on a page nor common, for instance those visible only before
            // any press, use the init state.
            seen = labelIn(states_[0], item.id);
        }
        // An item that wants a label ends with an empty one when none was seen, overriding the
        // label from snapshotOf.
        item.label = seen.value_or(std::string());
    }
    // A page button is named by its page's label.
    for (const auto& page : snap.pages)
        for (auto& item : snap.items)
            if (item.id == page.buttonId && !page.label.empty()) item.label = page.label;
}

// ---------------------------------------------------------------------------------------

void printDescription(const DialogSnapshot& snap, std::ostream& out) {
    // Writes the header, then a pages section only when there are page buttons, then one line per
    // item, each followed by its indented entries.
    out << "Dialog " << quoted(snap.title) << ", size " << snap.width << " x " << snap.height
        << '\n';
    if (!snap.pages.empty()) {
        out << "Pages: " << snap.pages.size();
        if (snap.openPage) out << " (opens on page " << *snap.openPage << ")";
        out << '\n';
        for (const auto& page : snap.pages) {
            out << "  page " << page.number << ": button " << page.buttonId;
            if (page.labelId) out << ", label " << *page.labelId << ' ' << quoted(page.label);
            out << "; items";
            for (int id : page.items) out << ' ' << id;
            out << '\n';
        }
        out << "  every page: items";
        for (int id : snap.commonItems) out << ' ' << id;
        out << '\n';
    }
    out << "Items:\n";
    for (const auto& item : snap.items) {
        out << "  " << item.id << "  " << item.kind;
        if (!item.text.empty()) out << "  " << quoted(item.text);
        // The label is printed only when it adds something: it must not be empty and must differ
        // from the item's own text.
        if (!item.label.empty() && item.label != item.text) out << "  label " << quoted(item.label);
        if (item.value) out << "  value " << number(*item.value, item.precision);
        // A missing bound prints as "-", so a field with only a min of 0 and 0 decimals prints
        // "limits 0 to -".
        if (item.min || item.max) {
            out << "  limits " << (item.min ? number(*item.min, item.precision) : "-") << " to "
                << (item.max ? number(*item.max, item.precision) : "-");
        }
        // Precision is reported only for number fields, the only items given a value.
        if (item.value) {
            if (item.precision && *item.precision == 0)
                out << "  integer";
            else if (item.precision)
                out << "  " << *item.precision << " decimals";
        }
        if (item.checked) out << "  " << (*item.checked ? "checked" : "unchecked");
        if (item.page) out << "  page " << *item.page;
        if (!item.visible) out << "  hidden";
        if (!item.enabled) out << "  disabled";
        out << '\n';
        for (std::size_t i = 0; i < item.entries.size(); ++i) {
            const auto& e = item.entries[i];
            // Entries are numbered by position, and "*" marks the selected ones.
            out << "      " << (e.selected ? "* " : "  ") << i << ": " << quoted(e.text);
            // The entry's ID is shown only when it differs from its position: an entry at position
            // 2 with ID 5 prints "(ID 5)".
            if (e.id != static_cast<int>(i)) out << " (ID " << e.id << ")";
            out << '\n';
        }
    }
}

}  // namespace qv::adm
