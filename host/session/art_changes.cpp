#include "art_changes.h"

#include <unordered_map>

namespace qv::host {

ArtChanges compareArt(const doc::Document& before, const doc::Document& after) {
    ArtChanges changes;
    for (doc::ArtId id : after.walk(after.root())) {
        const doc::Art* was = before.find(id);
        if (!was)
            changes.created.push_back(id);
        else if (!(*was == *after.find(id)))
            changes.changed.push_back(id);
    }
    for (doc::ArtId id : before.walk(before.root()))
        if (!after.find(id)) changes.deleted.push_back(id);
    return changes;
}

ArtChanges changesOfLastStep(doc::Document& document) {
    ArtChanges changes;
    std::unordered_map<doc::ArtId, const doc::Art*> before;
    for (const auto& [id, art] : document.touchedByLastStep()) before.emplace(id, art);
    if (before.empty()) return changes;
    bool anyDeleted = false;
    for (const auto& [id, art] : before)
        if (art && !document.alive(id)) anyDeleted = true;
    for (doc::ArtId id : document.walk(document.root())) {
        const auto it = before.find(id);
        if (it == before.end()) continue;  // untouched: the same record
        if (!it->second)
            changes.created.push_back(id);
        else if (!(*it->second == *document.find(id)))
            changes.changed.push_back(id);
    }
    if (anyDeleted && document.undo()) {
        // The deleted art in the order of the tree before the step (the records `before`
        // points to change hands while the step is undone: only its ids are used here).
        const std::vector<doc::ArtId> order = document.walk(document.root());
        document.redo();
        for (doc::ArtId id : order)
            if (before.count(id) && !document.alive(id)) changes.deleted.push_back(id);
    }
    return changes;
}

}  // namespace qv::host
