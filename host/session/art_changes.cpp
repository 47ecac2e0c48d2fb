#include "art_changes.h"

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

}  // namespace qv::host
