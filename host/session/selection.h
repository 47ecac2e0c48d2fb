// The art a filter runs on: by default every path and compound path a user could change,
// or the art named by SVG ids.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace qv::host {

// An id that cannot be selected; the message names the document, the id and why.
class SelectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Paths and compound paths at or below `from` that a filter may change: on unlocked,
// visible layers, not members of a compound path or the inside of an envelope.
std::vector<doc::ArtId> selectablePaths(const doc::Document& document, doc::ArtId from);

// The art a filter runs on. Without `ids`: every selectable path of the document. With ids:
// the art each one names (the first art with that SVG id), a path or compound path itself,
// a group or a layer the selectable paths inside it. Throws SelectionError for an id that
// names nothing, art on a locked or hidden layer, a group or layer without such a path,
// or art of another kind (text, images...). `documentName` names the document in messages
// ("'in.svg'").
// `whyNotArt`, when given, tells why an id that names no art still names an element of
// the file (see keptElementWhy), for the message.
using WhyNotArt = std::function<std::string(const doc::Document&, std::string_view id)>;
std::vector<doc::ArtId> chooseArt(const doc::Document& document,
                                  const std::optional<std::vector<std::string>>& ids,
                                  std::string_view documentName, const WhyNotArt& whyNotArt = {});

// Makes `chosen` the document's selection: everything else is deselected.
void selectOnly(doc::Document& document, std::span<const doc::ArtId> chosen);

}  // namespace qv::host
