// The document as the page draws it: the host's SVG export with each art's id on its
// element (data-qv-art), and the redraws that bring the page from one state of the document
// to another by naming only what changed.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "document/document.h"

namespace qv::web {

// The whole drawing: {"full": SVG text}.
nlohmann::json fullDrawing(const doc::Document& document);

// What the page shows: the document it last drew and that drawing's elements, by art key.
// It answers each later state of the document with the changes the page applies to the
// elements it has, so that a preview that moves the anchors of many paths sends their path
// data alone:
//   {}                    nothing drawn changed (a change of selection is none);
//   {"full": SVG text}    the root's own attributes changed (its size, its view box);
//   otherwise, each list present only when not empty:
//   {"attributes": [{"key": id, "set": {name: value...}, "remove": [name...]}...],
//    "deleted":    [id...],                    elements taken out
//    "inserted":   [{"parent": id, "at": n, "svg": element}...],
//    "replaced":   [{"key": id, "svg": element}...],
//    "wrapper":    "<svg ...>"}               the root's namespaces, to parse the elements
// An inserted element goes in as element child `at` of its parent (0: the root element),
// counted in the new drawing, after every deletion; the inserts come in document order. An
// element whose children changed in another way than art added or taken out (their order, a
// text, an element without a key) is replaced whole.
class ShownDrawing {
  public:
    ShownDrawing();
    ~ShownDrawing();
    ShownDrawing(ShownDrawing&&) noexcept;
    ShownDrawing& operator=(ShownDrawing&&) noexcept;

    // The page loads the whole drawing of `now`: {"full": SVG text}.
    nlohmann::json load(const doc::Document& now);
    // The changes from the drawing the page shows to `now` (see above); the page shows
    // `now` from then on. Before any load, the whole drawing.
    nlohmann::json redrawTo(const doc::Document& now);

  private:
    struct Drawn;
    std::unique_ptr<Drawn> drawn_;
};

// The same for a page that shows `shown`: what brings it to `now`.
nlohmann::json redraw(const doc::Document& shown, const doc::Document& now);

// The art a user may select (paths and compound paths on unlocked, visible layers) and the
// selected art among it, by id.
nlohmann::json selectionState(const doc::Document& document);

}  // namespace qv::web
