/*
 * Turns document states into what the page needs in order to redraw: the SVG export with art keys,
 * or element-level changes against the drawing last sent. ShownDrawing keeps the last document and
 * its parsed SVG. redrawTo first checks whether anything but the selection changed, then exports
 * and parses the new state and hands both roots to a Differ. The Differ walks keyed children level
 * by level: children pairs the kept ones through matched, and element compares each pair and
 * recurses. Every level appends to the same four lists, which redrawTo copies into its answer.
 */
#include "drawing.h"

#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/session/selection.h"
#include "host/svg/svg.h"

namespace qv::web {

namespace {

constexpr const char* kKey = "data-qv-art";

// Throws std::runtime_error with the export's message, before load or redrawTo have touched
// drawn_.
std::string exportWithKeys(const doc::Document& document) {
    svg::ExportOptions options;
    options.artKeys = true;
    auto text = svg::exportSvgText(document, options);
    if (!text) throw std::runtime_error(text.error().message);
    return std::move(text.value());
}

// Whether two records draw the same: everything but the selection.
bool drawsSame(const doc::Art& a, const doc::Art& b) {
    // Only the selected flag is made equal, on a copy, so records that differ in nothing else
    // compare equal.
    if (a.selected == b.selected) return a == b;
    doc::Art copy = a;
    copy.selected = b.selected;
    return copy == b;
}

// Whether anything drawn differs between two states of a document.
bool drawsSame(const doc::Document& shown, const doc::Document& now) {
    if (shown.symbols != now.symbols || shown.width != now.width || shown.height != now.height)
        return false;
    // Every art reachable in now must exist in shown and draw the same; the count then catches art
    // that only shown has, for example five records shown and four now, all alike, gives 4 ≠ 5 and
    // false.
    std::size_t count = 0;
    for (doc::ArtId id : now.walk(now.root())) {
        const doc::Art* was = shown.find(id);
        if (!was || !drawsSame(*was, *now.find(id))) return false;
        ++count;
    }
    return count == shown.walk(shown.root()).size();
}

std::string print(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

doc::ArtId keyOf(const pugi::xml_node& node) {
    // Non-element nodes and elements without the attribute give kNoArt, which every caller treats
    // as unkeyed.
    if (node.type() != pugi::node_element) return doc::kNoArt;
    const pugi::xml_attribute key = node.attribute(kKey);
    return key ? static_cast<doc::ArtId>(key.as_ullong()) : doc::kNoArt;
}

bool sameAttributes(const pugi::xml_node& a, const pugi::xml_node& b) {
    // Attributes are compared pairwise in order, so the same set in another order counts as
    // different; element later drops such a change because it sets and removes nothing.
    pugi::xml_attribute x = a.first_attribute(), y = b.first_attribute();
    for (; x && y; x = x.next_attribute(), y = y.next_attribute())
        if (std::strcmp(x.name(), y.name()) != 0 || std::strcmp(x.value(), y.value()) != 0)
            return false;
    return !x && !y;
}

// Whether two nodes and everything in them are the same.
bool sameTree(const pugi::xml_node& a, const pugi::xml_node& b) {
    if (a.type() != b.type() || std::strcmp(a.name(), b.name()) != 0 ||
        std::strcmp(a.value(), b.value()) != 0 || !sameAttributes(a, b))
        return false;
    pugi::xml_node x = a.first_child(), y = b.first_child();
    for (; x && y; x = x.next_sibling(), y = y.next_sibling())
        if (!sameTree(x, y)) return false;
    return !x && !y;
}

// White space between the elements of a group draws nothing: the page may keep or drop it.
bool blank(const pugi::xml_node& node) {
    if (node.type() != pugi::node_pcdata) return false;
    for (const char* c = node.value(); *c; ++c)
        if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r') return false;
    return true;
}

// The root's namespace declarations, for parsing elements apart from it.
std::string wrapperOf(const pugi::xml_node& root) {
    std::string wrapper = "<svg";
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string name = a.name();
        if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) {
            // Each declaration is printed through a scratch document so that pugixml writes its
            // value escaped.
            pugi::xml_document one;
            one.append_child("x").append_attribute(a.name()).set_value(a.value());
            // Printed raw it reads <x a="b"/>, and substr(3, size − 5) drops the three characters
            // before and the two after, leaving a="b".
            std::string attr = print(one.first_child());
            // <x name="value"/> -> name="value"
            wrapper.append(" ").append(attr.substr(3, attr.size() - 5));
        }
    }
    if (wrapper.find(" xmlns=") == std::string::npos)
        wrapper.append(" xmlns=\"http://www.w3.org/2000/svg\"");
    wrapper.append(">");
    return wrapper;
}

// Compares the drawing the page shows with the new one, element by element from the root.
class Differ {
  public:
    // False when the root's own attributes changed: the page then loads the whole drawing.
    bool compare(const pugi::xml_node& was, const pugi::xml_node& now) {
        // The root has no key, so its children are compared with kNoArt as their parent, the value
        // inserted entries carry for the root.
        if (std::strcmp(was.name(), now.name()) != 0 || !sameAttributes(was, now)) return false;
        return children(doc::kNoArt, was, now);
    }

    nlohmann::json attributes = nlohmann::json::array();
    nlohmann::json deleted = nlohmann::json::array();
    nlohmann::json inserted = nlohmann::json::array();
    nlohmann::json replaced = nlohmann::json::array();

  private:
    // Compares a keyed element kept in both drawings.
    void element(doc::ArtId key, const pugi::xml_node& was, const pugi::xml_node& now) {
        // A changed tag, or children changed in a way the lists cannot express, replaces the
        // element whole under the key the page knows, which is the old key when the pair was
        // renamed.
        if (std::strcmp(was.name(), now.name()) != 0 || !children(keyOf(now), was, now)) {
            replaced.push_back({{"key", key}, {"svg", print(now)}});
            return;
        }
        if (sameAttributes(was, now)) return;
        nlohmann::json set = nlohmann::json::object();
        nlohmann::json remove = nlohmann::json::array();
        // Attributes that are new or have another value go to set, and missing ones go to remove;
        // a renamed element's new key attribute lands in set this way.
        for (pugi::xml_attribute a : now.attributes()) {
            const pugi::xml_attribute old = was.attribute(a.name());
            if (!old || std::strcmp(old.value(), a.value()) != 0) set[a.name()] = a.value();
        }
        for (pugi::xml_attribute a : was.attributes())
            if (!now.attribute(a.name())) remove.push_back(a.name());
        nlohmann::json change{{"key", key}};
        if (!set.empty()) change["set"] = std::move(set);
        if (!remove.empty()) change["remove"] = std::move(remove);
        // Only the order of the attributes changed: nothing drawn differs.
        if (change.size() > 1) attributes.push_back(std::move(change));
    }

    // Compares the children of an element kept in both drawings; false when they changed in
    // another way than keyed elements added, taken out or made anew.
    bool children(doc::ArtId parent, const pugi::xml_node& was, const pugi::xml_node& now) {
        std::unordered_set<doc::ArtId> wasKeys, nowKeys;
        for (pugi::xml_node c = was.first_child(); c; c = c.next_sibling())
            if (const doc::ArtId k = keyOf(c)) wasKeys.insert(k);
        for (pugi::xml_node c = now.first_child(); c; c = c.next_sibling())
            if (const doc::ArtId k = keyOf(c)) nowKeys.insert(k);
        // A preview takes the art of the preview before it away and makes its own: the n-th
        // element taken out and the n-th put in, of one kind, are taken for one element whose
        // key changed, so that only what differs between them is sent.
        Renamed renamed;
        std::vector<pugi::xml_node> gone, come;
        for (pugi::xml_node c = was.first_child(); c; c = c.next_sibling())
            if (const doc::ArtId k = keyOf(c); k != doc::kNoArt && !nowKeys.count(k))
                gone.push_back(c);
        for (pugi::xml_node c = now.first_child(); c; c = c.next_sibling())
            if (const doc::ArtId k = keyOf(c); k != doc::kNoArt && !wasKeys.count(k))
                come.push_back(c);
        // Pairs the n-th vanished and n-th new keyed child while their tag names agree, stopping
        // at the first mismatch: gone 3, 4 (path, path) and come 7, 8 (path, g) give only 7 -> 3.
        for (std::size_t i = 0; i < gone.size() && i < come.size(); ++i) {
            if (std::strcmp(gone[i].name(), come[i].name()) != 0) break;
            renamed[keyOf(come[i])] = keyOf(gone[i]);
        }
        // Every false return of matched comes before it adds to any list, so a failed try with the
        // pairing leaves nothing behind and the plain try starts clean.
        if (matched(parent, was, now, wasKeys, nowKeys, renamed)) return true;
        return !renamed.empty() && matched(parent, was, now, wasKeys, nowKeys, {});
    }

    // New key -> the key the page has for the same element.
    using Renamed = std::unordered_map<doc::ArtId, doc::ArtId>;

    bool matched(doc::ArtId parent, const pugi::xml_node& was, const pugi::xml_node& now,
                 const std::unordered_set<doc::ArtId>& wasKeys,
                 const std::unordered_set<doc::ArtId>& nowKeys, const Renamed& renamed) {
        const auto shownAs = [&](doc::ArtId k) {
            const auto it = renamed.find(k);
            return it == renamed.end() ? k : it->second;
        };
        std::unordered_set<doc::ArtId> staying;  // the page's keys of the elements that stay
        // staying holds page keys: a new key counts when its page key, after renaming, is among
        // the old children.
        for (doc::ArtId k : nowKeys)
            if (wasKeys.count(shownAs(k))) staying.insert(shownAs(k));
        // What stays, in order, must be the same on both sides.
        const auto nextKept = [&](pugi::xml_node c, bool old) {
            for (; c; c = c.next_sibling()) {
                if (blank(c)) continue;
                const doc::ArtId k = keyOf(c);
                // Skips white space and keyed children being deleted or inserted; unkeyed nodes
                // are always kept, so any unkeyed change fails the walk.
                if (k == doc::kNoArt || staying.count(old ? k : shownAs(k))) return c;
            }
            return c;
        };
        std::vector<std::pair<pugi::xml_node, pugi::xml_node>> kept;
        pugi::xml_node x = nextKept(was.first_child(), true);
        pugi::xml_node y = nextKept(now.first_child(), false);
        for (; x && y;
             x = nextKept(x.next_sibling(), true), y = nextKept(y.next_sibling(), false)) {
            const doc::ArtId kx = keyOf(x), ky = keyOf(y);
            // Kept nodes must agree one to one: a keyed node paired with an unkeyed one, or kept
            // keys in another order, fail the parent.
            if (kx != shownAs(ky) || (kx == doc::kNoArt) != (ky == doc::kNoArt)) return false;
            if (kx == doc::kNoArt) {
                if (!sameTree(x, y)) return false;
            } else {
                kept.emplace_back(x, y);
            }
        }
        // Nodes left over on one side mean a different number of kept children.
        if (x || y) return false;

        for (pugi::xml_node c = was.first_child(); c; c = c.next_sibling())
            if (const doc::ArtId k = keyOf(c); k != doc::kNoArt && !staying.count(k))
                deleted.push_back(k);
        int index = 0;
        // at counts every element child of the new parent, keyed or not, kept or inserted, so it
        // is a position in the new drawing; text nodes are not counted.
        for (pugi::xml_node c = now.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (const doc::ArtId k = keyOf(c); k != doc::kNoArt && !staying.count(shownAs(k)))
                inserted.push_back({{"parent", parent}, {"at", index}, {"svg", print(c)}});
            ++index;
        }
        // Kept pairs are compared, under the page's key a, only after this level's deletions and
        // insertions are listed.
        for (const auto& [a, b] : kept) element(keyOf(a), a, b);
        return true;
    }
};

}  // namespace

struct ShownDrawing::Drawn {
    doc::Document document;
    pugi::xml_document xml;

    void read(const std::string& text) {
        xml.reset();
        // parse_ws_pcdata keeps white-space-only text as nodes: matched's walk skips them, while
        // sameTree still compares them.
        if (!xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata))
            throw std::runtime_error("the exported drawing does not parse");
    }
};

ShownDrawing::ShownDrawing() = default;
ShownDrawing::~ShownDrawing() = default;
ShownDrawing::ShownDrawing(ShownDrawing&&) noexcept = default;
ShownDrawing& ShownDrawing::operator=(ShownDrawing&&) noexcept = default;

nlohmann::json ShownDrawing::load(const doc::Document& now) {
    auto drawn = std::make_unique<Drawn>();
    std::string text = exportWithKeys(now);
    drawn->read(text);
    drawn->document = now;
    drawn_ = std::move(drawn);
    return nlohmann::json{{"full", std::move(text)}};
}

nlohmann::json ShownDrawing::redrawTo(const doc::Document& now) {
    if (!drawn_) return load(now);
    // Only the selection changed, or nothing: the stored document takes the new selection, and the
    // stored SVG stays because it draws the same.
    if (drawsSame(drawn_->document, now)) {
        drawn_->document = now;  // the selection the page shows
        return nlohmann::json::object();
    }
    auto next = std::make_unique<Drawn>();
    std::string text = exportWithKeys(now);
    next->read(text);
    next->document = now;

    Differ differ;
    const pugi::xml_node root = next->xml.document_element();
    // With a changed root the new drawing is sent whole, and it becomes the page's state as well.
    if (!differ.compare(drawn_->xml.document_element(), root)) {
        drawn_ = std::move(next);
        return nlohmann::json{{"full", std::move(text)}};
    }
    nlohmann::json changes = nlohmann::json::object();
    if (!differ.replaced.empty() || !differ.inserted.empty()) changes["wrapper"] = wrapperOf(root);
    if (!differ.attributes.empty()) changes["attributes"] = std::move(differ.attributes);
    if (!differ.deleted.empty()) changes["deleted"] = std::move(differ.deleted);
    if (!differ.inserted.empty()) changes["inserted"] = std::move(differ.inserted);
    if (!differ.replaced.empty()) changes["replaced"] = std::move(differ.replaced);
    drawn_ = std::move(next);
    return changes;
}

nlohmann::json fullDrawing(const doc::Document& document) {
    return nlohmann::json{{"full", exportWithKeys(document)}};
}

nlohmann::json redraw(const doc::Document& shown, const doc::Document& now) {
    // A throwaway ShownDrawing: shown is exported and parsed, and its full answer is discarded,
    // before the diff to now.
    ShownDrawing page;
    page.load(shown);
    return page.redrawTo(now);
}

nlohmann::json selectionState(const doc::Document& document) {
    nlohmann::json selectable = nlohmann::json::array();
    nlohmann::json selected = nlohmann::json::array();
    // Both lists follow the order selectablePaths gives; selected holds the selectable ids whose
    // art is selected.
    for (doc::ArtId id : host::selectablePaths(document, document.root())) {
        selectable.push_back(id);
        if (document.isSelected(id)) selected.push_back(id);
    }
    return nlohmann::json{{"selectable", std::move(selectable)}, {"selected", std::move(selected)}};
}

}  // namespace qv::web
