/*
 * Builds the text of `describe --json` from a dialog snapshot and the recorded read-back order. It
 * uses nlohmann's ordered_json, so keys come out in the order they are set here rather than
 * sorted. itemJson turns one item into an object and adds limits, defaults and popup entries only
 * where the snapshot has them; describeJson wraps the items with the plug-in, dialog, page and
 * read-back lists and dumps the whole with two-space indents.
 */
#include "describe_json.h"

#include <nlohmann/json.hpp>

#include "host/dialogs/model.h"

namespace qv::cli {

namespace {

using Json = nlohmann::ordered_json;

Json ids(const std::vector<int>& list) {
    Json out = Json::array();
    for (int id : list) out.push_back(id);
    return out;
}

Json itemJson(const adm::ItemSnapshot& item) {
    Json out;
    out["id"] = item.id;
    out["kind"] = item.kind;
    out["text"] = item.text;
    out["label"] = item.label;
    // An item with no page number gets an explicit null rather than a missing key.
    out["page"] = item.page ? Json(*item.page) : Json(nullptr);
    out["bounds"] = {item.bounds.left, item.bounds.top, item.bounds.right, item.bounds.bottom};
    out["visible"] = item.visible;
    out["enabled"] = item.enabled;
    // Number limits are written only for items with a value, and each limit only when the snapshot
    // has it; "default" is the current value.
    if (item.value) {
        if (item.min) out["min"] = *item.min;
        if (item.max) out["max"] = *item.max;
        if (item.precision) out["precision"] = *item.precision;
        out["default"] = *item.value;
    }
    // A check box's default is a boolean; if an item had both a value and a checked state, the
    // checked state would overwrite the number.
    if (item.checked) out["default"] = *item.checked;
    if (item.kind == "popup") {
        Json entries = Json::array();
        int selected = -1;
        for (std::size_t i = 0; i < item.entries.size(); ++i) {
            const adm::EntrySnapshot& e = item.entries[i];
            entries.push_back({{"index", i},
                               {"id", e.id},
                               {"text", std::string(adm::trimBlanks(e.text))},
                               {"selected", e.selected}});
            // The default is the first selected entry: with entries 0 to 3 and entries 2 and 3
            // selected, it is 2; with none selected it is null.
            if (e.selected && selected < 0) selected = static_cast<int>(i);
        }
        out["entries"] = std::move(entries);
        out["default"] = selected >= 0 ? Json(selected) : Json(nullptr);
        // The presets flag is added only for a non-empty popup whose first entry passes
        // isPresetsFirstEntry; otherwise the key is absent.
        if (!item.entries.empty() && adm::isPresetsFirstEntry(item.entries.front().text))
            out["presets"] = true;
    }
    return out;
}

}  // namespace

std::string describeJson(const DescribedFilter& filter, const adm::DialogSnapshot& snapshot,
                         const std::vector<int>& readBack) {
    Json out;
    out["format"] = "qvhost-dialog";
    out["version"] = 1;
    out["plugin"] = {{"deliverable", filter.deliverable},
                     {"title", filter.title},
                     {"category", filter.category}};
    out["dialog"] = {{"title", snapshot.title},
                     {"width", snapshot.width},
                     {"height", snapshot.height},
                     {"openPage", snapshot.openPage ? Json(*snapshot.openPage) : Json(nullptr)}};
    Json pages = Json::array();
    for (const adm::PageSnapshot& page : snapshot.pages)
        pages.push_back({{"number", page.number},
                         {"button", page.buttonId},
                         {"label", page.label},
                         {"items", ids(page.items)}});
    out["pages"] = std::move(pages);
    out["everyPage"] = ids(snapshot.commonItems);
    out["readBack"] = ids(readBack);
    Json items = Json::array();
    for (const adm::ItemSnapshot& item : snapshot.items) items.push_back(itemJson(item));
    out["items"] = std::move(items);
    return out.dump(2) + "\n";
}

}  // namespace qv::cli
