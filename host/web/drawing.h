// The document as the page draws it: the host's SVG export with each art's id on its
// element (data-qv-art), and the redraws that bring the page from one state of the document
// to another by replacing only the changed art's elements.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/document.h"

namespace qv::web {

// The whole drawing: {"full": SVG text}.
nlohmann::json fullDrawing(const doc::Document& document);

// What brings a page showing `shown` to `now` (a copy of the same document, or `shown`
// itself changed): {} when nothing drawn changed; {"replace": [{"key": id, "svg": element},
// ...], "wrapper": "<svg ...>"} when the elements of the topmost changed art are enough (the
// wrapper's namespace declarations let the page parse each element); the full drawing when
// the root, a layer without an element of its own, or the symbols changed.
// A change of selection alone is no change of the drawing.
nlohmann::json redraw(const doc::Document& shown, const doc::Document& now);

// The art a user may select (paths and compound paths on unlocked, visible layers) and the
// selected art among it, by id.
nlohmann::json selectionState(const doc::Document& document);

}  // namespace qv::web
