// XML text written element by element, as pugixml prints a tree in its raw format (no
// indentation of its own): the exporter writes a drawing straight into it instead of building
// the tree first.
//
// Attribute values are escaped as pugixml escapes them (& < " and the control characters
// below 32 become references; a value ends at a NUL), and so is character data (& < > and the
// control characters other than tab, line feed and carriage return). An element closes as
// "/>" when nothing was written inside it. Parsed nodes (kept XML) are printed by pugixml.
//
// Some text is known only after what follows it: an attribute whose value comes later (path
// data formatted in batches). Such a place is a hole, filled before the text is written out.
//
// The text goes to its writer as it is complete (up to the first hole not yet filled), about a
// megabyte at a time; finish() writes the rest.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::svg::detail {

class Markup {
  public:
    using Hole = std::size_t;

    // The text goes to `out`, which must outlive the writing.
    explicit Markup(pugi::xml_writer& out) : out_(out) {}
    // Writes what is left, every hole filled.
    void finish();

    // "<name", the start of an element inside the open one; attributes follow.
    void open(std::string_view name);
    // An attribute of the element just opened (before anything is written inside it).
    void attribute(std::string_view name, std::string_view value);
    void attributes(const std::vector<std::pair<std::string, std::string>>& attrs) {
        for (const auto& [name, value] : attrs) attribute(name, value);
    }
    // An attribute whose value is filled in later.
    Hole attributeHole(std::string_view name);
    // Character data inside the open element.
    void text(std::string_view data);
    // A parsed node inside the open element (or at the top level), printed by pugixml.
    void node(const pugi::xml_node& node);
    // Whether anything was written inside the innermost open element.
    bool holdsContent() const { return !open_.empty() && open_.back().content; }
    // Ends the innermost open element.
    void close();

    // Fills a hole with the value (escaped here; taken as it is when it needs no escape).
    void fillAttribute(Hole hole, std::string value);

  private:
    struct Element {
        std::string name;
        bool content = false;
    };
    // Ends the start tag of the innermost open element before its first content.
    void enterContent();
    std::string& current() { return pieces_.back(); }
    // Writes the pieces before `end` (their holes filled), from the first one not written
    // yet, and gives their memory back.
    void writePieces(std::size_t end);

    // A place in the text whose value comes later.
    struct Slot {
        std::size_t piece, offset;
        std::string value;
        bool filled = false;
    };
    std::vector<std::string> pieces_{std::string()};  // the text, about a megabyte a piece
    std::vector<Slot> holes_;                         // in the order of the text
    std::size_t written_ = 0;                         // pieces gone to the writer
    std::size_t writtenHoles_ = 0;                    // holes gone to the writer
    std::size_t firstOpen_ = 0;                       // the first hole not filled yet
    std::size_t filledBytes_ = 0;                     // in holes filled since the last piece
    std::vector<Element> open_;
    pugi::xml_writer& out_;
};

}  // namespace qv::svg::detail
