#include "svg/markup.h"

#include <array>

namespace qv::svg::detail {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// What a character becomes: itself (an empty text) or a reference.
using Escapes = std::array<std::string_view, 256>;

// "&#NN;", as pugixml writes control characters: always two digits.
constexpr std::array<std::array<char, 6>, 32> kControlReferences = [] {
    std::array<std::array<char, 6>, 32> refs{};
    for (unsigned c = 0; c < 32; ++c)
        refs[c] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10),
                   ';', 0};
    return refs;
}();

constexpr Escapes escapes(bool attribute) {
    Escapes table{};
    for (unsigned c = 1; c < 32; ++c) {
        if (!attribute && (c == '\t' || c == '\n' || c == '\r')) continue;
        table[c] = std::string_view(kControlReferences[c].data(), 5);
    }
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    if (attribute)
        table['"'] = "&quot;";
    else
        table['>'] = "&gt;";
    return table;
}

constexpr Escapes kAttributeEscapes = escapes(true);
constexpr Escapes kTextEscapes = escapes(false);

void appendEscaped(std::string& out, std::string_view text, const Escapes& table) {
    // Values are C strings to pugixml: the text ends at a NUL.
    text = text.substr(0, text.find('\0'));
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view ref = table[static_cast<unsigned char>(text[i])];
        if (ref.empty()) continue;
        out.append(text.substr(plain, i - plain)).append(ref);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

// Collects what pugixml prints of a node.
struct Append : pugi::xml_writer {
    explicit Append(std::string& out) : out(out) {}
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
    std::string& out;
};

}  // namespace

void appendEscapedAttribute(std::string& out, std::string_view value) {
    appendEscaped(out, value, kAttributeEscapes);
}

void Markup::newPiece() {
    pieces_.emplace_back();
}

void Markup::enterContent() {
    if (open_.empty() || open_.back().content) return;
    open_.back().content = true;
    current() += '>';
}

void Markup::open(std::string_view name) {
    enterContent();
    if (current().size() >= kPieceBytes) {
        newPiece();
        current().reserve(kPieceBytes);
    }
    current().append("<").append(name);
    open_.push_back({std::string(name), false});
}

void Markup::attribute(std::string_view name, std::string_view value) {
    std::string& out = current();
    out.append(" ").append(name).append("=\"");
    appendEscaped(out, value, kAttributeEscapes);
    out += '"';
}

Markup::Hole Markup::attributeHole(std::string_view name) {
    current().append(" ").append(name).append("=\"");
    pieces_.emplace_back();
    const Hole hole = pieces_.size() - 1;
    newPiece();
    current() += '"';
    return hole;
}

Markup::Hole Markup::startTagHole() {
    pieces_.emplace_back();
    const Hole hole = pieces_.size() - 1;
    newPiece();
    return hole;
}

void Markup::text(std::string_view data) {
    enterContent();
    appendEscaped(current(), data, kTextEscapes);
}

void Markup::node(const pugi::xml_node& node) {
    enterContent();
    Append out(current());
    node.print(out, "", pugi::format_raw);
}

void Markup::close() {
    if (open_.empty()) return;
    const Element& e = open_.back();
    if (e.content)
        current().append("</").append(e.name).append(">");
    else
        current().append("/>");
    open_.pop_back();
}

void Markup::fillAttribute(Hole hole, std::string_view value) {
    pieces_[hole].clear();
    appendEscaped(pieces_[hole], value, kAttributeEscapes);
}

void Markup::fillStartTag(Hole hole,
                          const std::vector<std::pair<std::string, std::string>>& attrs) {
    std::string& out = pieces_[hole];
    out.clear();
    for (const auto& [name, value] : attrs) {
        out.append(" ").append(name).append("=\"");
        appendEscaped(out, value, kAttributeEscapes);
        out += '"';
    }
}

void Markup::writeTo(pugi::xml_writer& out) const {
    for (const std::string& piece : pieces_)
        if (!piece.empty()) out.write(piece.data(), piece.size());
}

}  // namespace qv::svg::detail
