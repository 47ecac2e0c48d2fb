/*
 * Explains why an SVG id names no art. It walks every art of the document, parses any XML the art
 * keeps as it is as a fragment, and looks for the element carrying that id. If that element or one
 * of its element ancestors is a definition kind, the answer says it is not drawn by itself.
 * Otherwise the answer names the element and its outermost element ancestor as kept by the host.
 * The first art whose fragment holds the id decides, and no match gives an empty string.
 */
#include "kept_element.h"

#include <algorithm>
#include <iterator>

#include <pugixml.hpp>

namespace qv::host {

namespace {

// Drops any namespace prefix, so "svg:path" gives "path"; a name without a colon comes back
// unchanged.
std::string_view localName(std::string_view qualified) {
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Elements that are never drawn where they stand: their content is drawn, if at all, by
// whatever refers to it.
bool isDefinition(std::string_view local) {
    static constexpr std::string_view kinds[] = {"defs",   "clipPath",       "mask",
                                                 "symbol", "pattern",        "marker",
                                                 "filter", "linearGradient", "radialGradient"};
    return std::find(std::begin(kinds), std::end(kinds), local) != std::end(kinds);
}

}  // namespace

std::string keptElementWhy(const doc::Document& document, std::string_view name) {
    for (doc::ArtId id : document.walk(document.root())) {
        const doc::Art& art = *document.find(id);
        if (art.opaqueXml.empty()) continue;
        pugi::xml_document fragment;
        // A fragment that does not parse is skipped, so a later art can still answer.
        if (!fragment.load_buffer(art.opaqueXml.data(), art.opaqueXml.size(),
                                  pugi::parse_default | pugi::parse_fragment))
            continue;
        const pugi::xml_node found = fragment.find_node([&](pugi::xml_node n) {
            return n.type() == pugi::node_element && n.attribute("id").value() == name;
        });
        if (!found) continue;
        const std::string self(localName(found.name()));
        // Climbs from the element itself and returns at the nearest definition: a <path> in a <g>
        // in a <clipPath> gives "is a <path> inside <clipPath>".
        for (pugi::xml_node up = found; up && up.type() == pugi::node_element; up = up.parent()) {
            const std::string_view local = localName(up.name());
            if (!isDefinition(local)) continue;
            const std::string what =
                up == found ? "is a <" + self + ">"
                            : "is a <" + self + "> inside <" + std::string(local) + ">";
            return what + ", a definition that is not drawn by itself, so it is not selectable art";
        }
        // The outermost element that holds the found one; the climb stops below the fragment's
        // document node.
        const pugi::xml_node top = [&] {
            pugi::xml_node n = found;
            while (n.parent() && n.parent().type() == pugi::node_element) n = n.parent();
            return n;
        }();
        if (top == found)
            return "is a <" + self + ">, which the host keeps as it is: not selectable art";
        return "is a <" + self + "> inside <" + std::string(localName(top.name())) +
               ">, which the host keeps as it is: not selectable art";
    }
    return {};
}

}  // namespace qv::host
