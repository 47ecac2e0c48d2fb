// The resources a plug-in carries (compiled from its resource script and embedded in the
// library), as the host reads them: string table, dialog templates, property list,
// version block. Standard library only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::host {

// One control of a dialog template. Position and size in dialog units.
struct TemplateItem {
    int id = 0;
    std::string windowClass;  // "BUTTON", "STATIC", ... (the template's control class)
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    std::uint32_t style = 0;
    bool defaultButton = false;  // a default push button
    bool frame = false;          // a black frame without text
};

struct DialogTemplate {
    std::string title;
    int width = 0, height = 0;  // dialog units
    int x = 0, y = 0;           // position in dialog units
    std::uint32_t style = 0;    // window and dialog style bits
    int fontSize = 0;
    std::string fontName;
    std::vector<TemplateItem> items;
};

// A property of the "PIPL" property list.
struct PiplProperty {
    std::uint32_t vendor = 0, key = 0;  // four-character codes, first character high
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;  // the data bytes (length as declared)
};

struct PluginResources {
    std::map<int, std::string> strings;                      // string resource ID -> UTF-8 text
    std::map<int, DialogTemplate> dialogs;                   // dialog template ID -> template
    std::map<int, std::vector<std::uint8_t>> pipl;           // "PIPL" ID -> raw bytes
    std::map<std::string, std::string> version;              // version block: key -> value
    std::map<std::string, std::vector<std::uint8_t>> other;  // "TYPE/ID" -> raw bytes

    // Entry `index` of string list `list` (string resource list + index).
    std::optional<std::string> listEntry(int list, int index) const {
        auto it = strings.find(list + index);
        if (it == strings.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace qv::host
