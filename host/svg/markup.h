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
// data formatted in batches) or the rest of a start tag (the root element's attributes). Such
// a place is a hole, filled before the text is written out.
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

    // "<name", the start of an element inside the open one; attributes follow.
    void open(std::string_view name);
    // An attribute of the element just opened (before anything is written inside it).
    void attribute(std::string_view name, std::string_view value);
    void attributes(const std::vector<std::pair<std::string, std::string>>& attrs) {
        for (const auto& [name, value] : attrs) attribute(name, value);
    }
    // An attribute whose value is filled in later.
    Hole attributeHole(std::string_view name);
    // The rest of the start tag just opened, filled in later (" name=\"value\"" ...).
    Hole startTagHole();
    // Character data inside the open element.
    void text(std::string_view data);
    // A parsed node inside the open element (or at the top level), printed by pugixml.
    void node(const pugi::xml_node& node);
    // Whether anything was written inside the innermost open element.
    bool holdsContent() const { return !open_.empty() && open_.back().content; }
    // Ends the innermost open element.
    void close();

    // Fills a hole: an attribute hole with the value (escaped here), a start-tag hole with
    // attributes as attribute() writes them.
    void fillAttribute(Hole hole, std::string_view value);
    void fillStartTag(Hole hole, const std::vector<std::pair<std::string, std::string>>& attrs);

    // The whole text, holes filled, to `out`.
    void writeTo(pugi::xml_writer& out) const;

  private:
    struct Element {
        std::string name;
        bool content = false;
    };
    // Ends the start tag of the innermost open element before its first content.
    void enterContent();
    std::string& current() { return pieces_.back(); }
    void newPiece();

    // Text in pieces of up to about a megabyte; a hole is a piece of its own.
    std::vector<std::string> pieces_{std::string()};
    std::vector<Element> open_;
};

// `value` escaped as an attribute value, appended to `out`.
void appendEscapedAttribute(std::string& out, std::string_view value);

}  // namespace qv::svg::detail
