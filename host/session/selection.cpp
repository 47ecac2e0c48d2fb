/*
 * Picks the art a filter runs on and makes it the document's selection. chooseArt either takes
 * every selectable path under the root or resolves each requested SVG id, expanding groups and
 * layers through selectablePaths. selectOnly then clears the old selection and sets the chosen
 * ids.
 */
#include "selection.h"

namespace qv::host {

namespace {

bool isPathArt(const doc::Art& art) {
    return art.type == doc::ArtType::Path || art.type == doc::ArtType::CompoundPath;
}

// Returns the first art in walk order whose SVG id matches, or kNoArt when none does; it scans the
// whole tree on every lookup.
doc::ArtId findBySvgId(const doc::Document& document, std::string_view name) {
    for (doc::ArtId id : document.walk(document.root()))
        if (document.find(id)->svgId == name) return id;
    return doc::kNoArt;
}

}  // namespace

std::vector<doc::ArtId> selectablePaths(const doc::Document& document, doc::ArtId from) {
    std::vector<doc::ArtId> found;
    for (doc::ArtId id : document.walk(from)) {
        const doc::Art* art = document.find(id);
        if (!art || !isPathArt(*art) || !document.editable(id) || !document.shown(id)) continue;
        const doc::Art* parent = document.find(art->parent);
        // Members of a compound path and the insides of an envelope are skipped, while the
        // compound path itself is still collected as one unit.
        if (parent &&
            (parent->type == doc::ArtType::CompoundPath || parent->type == doc::ArtType::Envelope))
            continue;
        found.push_back(id);
    }
    return found;
}

std::vector<doc::ArtId> chooseArt(const doc::Document& document,
                                  const std::optional<std::vector<std::string>>& ids,
                                  std::string_view documentName, const WhyNotArt& whyNotArt) {
    // An id list that is present but empty yields no art and no error, unlike an absent list.
    if (!ids) return selectablePaths(document, document.root());
    const std::string where(documentName);
    std::vector<doc::ArtId> chosen;
    for (const std::string& name : *ids) {
        const doc::ArtId target = findBySvgId(document, name);
        if (target == doc::kNoArt) {
            // The caller's explanation wins when it is non-empty; otherwise the plain no-such-id
            // message is used.
            const std::string why = whyNotArt ? whyNotArt(document, name) : std::string();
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
            // Results are not deduplicated: naming both a group and a path inside it adds that
            // path twice.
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
