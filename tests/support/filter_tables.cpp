/*
 * Checks a filter definition's tables for consistency and returns one problem text per fault
 * found. A single Checker walks the filter record, the block layout and the shell fields. When
 * dialog tables exist, it then checks the items, popups, read-back order, pages, pickers and
 * finally the values produced by the defaults and presets. Earlier passes fill the maps that later
 * ones rely on: checkLayout fills members_, checkItems fills items_ and checkPopups fills
 * entries_, so the order of calls in run matters. checkValues calls the filter's own defaults and
 * preset functions on a scratch block.
 */
#include "filter_tables.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace qv::test {

namespace {

// Only number fields, check boxes and popups hold a block field; every other kind, such as
// buttons, labels and pictures, returns false.
bool bearsField(const QvItemSpec& item) {
    switch (item.kind) {
        case kQvItemFloat:
        case kQvItemInt:
        case kQvItemCheck:
        case kQvItemPopup:
            return true;
        default:
            return false;
    }
}

// The block kind an item's field must have.
uint8_t fieldKindOf(const QvItemSpec& item) {
    // Float items need a real field; every other field-bearing kind (int, check, popup) stores an
    // integer.
    return item.kind == kQvItemFloat ? kQvFieldReal : kQvFieldInt;
}

// Problems name items by id; id 7 gives "item 7".
std::string itemName(const QvItemSpec& item) {
    return "item " + std::to_string(item.id);
}

// Collects problems instead of stopping at the first, so one broken table reports every fault it
// has. It keeps a reference to the filter, so the definition must outlive the Checker;
// checkFilterTables only uses it as a temporary.
class Checker {
  public:
    explicit Checker(const QvFilterDefinition& filter) : f_(filter), d_(filter.dialog) {}

    // The record, layout and shell-field checks need no dialog tables; everything after them reads
    // d_, so a missing dialog ends the run with the problems found so far.
    std::vector<std::string> run() {
        checkRecord();
        checkLayout();
        checkShellFields();
        if (!d_) {
            fail("the filter has no dialog tables");
            return problems_;
        }
        // checkItems must come first among these because it fills items_, which every later check
        // looks items up in; checkPopups must precede checkValues, which reads entries_.
        checkItems();
        checkPopups();
        checkReadBack();
        checkPages();
        checkPickers();
        checkValues();
        return problems_;
    }

  private:
    void fail(std::string problem) { problems_.push_back(std::move(problem)); }

    void checkRecord() {
        if (!f_.pluginName || !*f_.pluginName) fail("the filter has no plug-in name");
        // The block must split into whole 32-bit fields: 10 fails (10 % 4 = 2), 0 and negative
        // sizes fail, and so does anything above kQvMaxBlockBytes.
        if (f_.blockSize <= 0 || f_.blockSize % 4 != 0 || f_.blockSize > kQvMaxBlockBytes)
            fail("block size " + std::to_string(f_.blockSize) +
                 " is not a positive multiple of 4 up to " + std::to_string(kQvMaxBlockBytes));
        if (!f_.fillDefaults || !f_.dialogInit || !f_.engine)
            fail("the filter lacks its defaults, its dialog init or its engine");
        if (f_.matchSpecs.count <= 0 || !f_.matchSpecs.rows)
            fail("the filter gathers no selection");
        if (f_.suites.count <= 0 || !f_.suites.rows) fail("the filter has no suite table");
        // string_view keys compare by content, so two rows pointing at separate copies of the same
        // name still count as a duplicate.
        std::set<std::string_view> names;
        // Testing rows in the loop condition stops the loop at once when the table pointer is
        // null, even if count is positive.
        for (int32_t i = 0; i < f_.suites.count && f_.suites.rows; ++i) {
            const QvSuiteEntry& s = f_.suites[i];
            if (!s.name || !s.pointer) {
                fail("suite row " + std::to_string(i) + " lacks its name or its pointer");
                continue;
            }
            if (!names.insert(s.name).second)
                fail("suite \"" + std::string(s.name) + "\" is listed twice");
        }
    }

    // Every 32-bit field of the block belongs to exactly one member, in order.
    void checkLayout() {
        // Builds members_, which maps each field index to the member that owns it; member() and
        // checkField read it afterwards.
        const int32_t fields = f_.blockSize / 4;
        // A non-positive block size leaves members_ empty, so every later field lookup reports the
        // field as outside the block.
        members_.assign(static_cast<size_t>(fields > 0 ? fields : 0), nullptr);
        int32_t next = 0;
        for (int32_t i = 0; i < f_.blockFields.count && f_.blockFields.rows; ++i) {
            const QvBlockField& m = f_.blockFields[i];
            const std::string name = "block member " + std::string(m.name ? m.name : "?");
            // Members must be listed contiguously: after members with counts 2 and 3, the next
            // must start at field 5.
            if (m.index != next)
                fail(name + " starts at field " + std::to_string(m.index) + ", not at " +
                     std::to_string(next));
            if (m.kind != kQvFieldInt && m.kind != kQvFieldReal) fail(name + " has no kind");
            // A field already assigned is simply overwritten; any overlap has already been
            // reported as a wrong start index above.
            for (int32_t k = 0; k < m.count; ++k) {
                const int32_t at = m.index + k;
                if (at < 0 || at >= fields) {
                    fail(name + " lies outside the block");
                    break;
                }
                members_[static_cast<size_t>(at)] = &m;
            }
            // next follows the member's declared end even when its start was wrong, so one
            // misplaced member is reported once and the members after it are judged from its end.
            next = m.index + m.count;
        }
        // A gap at the end, or members running past the block, shows up here; for example, members
        // covering fields 0 to 7 of a 10-field block report 8 of 10.
        if (next != fields)
            fail("the block's members cover " + std::to_string(next) + " of its " +
                 std::to_string(fields) + " fields");
    }

    // The member holding field `field`, or null.
    const QvBlockField* member(int32_t field) const {
        // Negative or out-of-range fields, and fields that no member claimed, both yield null.
        if (field < 0 || static_cast<size_t>(field) >= members_.size()) return nullptr;
        return members_[static_cast<size_t>(field)];
    }

    // `count` fields from `field` lie in one member of kind `kind`.
    void checkField(const std::string& what, int32_t field, uint8_t kind, int32_t count = 1) {
        const QvBlockField* m = member(field);
        if (!m) {
            fail(what + ": field " + std::to_string(field) + " lies outside the block");
            return;
        }
        if (m->kind != kind)
            fail(what + ": field " + std::to_string(field) + " (" + m->name + ") is " +
                 (m->kind == kQvFieldReal ? "a real" : "an integer") + ", not " +
                 (kind == kQvFieldReal ? "a real" : "an integer"));
        // count spans consecutive fields. dialogBounds at field 10 needs fields 10 to 13 in one
        // member, so a member starting at 10 with count 3 fails because 14 > 13.
        if (field + count > m->index + m->count)
            fail(what + ": fields " + std::to_string(field) + " to " +
                 std::to_string(field + count - 1) + " run past " + m->name);
    }

    // Each fixed shell field must lie in a member of the stated kind. Here the zoom is the only
    // real, and dialogBounds takes four consecutive integers.
    void checkShellFields() {
        const QvShellFields& s = f_.fields;
        checkField("preview", s.preview, kQvFieldInt);
        checkField("settingsChoice", s.settingsChoice, kQvFieldInt);
        checkField("page", s.page, kQvFieldInt);
        checkField("viewZoom", s.viewZoom, kQvFieldReal);
        checkField("finalRun", s.finalRun, kQvFieldInt);
        checkField("previewCurrent", s.previewCurrent, kQvFieldInt);
        checkField("dialogBounds", s.dialogBounds, kQvFieldInt, 4);
        checkField("dialogBoundsSaved", s.dialogBoundsSaved, kQvFieldInt);
    }

    // Looks up an item id in items_ and returns null for ids never created; it only gives
    // meaningful results after checkItems has filled the map.
    const QvItemSpec* find(int32_t id) const {
        auto it = items_.find(id);
        return it == items_.end() ? nullptr : it->second;
    }

    void checkItems() {
        // The first item with a given id stays in items_; a repeated id is reported, and later
        // lookups see the first item.
        for (int32_t i = 0; i < d_->items.count; ++i) {
            const QvItemSpec& item = d_->items[i];
            if (!items_.emplace(item.id, &item).second) fail(itemName(item) + " is created twice");
        }
        // Every item is checked, including duplicates, since checkItem looks only at the item
        // itself and the tables.
        for (int32_t i = 0; i < d_->items.count; ++i) checkItem(d_->items[i]);

        // Ids 1, 2 and 3 have fixed roles: OK, Cancel, and the Preview check box bound to the
        // shell's preview field.
        const QvItemSpec* ok = find(1);
        if (!ok || ok->kind != kQvItemButton || ok->proc != kQvProcOK)
            fail("item 1 is not the OK button with the OK procedure");
        const QvItemSpec* cancel = find(2);
        if (!cancel || cancel->kind != kQvItemButton || cancel->proc != kQvProcNone)
            fail("item 2 is not the Cancel button without a procedure");
        const QvItemSpec* preview = find(3);
        if (!preview || preview->kind != kQvItemCheck || preview->field != f_.fields.preview)
            fail("item 3 is not the \"Preview\" check box on the preview field");
        // Exactly one item may run the zoom procedure and exactly one the preset procedure, each
        // showing its shell field.
        expectOne(kQvProcZoom, f_.fields.viewZoom, "the zoom field");
        expectOne(kQvProcPreset, f_.fields.settingsChoice, "the settings popup");
    }

    void checkItem(const QvItemSpec& item) {
        const std::string name = itemName(item);
        // Kinds form a contiguous range from float to picture; anything outside it is reported.
        if (item.kind < kQvItemFloat || item.kind > kQvItemPicture) fail(name + " has no kind");
        // Custom is the highest known procedure, and a custom procedure needs its own notify
        // callback.
        if (item.proc > kQvProcCustom) fail(name + " has an unknown procedure");
        if (item.proc == kQvProcCustom && !item.notify) fail(name + " lacks its own procedure");
        // Pages are numbered 1 to pages.count, and page 0 is also accepted; checkPages requires
        // page buttons to sit on page 0 so they appear on every page.
        if (item.page < 0 || item.page > d_->pages.count)
            fail(name + " is on page " + std::to_string(item.page) + " of " +
                 std::to_string(d_->pages.count));
        if ((item.kind == kQvItemCheck || item.kind == kQvItemButton) && !item.text)
            fail(name + " has no text");
        if (bearsField(item)) {
            if (item.field == kQvNoField) {
                fail(name + " shows no block field");
            } else {
                // A per-set item owns one field per set, laid out consecutively from item.field,
                // so with 4 sets it needs 4 fields in one member. Without sets or a set field, an
                // item cannot be per set.
                const bool perSet = (item.flags & kQvItemPerSet) != 0;
                if (perSet && (d_->sets.count <= 0 || !member(d_->sets.field)))
                    fail(name + " is per set, but the dialog has no set field");
                checkField(name, item.field, fieldKindOf(item), perSet ? d_->sets.count : 1);
            }
        } else if (item.field != kQvNoField) {
            fail(name + " cannot show a block field");
        }
        // Written as !(min <= max) so that a NaN limit also counts as a fault.
        if ((item.kind == kQvItemFloat || item.kind == kQvItemInt) && !(item.min <= item.max))
            fail(name + " has its minimum above its maximum");
    }

    // Counts the items that run `proc` and reports each one showing a field other than the
    // shell's; then it demands exactly one such item, so both zero and two fail.
    void expectOne(uint8_t proc, int32_t field, const char* what) {
        int found = 0;
        for (int32_t i = 0; i < d_->items.count; ++i) {
            const QvItemSpec& item = d_->items[i];
            if (item.proc != proc) continue;
            ++found;
            if (item.field != field)
                fail(std::string(what) + " (" + itemName(item) +
                     ") does not show the shell's field");
        }
        if (found != 1) fail("the dialog has " + std::to_string(found) + " of " + what);
    }

    // Records each popup's entry count in entries_ for checkValues, and requires every popup item
    // to be filled exactly once.
    void checkPopups() {
        std::set<int32_t> filled;
        for (int32_t i = 0; i < d_->popups.count; ++i) {
            const QvPopupSpec& p = d_->popups[i];
            const QvItemSpec* item = find(p.item);
            const std::string name = "popup " + std::to_string(p.item);
            if (!item || item->kind != kQvItemPopup) fail(name + " is not a popup item");
            if (!filled.insert(p.item).second) fail(name + " is filled twice");
            // A popup without entries is never recorded in entries_, so checkValue later compares
            // its values against 0 entries and every value fails.
            if (p.entries.count <= 0 || !p.entries.rows) {
                fail(name + " has no entries");
                continue;
            }
            for (int32_t e = 0; e < p.entries.count; ++e)
                if (!p.entries[e]) fail(name + " lacks entry " + std::to_string(e));
            entries_[p.item] = p.entries.count;
        }
        for (const auto& [id, item] : items_)
            if (item->kind == kQvItemPopup && !filled.count(id))
                fail(itemName(*item) + " is a popup without entries");
    }

    // The read-back order names every field-bearing item once, except the zoom field and the
    // settings popup, which have procedures of their own.
    void checkReadBack() {
        // named counts the appearances of each item, so a duplicate is reported once, at its
        // second appearance, and not again at a third.
        std::map<int32_t, int> named;
        for (int32_t i = 0; i < d_->readBack.count; ++i) {
            const int32_t id = d_->readBack[i];
            const QvItemSpec* item = find(id);
            if (!item) {
                fail("the read-back order names item " + std::to_string(id) +
                     ", which does not exist");
                continue;
            }
            if (++named[id] == 2) fail("the read-back order names " + itemName(*item) + " twice");
            if (!bearsField(*item))
                fail("the read-back order names " + itemName(*item) + ", which shows no field");
        }
        std::map<int32_t, int32_t> writers;  // field -> item, for fields not per set
        // Items are visited in ascending id order, so in a shared-field report the lower id is the
        // one already recorded.
        for (const auto& [id, item] : items_) {
            if (!bearsField(*item) || item->field == kQvNoField) continue;
            const bool own = item->proc == kQvProcZoom || item->proc == kQvProcPreset;
            if (own && named.count(id))
                fail("the read-back order names " + itemName(*item) +
                     ", which has a procedure of its own");
            if (!own && !named.count(id)) fail("the read-back order leaves out " + itemName(*item));
            // Per-set items are left out of the sharing check because they span several fields;
            // only single-field items must not share a field.
            if (item->flags & kQvItemPerSet) continue;
            auto [it, fresh] = writers.emplace(item->field, id);
            if (!fresh)
                fail(itemName(*item) + " and item " + std::to_string(it->second) +
                     " show the same field " + std::to_string(item->field));
        }
    }

    void checkPages() {
        if (d_->pages.count < 1 || !d_->pages.rows) {
            fail("the dialog has no page");
            return;
        }
        // Pages are numbered from 1 while the table is indexed from 0, matching item.page, where 0
        // means every page.
        for (int32_t p = 1; p <= d_->pages.count; ++p) {
            const QvPageSpec& page = d_->pages[p - 1];
            const std::string name = "page " + std::to_string(p);
            const QvItemSpec* button = find(page.button);
            // Each page needs a picture button that runs the page procedure and sits on page 0, a
            // label with text, and a lead item that bears a field, runs the common notifier and
            // sits on its own page.
            if (!button || button->kind != kQvItemPicture || button->proc != kQvProcPage)
                fail(name + " has no page button");
            else if (button->page != 0)
                fail(name + "'s button is not on every page");
            const QvItemSpec* label = find(page.label);
            if (!label || label->kind != kQvItemLabel || !label->text) fail(name + " has no label");
            const QvItemSpec* lead = find(page.lead);
            if (!lead || !bearsField(*lead) || lead->proc != kQvProcCommon)
                fail(name + "'s lead item does not run the common notifier");
            else if (lead->page != p)
                fail(name + "'s lead item is on page " + std::to_string(lead->page));
        }
    }

    void checkPickers() {
        for (const auto& [id, item] : items_) {
            // Each picker must target a number item that has a field, name a known formula (a
            // procedure formula also needs its function) and read either the horizontal or the
            // vertical axis.
            if (item->proc != kQvProcPicker) continue;
            const std::string name = "picker " + std::to_string(id);
            const QvItemSpec* target = find(item->target);
            if (!target || (target->kind != kQvItemFloat && target->kind != kQvItemInt) ||
                target->field == kQvNoField)
                fail(name + " sets item " + std::to_string(item->target) +
                     ", which is no number field");
            const QvPickFormula& pick = item->pick;
            if (pick.kind < kQvPickLinear || pick.kind > kQvPickProc)
                fail(name + " names no formula");
            if (pick.kind == kQvPickProc && !pick.proc) fail(name + " lacks its procedure");
            if (pick.axis != kQvPickH && pick.axis != kQvPickV) fail(name + " reads no axis");
        }
    }

    // The defaults and every settings entry give values within their items' limits.
    void checkValues() {
        // Uses a scratch block of the declared size; nothing runs when that size is not positive
        // or there is no defaults function.
        std::vector<unsigned char> block(static_cast<size_t>(f_.blockSize > 0 ? f_.blockSize : 0));
        if (block.empty() || !f_.fillDefaults) return;
        // Runs the filter's own code, so the check sees the values the filter actually produces
        // rather than values read from a table.
        f_.fillDefaults(block.data());
        checkBlock(block.data(), "the defaults");

        const QvItemSpec* settings = nullptr;
        // If several items run the preset procedure, the one with the highest id is used;
        // expectOne has already reported that case.
        for (const auto& [id, item] : items_)
            if (item->proc == kQvProcPreset) settings = item;
        if (!settings || !d_->applyPreset) return;
        const int32_t entries = entries_.count(settings->id) ? entries_[settings->id] : 0;
        // Each entry starts from fresh defaults with the choice stored, so one preset cannot leak
        // into the next; with 3 entries, presets 0, 1 and 2 are applied in turn.
        for (int32_t choice = 0; choice < entries; ++choice) {
            f_.fillDefaults(block.data());
            blockSetInt(block.data(), f_.fields.settingsChoice, choice);
            d_->applyPreset(block.data(), choice);
            checkBlock(block.data(), "settings entry " + std::to_string(choice));
        }
    }

    // Checks per-set items once per set: with 3 sets at field 20 it reads fields 20, 21 and 22,
    // stopping at the first field no member holds.
    void checkBlock(const void* block, const std::string& what) {
        for (const auto& [id, item] : items_) {
            if (!bearsField(*item) || !member(item->field)) continue;
            const int32_t count = (item->flags & kQvItemPerSet) ? d_->sets.count : 1;
            for (int32_t k = 0; k < count; ++k) {
                const int32_t field = item->field + k;
                if (!member(field)) break;
                const std::string where = what + " give " + itemName(*item) +
                                          (count > 1 ? " (set " + std::to_string(k) + ")" : "");
                checkValue(block, *item, field, where);
            }
        }
    }

    void checkValue(const void* block, const QvItemSpec& item, int32_t field,
                    const std::string& where) {
        switch (item.kind) {
            case kQvItemFloat: {
                const QvReal v = blockGetReal(block, field);
                // The negated form makes a NaN value fail as well.
                if (!(v >= item.min && v <= item.max))
                    fail(where + " the value " + std::to_string(v) + ", outside " +
                         std::to_string(item.min) + " .. " + std::to_string(item.max));
                break;
            }
            case kQvItemInt: {
                const int32_t v = blockGetInt(block, field);
                if (v < item.min || v > item.max)
                    fail(where + " the value " + std::to_string(v) + ", outside " +
                         std::to_string(item.min) + " .. " + std::to_string(item.max));
                break;
            }
            case kQvItemCheck: {
                const int32_t v = blockGetInt(block, field);
                if (v != 0 && v != 1) fail(where + " the state " + std::to_string(v));
                break;
            }
            case kQvItemPopup: {
                const int32_t v = blockGetInt(block, field);
                const int32_t n = entries_.count(item.id) ? entries_[item.id] : 0;
                // Popup values are entry indices from 0 to count - 1, so with 5 entries the value
                // 5 is out of range.
                if (v < 0 || v >= n)
                    fail(where + " entry " + std::to_string(v) + " of " + std::to_string(n));
                break;
            }
            // Other kinds hold no value to check.
            default:
                break;
        }
    }

    // Borrowed from the caller and kept by reference.
    const QvFilterDefinition& f_;
    // May be null; run stops before any check that dereferences it.
    const QvDialogSpec* d_;
    std::vector<std::string> problems_;
    // Null wherever no member claims a field.
    std::vector<const QvBlockField*> members_;  // by 32-bit field
    std::map<int32_t, const QvItemSpec*> items_;
    std::map<int32_t, int32_t> entries_;  // popup item -> entry count
};

}  // namespace

// A fresh Checker is made per call, so no state carries over between filters.
std::vector<std::string> checkFilterTables(const QvFilterDefinition& filter) {
    return Checker(filter).run();
}

}  // namespace qv::test
