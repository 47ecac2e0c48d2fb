// `qvhost describe FILTER --json`: a dialog's description in a form other programs read
// (the Inkscape extensions' generator, integrations/inkscape/generate.py).
#pragma once

#include <string>
#include <vector>

#include "host/dialogs/describe.h"

namespace qv::cli {

// What the description is of: the plug-in, its filter and the menu it is under.
struct DescribedFilter {
    std::string deliverable;  // "QV27_Angulon"
    std::string title;        // the filter's menu title
    std::string category;     // the menu it is under
};

// The description as JSON text (two-space indents, a final newline):
//   {"format": "qvhost-dialog", "version": 1,
//    "plugin": {"deliverable", "title", "category"},
//    "dialog": {"title", "width", "height", "openPage"},
//    "pages": [{"number", "button", "label", "items": [id...]}],
//    "everyPage": [id...],
//    "readBack": [id...],   // the order the dialog reads its items back after a change
//    "items": [{"id", "kind", "text", "label", "page", "bounds" ([left, top, right, bottom]),
//               "visible", "enabled",
//               number fields: "min", "max", "precision", "default";
//               check boxes: "default" (true/false);
//               popups: "entries": [{"index", "id", "text", "selected"}], "default" (index),
//                       "presets": true for the presets popup}]}
// Limits a field does not have are left out; "page" is null for items on every page.
std::string describeJson(const DescribedFilter& filter, const adm::DialogSnapshot& snapshot,
                         const std::vector<int>& readBack);

}  // namespace qv::cli
