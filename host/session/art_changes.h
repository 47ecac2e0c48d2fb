// What a filter run changed in a document, art by art.
#pragma once

#include <vector>

#include "document/document.h"

namespace qv::host {

struct ArtChanges {
    std::vector<doc::ArtId> changed;  // art whose record differs: geometry, style, members...
    std::vector<doc::ArtId> created;  // art that is new
    std::vector<doc::ArtId> deleted;  // art that is gone
    bool empty() const { return changed.empty() && created.empty() && deleted.empty(); }
    friend bool operator==(const ArtChanges&, const ArtChanges&) = default;
};

// The live art of `after` that differs from that of `before`, which must be a copy of the
// same document (copies keep the art's ids). Changed and created art in the order of
// `after`'s tree, deleted art in the order of `before`'s.
ArtChanges compareArt(const doc::Document& before, const doc::Document& after);

// The same for the document's last undoable step, from what the step recorded (no copy of the
// document): what compareArt gives for a copy taken before the step and the document after
// it. Deleted art is ordered by stepping back over the step and forward again.
ArtChanges changesOfLastStep(doc::Document& document);

}  // namespace qv::host
