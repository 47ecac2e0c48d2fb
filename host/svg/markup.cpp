#include "svg/markup.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::svg::detail {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// "&#NN;", as pugixml writes control characters: always two digits.
constexpr std::array<std::array<char, 6>, 32> kControlReferences = [] {
    std::array<std::array<char, 6>, 32> refs{};
    for (unsigned c = 0; c < 32; ++c)
        refs[c] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10),
                   ';', 0};
    return refs;
}();

// The characters that do not stand for themselves, and what each becomes. A NUL is one of
// them: values are C strings to pugixml, so the text ends there.
struct Escapes {
    std::array<bool, 256> special{};
    std::array<std::string_view, 256> reference{};
};

constexpr Escapes escapes(bool attribute) {
    Escapes table{};
    const auto set = [&table](unsigned char c, std::string_view reference) {
        table.special[c] = true;
        table.reference[c] = reference;
    };
    set(0, "");
    for (unsigned char c = 1; c < 32; ++c) {
        if (!attribute && (c == '\t' || c == '\n' || c == '\r')) continue;
        set(c, std::string_view(kControlReferences[c].data(), 5));
    }
    set('&', "&amp;");
    set('<', "&lt;");
    if (attribute)
        set('"', "&quot;");
    else
        set('>', "&gt;");
    return table;
}

constexpr Escapes kAttributeEscapes = escapes(true);
constexpr Escapes kTextEscapes = escapes(false);

// Whether one of the eight bytes of `w` is special in an attribute value: below 0x20 (NUL
// included), '&', '<' or '"'. A byte equal to c is a zero byte of w ^ c·0x01…01, and
// (x − 0x01…01) & ~x & 0x80…80 is nonzero exactly when x has a zero byte; likewise
// (w − 0x20…20) & ~w & 0x80…80 when w has a byte below 0x20.
bool specialInAttribute(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & high; };
    return (((w - 0x20 * ones) & ~w & high) | hasZero(w ^ ('&' * ones)) |
            hasZero(w ^ ('<' * ones)) | hasZero(w ^ ('"' * ones))) != 0;
}

// The length of the run of characters at the start of `text` that stand for themselves.
// Attribute text (nearly all of a drawing) is scanned sixteen bytes at a time where the
// processor has SSE2 (every x86-64 one), eight at a time elsewhere.
std::size_t plainRun(std::string_view text, const Escapes& table) {
    std::size_t i = 0;
    if (&table == &kAttributeEscapes) {
#if defined(__SSE2__)
        // A byte is special when it is at most 0x1F (unsigned: its minimum with 0x1F is
        // itself) or equal to '&', '<' or '"'.
        const __m128i low = _mm_set1_epi8(0x1F), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                      quot = _mm_set1_epi8('"');
        for (; i + 16 <= text.size(); i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i hit = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, low), v), _mm_cmpeq_epi8(v, amp)),
                _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, quot)));
            if (const int mask = _mm_movemask_epi8(hit))
                return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
#endif
        for (std::uint64_t w; i + 8 <= text.size(); i += 8) {
            std::memcpy(&w, text.data() + i, sizeof w);
            if (specialInAttribute(w)) break;
        }
    }
    while (i < text.size() && !table.special[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

void appendEscaped(std::string& out, std::string_view text, const Escapes& table) {
    while (!text.empty()) {
        const std::size_t plain = plainRun(text, table);
        out.append(text.substr(0, plain));
        if (plain == text.size() || text[plain] == '\0') return;
        out.append(table.reference[static_cast<unsigned char>(text[plain])]);
        text.remove_prefix(plain + 1);
    }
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

void Markup::enterContent() {
    if (open_.empty() || open_.back().content) return;
    open_.back().content = true;
    current() += '>';
}

void Markup::open(std::string_view name) {
    enterContent();
    // A new piece after about a megabyte of text, the values of the holes filled since
    // included (path data can be nearly all of it).
    if (current().size() + filledBytes_ >= kPieceBytes) {
        pieces_.emplace_back().reserve(kPieceBytes);
        filledBytes_ = 0;
        // What is complete goes out: the pieces before the one of the first hole not filled.
        writePieces(firstOpen_ < holes_.size() ? holes_[firstOpen_].piece : pieces_.size() - 1);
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
    holes_.push_back({pieces_.size() - 1, current().size(), std::string(), false});
    current() += '"';
    return holes_.size() - 1;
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

void Markup::fillAttribute(Hole hole, std::string value) {
    Slot& slot = holes_[hole];
    if (plainRun(value, kAttributeEscapes) == value.size())
        slot.value = std::move(value);
    else
        appendEscaped(slot.value, value, kAttributeEscapes);
    slot.filled = true;
    filledBytes_ += slot.value.size();
    while (firstOpen_ < holes_.size() && holes_[firstOpen_].filled) ++firstOpen_;
}

void Markup::writePieces(std::size_t end) {
    for (; written_ < end; ++written_) {
        std::string& piece = pieces_[written_];
        std::size_t from = 0;
        for (; writtenHoles_ < holes_.size() && holes_[writtenHoles_].piece == written_;
             ++writtenHoles_) {
            Slot& slot = holes_[writtenHoles_];
            out_.write(piece.data() + from, slot.offset - from);
            out_.write(slot.value.data(), slot.value.size());
            from = slot.offset;
            std::string().swap(slot.value);
        }
        if (from < piece.size()) out_.write(piece.data() + from, piece.size() - from);
        std::string().swap(piece);
    }
}

void Markup::finish() {
    writePieces(pieces_.size());
}

}  // namespace qv::svg::detail
