#include "selection.h"

#include <algorithm>
#include <iterator>

#include <pugixml.hpp>

namespace qv::host {

namespace {

bool isPathArt(const doc::Art& art) {
    return art.type == doc::ArtType::Path || art.type == doc::ArtType::CompoundPath;
}

doc::ArtId findBySvgId(const doc::Document& document, std::string_view name) {
    for (doc::ArtId id : document.walk(document.root()))
        if (document.find(id)->svgId == name) return id;
    return doc::kNoArt;
}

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

// Why an id that is not art of the document still names an element of the file: the art
// the host keeps as it is (definitions, text, images...) holds it. Empty when no such
// element exists. Only called for a refusal, so the kept XML is parsed here.
std::string whyNotArt(const doc::Document& document, std::string_view name) {
    for (doc::ArtId id : document.walk(document.root())) {
        const doc::Art& art = *document.find(id);
        if (art.opaqueXml.empty()) continue;
        pugi::xml_document fragment;
        if (!fragment.load_buffer(art.opaqueXml.data(), art.opaqueXml.size(),
                                  pugi::parse_default | pugi::parse_fragment))
            continue;
        const pugi::xml_node found = fragment.find_node([&](pugi::xml_node n) {
            return n.type() == pugi::node_element && n.attribute("id").value() == name;
        });
        if (!found) continue;
        const std::string self(localName(found.name()));
        for (pugi::xml_node up = found; up && up.type() == pugi::node_element; up = up.parent()) {
            const std::string_view local = localName(up.name());
            if (!isDefinition(local)) continue;
            const std::string what =
                up == found ? "is a <" + self + ">"
                            : "is a <" + self + "> inside <" + std::string(local) + ">";
            return what + ", a definition that is not drawn by itself, so it is not selectable art";
        }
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

}  // namespace

std::vector<doc::ArtId> selectablePaths(const doc::Document& document, doc::ArtId from) {
    std::vector<doc::ArtId> found;
    for (doc::ArtId id : document.walk(from)) {
        const doc::Art* art = document.find(id);
        if (!art || !isPathArt(*art) || !document.editable(id) || !document.shown(id)) continue;
        const doc::Art* parent = document.find(art->parent);
        if (parent &&
            (parent->type == doc::ArtType::CompoundPath || parent->type == doc::ArtType::Envelope))
            continue;
        found.push_back(id);
    }
    return found;
}

std::vector<doc::ArtId> chooseArt(const doc::Document& document,
                                  const std::optional<std::vector<std::string>>& ids,
                                  std::string_view documentName) {
    if (!ids) return selectablePaths(document, document.root());
    const std::string where(documentName);
    std::vector<doc::ArtId> chosen;
    for (const std::string& name : *ids) {
        const doc::ArtId target = findBySvgId(document, name);
        if (target == doc::kNoArt) {
            const std::string why = whyNotArt(document, name);
            if (!why.empty()) throw SelectionError(where + ": '" + name + "' " + why);
            throw SelectionError(where + " has no element with id '" + name + "'");
        }
        if (!document.editable(target))
            throw SelectionError(where + ": '" + name + "' is on a locked or hidden layer");
        if (!document.shown(target))
            throw SelectionError(where + ": '" + name +
                                 "' is hidden (display or visibility), and hidden art is not "
                                 "selectable");
        const doc::Art& art = *document.find(target);
        if (isPathArt(art)) {
            chosen.push_back(target);
        } else if (art.type == doc::ArtType::Group || art.type == doc::ArtType::Layer) {
            const auto inside = selectablePaths(document, target);
            if (inside.empty()) throw SelectionError(where + ": '" + name + "' holds no path");
            chosen.insert(chosen.end(), inside.begin(), inside.end());
        } else {
            throw SelectionError(where + ": '" + name + "' is not a path, a group or a layer");
        }
    }
    return chosen;
}

void selectOnly(doc::Document& document, std::span<const doc::ArtId> chosen) {
    for (doc::ArtId id : document.walk(document.root()))
        if (document.find(id)->selected) document.modify(id).selected = false;
    for (doc::ArtId id : chosen) document.modify(id).selected = true;
}

}  // namespace qv::host
