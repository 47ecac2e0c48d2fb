// References in XML character data and attribute values: the predefined entities, character
// references and the general entities a document declares in its internal subset.
//
// The parser hands over text with its references as written in the source; they are
// resolved here in one pass, so that text the source escaped (&amp;name;) stays text, and
// within limits that keep a hostile file (nested or repeated entities) from taking
// unbounded time or memory. External entities are never fetched: a reference to one stays
// as written, as does a reference to an entity that is not declared. A character reference
// to a character XML does not allow (&#0;, &#xFFFF;, a surrogate) is refused.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::svg::detail {

class EntityResolver {
  public:
    // Limits in the manner of the common XML parsers.
    static constexpr int kMaxDepth = 20;                      // entities inside entities
    static constexpr std::size_t kMaxExpansions = 1'000'000;  // references to declared entities
    static constexpr std::size_t kExpansionFloor = 1 << 20;   // bytes always allowed ...
    static constexpr std::size_t kExpansionFactor = 5;        // ... else this times the input

    // `doctype`: the doctype's text as the parser keeps it (its internal subset included);
    // `inputSize`: the size of the whole file, which bounds what expansion may produce.
    EntityResolver(std::string_view doctype, std::size_t inputSize);

    bool declaresEntities() const { return !entities_.empty(); }

    // `raw` with its references resolved; in an attribute value, white space that an
    // entity's text brings in becomes a space, as the parser does with the value's own.
    // Nullopt past a limit or at a character reference XML does not allow; failure() then
    // says which entity or reference and why.
    std::optional<std::string> resolve(std::string_view raw, bool attribute);
    const std::string& failure() const { return failure_; }

  private:
    struct Entity {
        std::string value;
        bool external = false;
    };
    bool append(std::string_view raw, bool attribute, int depth, std::string& out);
    bool fail(std::string_view name, const std::string& why);

    std::map<std::string, Entity, std::less<>> entities_;
    std::size_t allowance_;
    std::size_t expanded_ = 0;              // bytes that entity references produced so far
    std::size_t expansions_ = 0;            // references to declared entities resolved so far
    std::vector<std::string_view> active_;  // the entities being expanded, outermost first
    std::string failure_;
};

}  // namespace qv::svg::detail
