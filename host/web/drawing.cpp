#include "drawing.h"

#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "host/session/selection.h"
#include "host/svg/svg.h"

namespace qv::web {

namespace {

std::string exportWithKeys(const doc::Document& document) {
    svg::ExportOptions options;
    options.artKeys = true;
    auto text = svg::exportSvgText(document, options);
    if (!text) throw std::runtime_error(text.error().message);
    return std::move(text.value());
}

// Whether two records draw the same: everything but the selection.
bool drawsSame(const doc::Art& a, const doc::Art& b) {
    if (a.selected == b.selected) return a == b;
    doc::Art copy = a;
    copy.selected = b.selected;
    return copy == b;
}

std::string print(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace

nlohmann::json fullDrawing(const doc::Document& document) {
    return nlohmann::json{{"full", exportWithKeys(document)}};
}

nlohmann::json redraw(const doc::Document& shown, const doc::Document& now) {
    std::unordered_set<doc::ArtId> changed;
    for (doc::ArtId id : now.walk(now.root())) {
        const doc::Art* was = shown.find(id);
        if (!was || !drawsSame(*was, *now.find(id))) changed.insert(id);
    }
    bool deleted = false;
    for (doc::ArtId id : shown.walk(shown.root()))
        if (!now.find(id)) deleted = true;
    if (changed.empty() && !deleted) {
        if (shown.symbols == now.symbols && shown.width == now.width && shown.height == now.height)
            return nlohmann::json::object();
        return fullDrawing(now);
    }
    if (changed.count(now.root()) || shown.symbols != now.symbols) return fullDrawing(now);

    const std::string text = exportWithKeys(now);
    pugi::xml_document xml;
    if (!xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata))
        throw std::runtime_error("the exported drawing does not parse");
    std::unordered_map<doc::ArtId, pugi::xml_node> elements;
    struct Finder : pugi::xml_tree_walker {
        std::unordered_map<doc::ArtId, pugi::xml_node>* elements;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element)
                if (const auto key = node.attribute("data-qv-art"))
                    (*elements)[static_cast<doc::ArtId>(key.as_ullong())] = node;
            return true;
        }
    } finder;
    finder.elements = &elements;
    xml.traverse(finder);

    // The art whose elements are redrawn: each changed art's own element, or the nearest
    // element holding it (a compound path's members have none of their own). Deleted art
    // always changed its parent, which is redrawn with it.
    std::unordered_set<doc::ArtId> targets;
    for (doc::ArtId id : changed) {
        doc::ArtId at = id;
        while (at != doc::kNoArt && !elements.count(at)) at = now.find(at)->parent;
        // Art drawn without an element of its own up to the root (a layer written without a
        // wrapper): the whole drawing.
        if (at == doc::kNoArt) return fullDrawing(now);
        targets.insert(at);
    }
    nlohmann::json replace = nlohmann::json::array();
    for (doc::ArtId id : now.walk(now.root())) {
        if (!targets.count(id)) continue;
        bool covered = false;
        for (doc::ArtId p = now.find(id)->parent; p != doc::kNoArt; p = now.find(p)->parent)
            if (targets.count(p)) {
                covered = true;
                break;
            }
        if (!covered) replace.push_back({{"key", id}, {"svg", print(elements.at(id))}});
    }
    // The root's namespace declarations, for parsing the elements apart from it.
    std::string wrapper = "<svg";
    const pugi::xml_node root = xml.document_element();
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string name = a.name();
        if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) {
            pugi::xml_document one;
            one.append_child("x").append_attribute(a.name()).set_value(a.value());
            std::string attr = print(one.first_child());
            // <x name="value"/> -> name="value"
            wrapper.append(" ").append(attr.substr(3, attr.size() - 5));
        }
    }
    if (wrapper.find(" xmlns=") == std::string::npos)
        wrapper.append(" xmlns=\"http://www.w3.org/2000/svg\"");
    wrapper.append(">");
    return nlohmann::json{{"replace", std::move(replace)}, {"wrapper", std::move(wrapper)}};
}

nlohmann::json selectionState(const doc::Document& document) {
    nlohmann::json selectable = nlohmann::json::array();
    nlohmann::json selected = nlohmann::json::array();
    for (doc::ArtId id : host::selectablePaths(document, document.root())) {
        selectable.push_back(id);
        if (document.isSelected(id)) selected.push_back(id);
    }
    return nlohmann::json{{"selectable", std::move(selectable)}, {"selected", std::move(selected)}};
}

}  // namespace qv::web
