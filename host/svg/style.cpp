/*
 * Reads and writes how SVG elements are presented: colours, paints, lengths, inline style
 * declarations and simple style sheets. computeStyle is the reading path. It starts from the
 * parent's Computed and gathers what the element specifies through Specified: presentation
 * attributes first, then matching StyleSheet rules, then the style attribute, each later source
 * winning. It then parses each property into the document Style. editStyle is the writing path,
 * shared by applyStyle and styleChanges: it compares a wanted Computed with the one the element
 * has and writes only the properties that differ into the style attribute. Colours the sRGB paint
 * cannot hold travel beside the paint in data-qv-fill and data-qv-stroke, which parsePaint reads
 * back.
 */
#include "svg/style.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "svg/geometry.h"

namespace qv::svg {

using doc::Color;
using doc::Style;

namespace {

// Strips the blanks isWsp accepts from both ends; an all-blank or empty view gives an empty view.
std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isWsp(s[b])) ++b;
    while (e > b && isWsp(s[e - 1])) --e;
    // substr with b == e yields an empty view, so no end ever passes the start.
    return s.substr(b, e - b);
}

// ASCII lower case, as the C library's tolower gives it in the "C" locale, without the call:
// names and keywords of CSS are ASCII whatever the locale.
char asciiLower(char ch) {
    // Only 'A' to 'Z' move; every other byte, UTF-8 bytes included, is returned unchanged.
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

void lowerInPlace(std::string& s) {
    for (char& ch : s) ch = asciiLower(ch);
}

// A lower-cased copy, used where a keyword is compared; the view passed in is left as written.
std::string lower(std::string_view s) {
    std::string r(s);
    lowerInPlace(r);
    return r;
}

// Built once on first call and shared afterwards. Each value packs red, green and blue as
// 0xRRGGBB; parseColor unpacks it with shifts. Keys are lower case, so callers look up a
// lower-cased name.
const std::map<std::string, std::uint32_t>& namedColors() {
    static const std::map<std::string, std::uint32_t> m = {
        {"aliceblue", 0xf0f8ff},
        {"antiquewhite", 0xfaebd7},
        {"aqua", 0x00ffff},
        {"aquamarine", 0x7fffd4},
        {"azure", 0xf0ffff},
        {"beige", 0xf5f5dc},
        {"bisque", 0xffe4c4},
        {"black", 0x000000},
        {"blanchedalmond", 0xffebcd},
        {"blue", 0x0000ff},
        {"blueviolet", 0x8a2be2},
        {"brown", 0xa52a2a},
        {"burlywood", 0xdeb887},
        {"cadetblue", 0x5f9ea0},
        {"chartreuse", 0x7fff00},
        {"chocolate", 0xd2691e},
        {"coral", 0xff7f50},
        {"cornflowerblue", 0x6495ed},
        {"cornsilk", 0xfff8dc},
        {"crimson", 0xdc143c},
        {"cyan", 0x00ffff},
        {"darkblue", 0x00008b},
        {"darkcyan", 0x008b8b},
        {"darkgoldenrod", 0xb8860b},
        {"darkgray", 0xa9a9a9},
        {"darkgreen", 0x006400},
        {"darkgrey", 0xa9a9a9},
        {"darkkhaki", 0xbdb76b},
        {"darkmagenta", 0x8b008b},
        {"darkolivegreen", 0x556b2f},
        {"darkorange", 0xff8c00},
        {"darkorchid", 0x9932cc},
        {"darkred", 0x8b0000},
        {"darksalmon", 0xe9967a},
        {"darkseagreen", 0x8fbc8f},
        {"darkslateblue", 0x483d8b},
        {"darkslategray", 0x2f4f4f},
        {"darkslategrey", 0x2f4f4f},
        {"darkturquoise", 0x00ced1},
        {"darkviolet", 0x9400d3},
        {"deeppink", 0xff1493},
        {"deepskyblue", 0x00bfff},
        {"dimgray", 0x696969},
        {"dimgrey", 0x696969},
        {"dodgerblue", 0x1e90ff},
        {"firebrick", 0xb22222},
        {"floralwhite", 0xfffaf0},
        {"forestgreen", 0x228b22},
        {"fuchsia", 0xff00ff},
        {"gainsboro", 0xdcdcdc},
        {"ghostwhite", 0xf8f8ff},
        {"gold", 0xffd700},
        {"goldenrod", 0xdaa520},
        {"gray", 0x808080},
        {"grey", 0x808080},
        {"green", 0x008000},
        {"greenyellow", 0xadff2f},
        {"honeydew", 0xf0fff0},
        {"hotpink", 0xff69b4},
        {"indianred", 0xcd5c5c},
        {"indigo", 0x4b0082},
        {"ivory", 0xfffff0},
        {"khaki", 0xf0e68c},
        {"lavender", 0xe6e6fa},
        {"lavenderblush", 0xfff0f5},
        {"lawngreen", 0x7cfc00},
        {"lemonchiffon", 0xfffacd},
        {"lightblue", 0xadd8e6},
        {"lightcoral", 0xf08080},
        {"lightcyan", 0xe0ffff},
        {"lightgoldenrodyellow", 0xfafad2},
        {"lightgray", 0xd3d3d3},
        {"lightgreen", 0x90ee90},
        {"lightgrey", 0xd3d3d3},
        {"lightpink", 0xffb6c1},
        {"lightsalmon", 0xffa07a},
        {"lightseagreen", 0x20b2aa},
        {"lightskyblue", 0x87cefa},
        {"lightslategray", 0x778899},
        {"lightslategrey", 0x778899},
        {"lightsteelblue", 0xb0c4de},
        {"lightyellow", 0xffffe0},
        {"lime", 0x00ff00},
        {"limegreen", 0x32cd32},
        {"linen", 0xfaf0e6},
        {"magenta", 0xff00ff},
        {"maroon", 0x800000},
        {"mediumaquamarine", 0x66cdaa},
        {"mediumblue", 0x0000cd},
        {"mediumorchid", 0xba55d3},
        {"mediumpurple", 0x9370db},
        {"mediumseagreen", 0x3cb371},
        {"mediumslateblue", 0x7b68ee},
        {"mediumspringgreen", 0x00fa9a},
        {"mediumturquoise", 0x48d1cc},
        {"mediumvioletred", 0xc71585},
        {"midnightblue", 0x191970},
        {"mintcream", 0xf5fffa},
        {"mistyrose", 0xffe4e1},
        {"moccasin", 0xffe4b5},
        {"navajowhite", 0xffdead},
        {"navy", 0x000080},
        {"oldlace", 0xfdf5e6},
        {"olive", 0x808000},
        {"olivedrab", 0x6b8e23},
        {"orange", 0xffa500},
        {"orangered", 0xff4500},
        {"orchid", 0xda70d6},
        {"palegoldenrod", 0xeee8aa},
        {"palegreen", 0x98fb98},
        {"paleturquoise", 0xafeeee},
        {"palevioletred", 0xdb7093},
        {"papayawhip", 0xffefd5},
        {"peachpuff", 0xffdab9},
        {"peru", 0xcd853f},
        {"pink", 0xffc0cb},
        {"plum", 0xdda0dd},
        {"powderblue", 0xb0e0e6},
        {"purple", 0x800080},
        {"rebeccapurple", 0x663399},
        {"red", 0xff0000},
        {"rosybrown", 0xbc8f8f},
        {"royalblue", 0x4169e1},
        {"saddlebrown", 0x8b4513},
        {"salmon", 0xfa8072},
        {"sandybrown", 0xf4a460},
        {"seagreen", 0x2e8b57},
        {"seashell", 0xfff5ee},
        {"sienna", 0xa0522d},
        {"silver", 0xc0c0c0},
        {"skyblue", 0x87ceeb},
        {"slateblue", 0x6a5acd},
        {"slategray", 0x708090},
        {"slategrey", 0x708090},
        {"snow", 0xfffafa},
        {"springgreen", 0x00ff7f},
        {"steelblue", 0x4682b4},
        {"tan", 0xd2b48c},
        {"teal", 0x008080},
        {"thistle", 0xd8bfd8},
        {"tomato", 0xff6347},
        {"turquoise", 0x40e0d0},
        {"violet", 0xee82ee},
        {"wheat", 0xf5deb3},
        {"white", 0xffffff},
        {"whitesmoke", 0xf5f5f5},
        {"yellow", 0xffff00},
        {"yellowgreen", 0x9acd32},
    };
    // std::map keeps the lookup logarithmic; a name missing here makes parseColor answer nullopt.
    return m;
}

// Components arrive as 0 to 255 and are stored as fractions of 255, in the colour kind the rgb()
// form also builds. The fourth component stays 0 and no reference is set. For example, 255, 128, 0
// becomes 1, 0.50196…, 0.
Color rgb8(unsigned r, unsigned g, unsigned b) {
    return Color{5, {r / 255.0, g / 255.0, b / 255.0, 0}, {}};
}

// Gives the value 0 to 15 of a hexadecimal digit in either case, or -1 for any other byte, which
// parseColor treats as a malformed colour.
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    ch = asciiLower(ch);
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// The 8-bit sRGB triple a colour is shown with.
std::array<int, 3> rgbBytes(const Color& c) {
    // toRgb gives fractions; clamping to [0, 1] keeps out-of-range ink mixes inside a byte, and
    // lround rounds halves away from zero: 0.5 * 255 = 127.5 becomes 128.
    const auto v = toRgb(c);
    return {static_cast<int>(std::lround(std::clamp(v[0], 0.0, 1.0) * 255)),
            static_cast<int>(std::lround(std::clamp(v[1], 0.0, 1.0) * 255)),
            static_cast<int>(std::lround(std::clamp(v[2], 0.0, 1.0) * 255))};
}

// "gray INK" / "cmyk C M Y K", our record of a colour the sRGB paint cannot hold.
std::optional<Color> parseExactColor(std::string_view text) {
    // Needs exactly one space between the kind and the numbers after trimming; "gray0.5" or a bare
    // "gray" has no space and is refused.
    text = trim(text);
    const auto sp = text.find(' ');
    if (sp == std::string_view::npos) return std::nullopt;
    const std::string kind(text.substr(0, sp));
    std::vector<double> v;
    // parseNumberList fails on text that is not a list of numbers, and then the record is not
    // used.
    if (!parseNumberList(text.substr(sp + 1), v)) return std::nullopt;
    for (double x : v) {
        // Every value must lie in [0, 1]; a NaN fails both comparisons and is refused too.
        if (!(x >= 0 && x <= 1)) return std::nullopt;
    }
    // The kind word is compared case-sensitively, as editStyle writes it. The count must match the
    // kind: "gray" with four numbers gives nullopt.
    if (kind == "gray" && v.size() == 1) return Color{0, {v[0], 0, 0, 0}, {}};
    if (kind == "cmyk" && v.size() == 4) return Color{1, {v[0], v[1], v[2], v[3]}, {}};
    return std::nullopt;
}

// The inverse of parseExactColor for kinds 0 and 1: kind 0 writes its single ink value, and every
// other kind is written as four cmyk components, so editStyle calls it only for kinds 0 and 1.
std::string exactColorText(const Color& c, int decimals) {
    if (c.kind == 0) return std::string("gray ").append(formatNumber(c.c[0], decimals));
    std::string s = "cmyk";
    for (int i = 0; i < 4; ++i) s.append(" ").append(formatNumber(c.c[i], decimals));
    return s;
}

// on false means no paint at all; color is still kept, because editStyle and sameStyle compare
// paints by both fields.
struct Paint {
    bool on = true;
    Color color;
};

// A paint value; nullopt when invalid or "inherit" (the inherited value stays).
std::optional<Paint> parsePaint(std::string_view raw, const Color& current,
                                const PaintServerKind& serverKind, const std::string* exact) {
    // Paint values are compared in lower case but a url reference keeps its text as written, since
    // ids are case-sensitive.
    const std::string_view text = trim(raw);
    // <color> [icc-color(profile, v...)]
    std::string_view colorText = text;
    // Set only by an icc-color(...) suffix with one or four numbers after the profile name; it
    // then wins over the fallback colour unless an exact record matches.
    std::optional<Color> icc;
    // A hexadecimal colour without parentheses (most paints of a drawing) is no keyword,
    // reference or ICC colour: it goes straight to the colour.
    if (text.empty() || text.front() != '#' || text.find('(') != std::string_view::npos) {
        const std::string low = lower(text);
        // No paint keeps a colour all the same: black, as an unpainted stroke has.
        if (low == "none") return Paint{false, Color{5, {0, 0, 0, 0}, {}}};
        if (low == "inherit") return std::nullopt;
        // The element's own color property, already computed by computeStyle from the declarations
        // before fill and stroke are read.
        if (low == "currentcolor") return Paint{true, current};
        // rfind with position 0 tests for the prefix "url(" only. Any fallback colour after the
        // closing parenthesis is not read: the paint becomes the reference.
        if (low.rfind("url(", 0) == 0) {
            const auto close = text.find(')');
            if (close == std::string_view::npos) return std::nullopt;
            // Whatever lies between "url(" and the first ')', trimmed; one pair of quotes and a
            // leading '#' are removed, so url("#g1") and url(#g1) both give g1.
            std::string_view id = trim(text.substr(4, close - 4));
            if (!id.empty() && (id.front() == '"' || id.front() == '\''))
                id = id.substr(1, id.size() - 2);
            if (!id.empty() && id.front() == '#') id.remove_prefix(1);
            // The kind comes from serverKind for the id, or 4 when none is given. ref keeps the
            // whole trimmed text, which paintText writes back unchanged and sameColor compares.
            return Paint{
                true, Color{serverKind ? serverKind(id) : std::int16_t{4}, {}, std::string(text)}};
        }
        // The colour before "icc-color(" stays the fallback that parseColor reads; the profile
        // name before the first comma inside the parentheses is skipped.
        if (const auto p = low.find("icc-color("); p != std::string::npos) {
            colorText = trim(text.substr(0, p));
            const auto close = text.find(')', p);
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view args = text.substr(p + 10, close - p - 10);
            const auto comma = args.find(',');
            if (comma != std::string_view::npos) {
                std::vector<double> v;
                if (parseNumberList(args.substr(comma + 1), v)) {
                    // One ICC value becomes a gray ink of 1 - v, so an ICC 0.25 is stored as ink
                    // 0.75; four values are taken as cyan, magenta, yellow and black.
                    if (v.size() == 1) icc = Color{0, {1 - v[0], 0, 0, 0}, {}};
                    if (v.size() == 4) icc = Color{1, {v[0], v[1], v[2], v[3]}, {}};
                }
            }
        }
    }
    // Also reached with an empty text, which parseColor refuses, so an empty paint keeps the
    // inherited one.
    auto base = parseColor(colorText);
    if (!base) return std::nullopt;
    if (exact) {
        // The exact record is used only while its shown 8-bit colour equals the paint's. When the
        // paint no longer shows as the record, the record is ignored and the paint itself is read.
        // Example: a record "gray 1" shows as #000000 and matches fill #000000 but not fill
        // #ff0000.
        if (auto e = parseExactColor(*exact); e && rgbBytes(*e) == rgbBytes(*base)) {
            return Paint{true, *e};
        }
    }
    if (icc) return Paint{true, *icc};
    return Paint{true, *base};
}

// The text written for a paint. An off paint and kind 6 both write "none"; a reference of kinds 2
// to 4 writes its url text; everything else goes through cssColor.
std::string paintText(const Paint& p, int decimals) {
    if (!p.on || p.color.kind == 6) return "none";
    if (p.color.kind >= 2 && p.color.kind <= 4 && !p.color.ref.empty()) return p.color.ref;
    return cssColor(p.color, decimals);
}

// Calls take(name, value) for each declaration of `style` in order, both with blanks
// trimmed, the name as written: views of `style` or, when it holds comments, of
// `uncommented`, which is made a copy of it without them.
template <class Take>
void forEachDeclaration(std::string_view style, std::string& uncommented, Take&& take) {
    // Comments are removed only when one starts somewhere, so most style texts are split in place
    // without a copy.
    if (style.find("/*") != std::string_view::npos) {
        uncommented = style;
        std::string& s = uncommented;
        for (auto p = s.find("/*"); p != std::string::npos; p = s.find("/*", p)) {
            const auto e = s.find("*/", p + 2);
            s.erase(p, e == std::string::npos ? std::string::npos : e + 2 - p);
        }
        // From here on the views point into `uncommented`, which the caller keeps alive as long as
        // it uses the names and values.
        style = uncommented;
    }
    std::string_view rest(style);
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        std::string_view decl = rest.substr(0, semi);
        // A last declaration without a trailing ';' is still taken, and an empty piece between two
        // ';' is skipped by the colon test.
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        const auto colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        // The name ends at the first ':' in the piece. Any later colons stay in the value, so
        // "fill:url(a:b)" gives the value "url(a:b)".
        std::string_view name = trim(decl.substr(0, colon)), value = trim(decl.substr(colon + 1));
        if (name.empty()) continue;
        take(name, value);
    }
}

// The properties computeStyle reads.
enum Property : int {
    // The enumerators index Specified's array, so their order only has to stay within 0 to
    // kPropertyCount - 1.
    kColor,
    kFill,
    kStroke,
    kFillRule,
    kStrokeWidth,
    kStrokeLinecap,
    kStrokeLinejoin,
    kStrokeMiterlimit,
    kStrokeDasharray,
    kStrokeDashoffset,
    kOpacity,
    kMixBlendMode,
    kDisplay,
    kVisibility,
    kPropertyCount,
    // Shares the value of kPropertyCount, one past the last slot, which is why Specified tests for
    // it before indexing.
    kOtherProperty = kPropertyCount,
};

// Property names are lower case; a declaration's name is compared without regard to case.
Property propertyOf(std::string_view name, bool anyCase) {
    // The switch below only calls this with a name as long as `known`, so name[i] never runs past
    // its end.
    const auto is = [name, anyCase](std::string_view known) {
        for (std::size_t i = 0; i < known.size(); ++i) {
            // When anyCase is set, only the declaration's name is lowered; `known` is already
            // lower case.
            if ((anyCase ? asciiLower(name[i]) : name[i]) != known[i]) return false;
        }
        return true;
    };
    // By length first: most other names an element carries (d, id, x, transform, ...) are
    // told apart by it alone.
    switch (name.size()) {
        case 4:
            return is("fill") ? kFill : kOtherProperty;
        case 5:
            return is("color") ? kColor : kOtherProperty;
        case 6:
            return is("stroke") ? kStroke : kOtherProperty;
        case 7:
            // Two names share length 7; opacity is tested first, and display only when it does not
            // match.
            return is("opacity") ? kOpacity : is("display") ? kDisplay : kOtherProperty;
        case 9:
            return is("fill-rule") ? kFillRule : kOtherProperty;
        case 10:
            return is("visibility") ? kVisibility : kOtherProperty;
        case 12:
            return is("stroke-width") ? kStrokeWidth : kOtherProperty;
        case 14:
            return is("stroke-linecap")   ? kStrokeLinecap
                   : is("mix-blend-mode") ? kMixBlendMode
                                          : kOtherProperty;
        case 15:
            return is("stroke-linejoin") ? kStrokeLinejoin : kOtherProperty;
        case 16:
            return is("stroke-dasharray") ? kStrokeDasharray : kOtherProperty;
        case 17:
            return is("stroke-miterlimit")   ? kStrokeMiterlimit
                   : is("stroke-dashoffset") ? kStrokeDashoffset
                                             : kOtherProperty;
        default:
            return kOtherProperty;
    }
}

// What an element specifies for each property: its style attribute's last declaration,
// else the style sheets' last matching one, else its first presentation attribute. The
// values are views of the texts given, which must outlive this.
class Specified {
  public:
    // Attribute names compare case-sensitively as XML names. The sheet's names were lowered by
    // parseDeclarations, and style declarations compare in any case.
    Specified(const Attributes& attrs, const Declarations& sheet, std::string_view style) {
        // Presentation attributes (the first of a name), then the rules, then the
        // declarations: each later one wins.
        for (const auto& [name, value] : attrs) {
            const Property p = propertyOf(name, false);
            // A repeated attribute name keeps its first value; the later ones are ignored.
            if (p != kOtherProperty && !values_[p]) values_[p] = value;
        }
        for (const auto& [name, value] : sheet) {  // names lower-cased when the sheet was read
            const Property p = propertyOf(name, false);
            // Rules arrive from StyleSheet::match sorted by rising specificity, so assigning each
            // in turn leaves the most specific last declaration.
            if (p != kOtherProperty) values_[p] = value;
        }
        forEachDeclaration(style, uncommented_,
                           [this](std::string_view name, std::string_view value) {
                               const Property p = propertyOf(name, true);
                               // Declarations of the style attribute override the sheet and the
                               // attributes, and a later declaration of a name overrides an
                               // earlier one.
                               if (p != kOtherProperty) values_[p] = value;
                           });
    }
    // values_ may view uncommented_, so a copy would view the original's string; copying and
    // assigning are therefore refused.
    Specified(const Specified&) = delete;  // views of its own text
    Specified& operator=(const Specified&) = delete;
    // The value given for `p`, if any.
    const std::optional<std::string_view>& get(Property p) const { return values_[p]; }

  private:
    // Filled by forEachDeclaration only when the style text holds a comment; otherwise the views
    // point into the caller's style text.
    std::string uncommented_;  // the style text without comments, when it has some
    std::array<std::optional<std::string_view>, kPropertyCount> values_{};
};

// Bytes of 0x80 and above count as name characters, so selectors with UTF-8 names are kept.
// isalnum is given an unsigned char, as its argument must be.
bool isNameChar(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ||
           static_cast<unsigned char>(ch) >= 0x80;
}

// Gives the position of the matching word in `words`, compared after trimming and lowering:
// keyword(" Round ", {"butt", "round"}) is 1. Any other text gives nullopt, and callers then keep
// the inherited value.
std::optional<int> keyword(std::string_view value, std::initializer_list<const char*> words) {
    const std::string v = lower(trim(value));
    int i = 0;
    for (const char* w : words) {
        if (v == w) return i;
        ++i;
    }
    return std::nullopt;
}

bool sameDash(const std::vector<double>& a, const std::vector<double>& b) {
    return a == b;
}

}  // namespace

// The first attribute of that name, compared exactly; nullptr when there is none. The pointer is
// valid until attrs changes.
const std::string* findAttribute(const Attributes& attrs, std::string_view name) {
    for (const auto& [k, v] : attrs) {
        if (k == name) return &v;
    }
    return nullptr;
}

// Replaces the value of the first attribute of that name and keeps its place; only a new name is
// appended at the end.
void setAttribute(Attributes& attrs, std::string_view name, std::string value) {
    for (auto& [k, v] : attrs) {
        if (k == name) {
            v = std::move(value);
            return;
        }
    }
    attrs.emplace_back(std::string(name), std::move(value));
}

// Removes every attribute of that name, duplicates included; a missing name changes nothing.
void removeAttribute(Attributes& attrs, std::string_view name) {
    std::erase_if(attrs, [&](const auto& kv) { return kv.first == name; });
}

Declarations parseDeclarations(std::string_view style) {
    Declarations out;
    // Semicolons plus one is an upper bound on the declarations, because comments and empty pieces
    // only lower the count, so the vector does not grow while filling.
    out.reserve(static_cast<std::size_t>(std::count(style.begin(), style.end(), ';')) + 1);
    std::string uncommented;
    forEachDeclaration(style, uncommented, [&out](std::string_view name, std::string_view value) {
        // Names are lowered here once, so Specified and StyleSheet compare them without regard to
        // case. Values keep their case, because url references and ids are case-sensitive.
        auto& [lowName, text] = out.emplace_back();
        lowName.assign(name);
        lowerInPlace(lowName);
        text.assign(value);
    });
    return out;
}

// Writes "name:value" pairs joined by ';' with no blanks and no trailing ';'; an empty list gives
// an empty string.
std::string writeDeclarations(const Declarations& decls) {
    std::string s;
    for (const auto& [k, v] : decls) {
        if (!s.empty()) s += ';';
        s += k + ':' + v;
    }
    return s;
}

// The values an element has with no style given: a black fill that is painted, an unpainted black
// stroke of width 1, no dashes, cap and join 0, miter limit 4 and the nonzero fill rule.
// computeStyle works from these at the root.
Style initialSvgStyle() {
    Style s;
    s.fillPaint = true;
    s.fill = Color{5, {0, 0, 0, 0}, {}};
    s.strokePaint = false;
    s.stroke = Color{5, {0, 0, 0, 0}, {}};
    s.strokeWidth = 1;
    s.dash.clear();
    s.dashOffset = 0;
    s.cap = 0;
    s.join = 0;
    s.miterLimit = 4;
    s.evenOdd = false;
    return s;
}

std::optional<doc::Color> parseColor(std::string_view raw) {
    std::string_view text = trim(raw);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') {
        // #rgb, #rgba, #rrggbb or #rrggbbaa; the alpha digits are read and not used.
        const std::string_view h = text.substr(1);
        // Only 3, 4, 6 or 8 digits are a colour; "#12345" gives nullopt.
        if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8) return std::nullopt;
        std::array<unsigned, 8> d{};
        for (std::size_t i = 0; i < h.size(); ++i) {
            const int x = hexDigit(h[i]);
            if (x < 0) return std::nullopt;
            d[i] = static_cast<unsigned>(x);
        }
        // A short digit times 17 repeats it: "#a3c" gives 0xaa = 170, 0x33 = 51 and 0xcc = 204.
        // The fourth digit, when given, is not used.
        if (h.size() <= 4) return rgb8(d[0] * 17, d[1] * 17, d[2] * 17);
        // Pairs of digits give the bytes: "#1a2b3c" gives 26, 43 and 60. The last pair of an
        // eight-digit form is not used.
        return rgb8(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
    }
    const std::string low = lower(text);
    if (low.rfind("rgb(", 0) == 0 || low.rfind("rgba(", 0) == 0) {
        const auto open = low.find('('), close = low.rfind(')');
        // The closing parenthesis must be the last character after trimming; "rgb(1,2,3) x" is
        // refused.
        if (close == std::string::npos || close != low.size() - 1) return std::nullopt;
        std::string args = low.substr(open + 1, close - open - 1);
        // Commas and slashes both become blanks, so "rgb(1,2,3)", "rgb(1 2 3)" and "rgb(1 2 3 /
        // 0.5)" split the same way.
        std::replace(args.begin(), args.end(), ',', ' ');
        std::replace(args.begin(), args.end(), '/', ' ');
        std::vector<std::string> parts;
        std::string_view rest(args);
        while (!(rest = trim(rest)).empty()) {
            const auto sp = rest.find(' ');
            parts.emplace_back(rest.substr(0, sp));
            rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp);
        }
        // Three or four parts are accepted, but only the first three are read; a fourth part, the
        // alpha, is neither checked nor kept.
        if (parts.size() < 3 || parts.size() > 4) return std::nullopt;
        Color c{5, {0, 0, 0, 0}, {}};
        for (int i = 0; i < 3; ++i) {
            std::string_view p = parts[static_cast<std::size_t>(i)];
            const bool pct = !p.empty() && p.back() == '%';
            if (pct) p.remove_suffix(1);
            auto v = parseNumber(p);
            if (!v) return std::nullopt;
            // A percentage is out of 100 and a plain number out of 255, each clamped to [0, 1]:
            // "50%" gives 0.5 and "300" gives 1.
            c.c[static_cast<std::size_t>(i)] = std::clamp(pct ? *v / 100 : *v / 255, 0.0, 1.0);
        }
        return c;
    }
    // Reached for any other text; names are looked up in lower case, so "Red" and "RED" both
    // match.
    const auto& names = namedColors();
    if (auto it = names.find(low); it != names.end()) {
        // Splits 0xRRGGBB into its three bytes: 0xff7f50 gives 255, 127 and 80.
        return rgb8(it->second >> 16, (it->second >> 8) & 0xff, it->second & 0xff);
    }
    return std::nullopt;
}

std::array<double, 3> toRgb(const doc::Color& c) {
    // Gives the colour as sRGB fractions: kind 0 holds one ink amount, kinds 1 and 2 hold four
    // components mixed by the formula below, and kind 5 holds the fractions themselves. Any other
    // kind shows as black.
    switch (c.kind) {
        case 0:  // gray ink: 1 = black
            return {1 - c.c[0], 1 - c.c[0], 1 - c.c[0]};
        case 1:
        // Full black ink gives 0 whatever the other inks: c = 0, k = 1 gives r = 1 * 0 = 0.
        case 2:  // r = (1 − c)(1 − k), ...
            return {(1 - c.c[0]) * (1 - c.c[3]), (1 - c.c[1]) * (1 - c.c[3]),
                    (1 - c.c[2]) * (1 - c.c[3])};
        case 5:
            return {c.c[0], c.c[1], c.c[2]};
        case 7:
            return {0, 0, 0};
        default:
            return {0, 0, 0};
    }
}

std::string cssColor(const doc::Color& c, int decimals) {
    // A kind 5 colour whose components all lie on the 1/255 grid goes to the hexadecimal form. One
    // that lies between grid points is written as percentages, so the fraction survives the text.
    if (c.kind == 5) {
        bool grid = true;
        for (int i = 0; i < 3; ++i) {
            const double x = c.c[static_cast<std::size_t>(i)] * 255;
            // The test rounds to the nearest byte and compares back: 0.5 * 255 = 127.5 rounds to
            // 128, and 128 / 255 differs from 0.5, so 0.5 is written as "50%".
            grid = grid && std::lround(x) / 255.0 == c.c[static_cast<std::size_t>(i)];
        }
        if (!grid) {
            std::string s = "rgb(";
            for (int i = 0; i < 3; ++i) {
                if (i) s += ',';
                // At least ten decimals of the percentage are written whatever `decimals` asks, so
                // that parseColor, dividing by 100, reads back nearly the same fraction.
                s += formatNumber(std::clamp(c.c[static_cast<std::size_t>(i)], 0.0, 1.0) * 100,
                                  std::max(decimals, 10)) +
                     '%';
            }
            return s + ')';
        }
    }
    const auto b = rgbBytes(c);
    // Eight bytes hold '#', six hexadecimal digits and the terminating NUL, as each byte of
    // rgbBytes lies in 0 to 255.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", b[0], b[1], b[2]);
    return buf;
}

// Mode numbers index this list in order; blendMode reads a name back to the same index.
const char* blendName(int mode) {
    static const char* names[] = {"normal",     "multiply",   "screen",      "overlay",
                                  "soft-light", "hard-light", "color-dodge", "color-burn",
                                  "darken",     "lighten",    "difference",  "exclusion",
                                  "hue",        "saturation", "color",       "luminosity"};
    // A mode outside 0 to 15 is written as "normal" instead of indexing past the list.
    return mode >= 0 && mode < 16 ? names[mode] : "normal";
}

// The name is trimmed and lowered first, so " Multiply " gives 1; an unknown name gives nullopt
// and computeStyle keeps the mode it had.
std::optional<int> blendMode(std::string_view name) {
    const std::string n = lower(trim(name));
    for (int i = 0; i < 16; ++i) {
        if (n == blendName(i)) return i;
    }
    return std::nullopt;
}

std::optional<double> parseLength(std::string_view raw, double percentBase, std::string* badUnit) {
    std::string_view text = trim(raw);
    std::size_t end = text.size();
    // The unit is the run of trailing letters and '%'; the rest must parse as a number. "12pt"
    // splits into 12 and "pt".
    while (end > 0 && (isAsciiLetter(text[end - 1]) || text[end - 1] == '%')) {
        --end;
    }
    // Units compare in lower case, so "12PT" reads as "12pt".
    const std::string unit = lower(text.substr(end));
    auto v = parseNumber(text.substr(0, end));
    if (!v) return std::nullopt;
    // CSS absolute units in user units (px): 1in = 96px = 72pt = 6pc = 2.54cm.
    double k;
    // Worked through: 12pt gives 12 * 96 / 72 = 16, 1in gives 96, and 50% with a percentBase of
    // 200 gives 100. No unit counts as px.
    if (unit.empty() || unit == "px")
        k = 1;
    else if (unit == "pt")
        k = 96.0 / 72;
    else if (unit == "pc")
        k = 16;
    else if (unit == "in")
        k = 96;
    else if (unit == "cm")
        k = 96 / 2.54;
    else if (unit == "mm")
        k = 96 / 25.4;
    else if (unit == "%")
        k = percentBase / 100;
    else {
        // Any other unit, such as em, makes the length unreadable. Its lowered text goes to
        // badUnit when the caller wants it for a message.
        if (badUnit) *badUnit = unit;
        return std::nullopt;
    }
    const double r = *v * k;
    // A number that overflows once multiplied gives nullopt instead of an infinite length.
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

void StyleSheet::add(std::string_view cssText) {
    // Works on a copy, so comments can be cut out first; the same loop as in forEachDeclaration,
    // and an unterminated comment drops the rest of the sheet.
    std::string css(cssText);
    for (auto p = css.find("/*"); p != std::string::npos; p = css.find("/*", p)) {
        const auto e = css.find("*/", p + 2);
        css.erase(p, e == std::string::npos ? std::string::npos : e + 2 - p);
    }
    std::size_t i = 0;
    while (i < css.size()) {
        while (i < css.size() && std::isspace(static_cast<unsigned char>(css[i]))) ++i;
        if (i >= css.size()) break;
        const auto brace = css.find('{', i);
        // At-rules are skipped. A statement such as @import ends at its ';' when that comes before
        // any '{'; otherwise the whole block is skipped, counting nested braces so that @media { a
        // { } } is passed over in one step.
        if (css[i] == '@') {
            // An at-rule: up to its ';', or its whole (possibly nested) block.
            const auto semi = css.find(';', i);
            if (semi != std::string::npos && (brace == std::string::npos || semi < brace)) {
                i = semi + 1;
                continue;
            }
            // An at-rule with neither ';' nor '{' ends the sheet there.
            if (brace == std::string::npos) break;
            int depth = 0;
            std::size_t j = brace;
            for (; j < css.size(); ++j) {
                if (css[j] == '{') ++depth;
                if (css[j] == '}' && --depth == 0) break;
            }
            // When the braces never balance, j reaches the end and the loop stops.
            i = j + 1;
            continue;
        }
        // Text without a following '{' cannot start a rule, and reading stops; rules read so far
        // stay.
        if (brace == std::string::npos) break;
        const auto close = css.find('}', brace);
        const std::string selectors = css.substr(i, brace - i);
        // A rule without its '}' takes everything to the end of the text as its declarations.
        const Declarations decls = parseDeclarations(std::string_view(css).substr(
            brace + 1, (close == std::string::npos ? css.size() : close) - brace - 1));
        i = close == std::string::npos ? css.size() : close + 1;
        std::string_view rest(selectors);
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            // Each comma-separated selector becomes its own Rule with the same declarations; a
            // selector that fails to read drops only itself.
            const std::string_view sel = trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            // tag? ('#'id | '.'class)* with nothing else.
            Rule r;
            std::size_t k = 0;
            // A leading '*' matches any tag, and leaves the tag empty and adds nothing to the
            // specificity.
            if (k < sel.size() && sel[k] == '*') {
                ++k;
            } else {
                while (k < sel.size() && isNameChar(sel[k])) r.tag += sel[k++];
            }
            // After the tag only '.' and '#' parts are accepted. Combinators, pseudo-classes and
            // attribute selectors fail here, so "g rect" and "a:hover" make no rule.
            bool ok = !sel.empty();
            while (ok && k < sel.size()) {
                const char kind = sel[k++];
                std::string name;
                while (k < sel.size() && isNameChar(sel[k])) name += sel[k++];
                // An empty name, as in "rect." or "#", fails the selector. A second '#' replaces
                // the id read before it.
                if (name.empty() || (kind != '.' && kind != '#'))
                    ok = false;
                else if (kind == '#')
                    r.id = name;
                else
                    r.classes.push_back(name);
            }
            if (!ok) continue;
            // Ids weigh 10000, each class 100 and a tag 1: "rect.a.b" gives 201 and "#x" gives
            // 10000. match sorts on this number alone.
            r.specificity = (r.id.empty() ? 0 : 10000) + 100 * static_cast<int>(r.classes.size()) +
                            (r.tag.empty() ? 0 : 1);
            r.decls = decls;
            for (auto& [k2, v] : r.decls) {
                // "!important" is taken as a plain declaration.
                if (auto p = lower(v).find("!important"); p != std::string::npos)
                    v = std::string(trim(v.substr(0, p)));
            }
            rules_.push_back(std::move(r));
        }
    }
}

Declarations StyleSheet::match(std::string_view localName, const Attributes& attrs) const {
    std::vector<const Rule*> hits;
    // The element's id and class are read as its attributes are, the first of each name.
    const std::string* id = findAttribute(attrs, "id");
    const std::string* cls = findAttribute(attrs, "class");
    std::vector<std::string_view> classes;
    if (cls) {
        std::string_view rest(*cls);
        // Class names split on any run of blanks, tabs and line breaks; an empty or blank class
        // attribute leaves no classes.
        while (!(rest = trim(rest)).empty()) {
            const auto sp = rest.find_first_of(" \t\r\n");
            classes.push_back(rest.substr(0, sp));
            rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp);
        }
    }
    for (const Rule& r : rules_) {
        // Tag, id and every class of a rule must all match; an empty tag or id matches anything,
        // and the tag compares with the local name as written.
        if (!r.tag.empty() && r.tag != localName) continue;
        if (!r.id.empty() && (!id || *id != r.id)) continue;
        bool all = true;
        for (const std::string& c : r.classes) {
            all = all && std::find(classes.begin(), classes.end(), c) != classes.end();
        }
        if (all) hits.push_back(&r);
    }
    // The sort is stable, so rules of equal specificity keep their order in the sheet and a later
    // one still overrides an earlier one.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Rule* a, const Rule* b) { return a->specificity < b->specificity; });
    Declarations out;
    // Declarations are concatenated from the least to the most specific rule, for Specified to let
    // the last of each name win.
    for (const Rule* r : hits) out.insert(out.end(), r->decls.begin(), r->decls.end());
    return out;
}

Computed computeStyle(const Attributes& attrs, const Computed& parent,
                      const PaintServerKind& serverKind, double percentBase,
                      const StyleSheet* sheet, std::string_view element) {
    Computed c;
    // Style, color and visibility are inherited from the parent. Opacity, blend mode and display
    // keep c's own initial values, whatever the parent has.
    c.style = parent.style;
    c.color = parent.color;
    c.invisible = parent.invisible;
    Declarations fromSheet;
    // The sheet is matched only when it holds rules; the declarations it gives must live while
    // `given` views them.
    if (sheet && !sheet->empty()) fromSheet = sheet->match(element, attrs);
    const std::string* style = findAttribute(attrs, "style");
    const Specified given(attrs, fromSheet, style ? std::string_view(*style) : std::string_view());

    // color is read before fill and stroke, because currentColor in a paint takes the value
    // computed here.
    if (const auto& v = given.get(kColor)) {
        if (auto col = parseColor(*v)) c.color = *col;
    }
    if (const auto& v = given.get(kFill)) {
        // A paint that fails to read, or says inherit, leaves the parent's paint in place.
        if (auto p = parsePaint(*v, c.color, serverKind, findAttribute(attrs, "data-qv-fill"))) {
            c.style.fillPaint = p->on;
            c.style.fill = p->color;
        }
    }
    if (const auto& v = given.get(kStroke)) {
        if (auto p = parsePaint(*v, c.color, serverKind, findAttribute(attrs, "data-qv-stroke"))) {
            c.style.strokePaint = p->on;
            c.style.stroke = p->color;
        }
    }
    if (const auto& v = given.get(kFillRule)) {
        if (auto k = keyword(*v, {"nonzero", "evenodd"})) c.style.evenOdd = *k == 1;
    }
    if (const auto& v = given.get(kStrokeWidth)) {
        // A negative or unreadable stroke width keeps the inherited one; a width of 0 is accepted.
        if (auto w = parseLength(*v, percentBase); w && *w >= 0) c.style.strokeWidth = *w;
    }
    if (const auto& v = given.get(kStrokeLinecap)) {
        if (auto k = keyword(*v, {"butt", "round", "square"})) c.style.cap = *k;
    }
    if (const auto& v = given.get(kStrokeLinejoin)) {
        if (auto k = keyword(*v, {"miter", "round", "bevel", "miter-clip", "arcs"})) {
            // miter-clip and arcs give indexes 3 and 4 and are stored as miter (0); editStyle
            // writes only the three joins.
            c.style.join = *k > 2 ? 0 : *k;
        }
    }
    if (const auto& v = given.get(kStrokeMiterlimit)) {
        // A miter limit below 1 is refused and the inherited limit stays.
        if (auto m = parseNumber(*v); m && *m >= 1) c.style.miterLimit = *m;
    }
    if (const auto& v = given.get(kStrokeDasharray)) {
        if (lower(trim(*v)) == "none") {
            c.style.dash.clear();
        } else {
            std::string t(*v);
            std::replace(t.begin(), t.end(), ',', ' ');
            std::vector<double> dash;
            bool ok = true;
            std::string_view rest(t);
            // The list splits on blanks and commas. One bad entry, such as a negative length or an
            // unknown unit, or a list with no entries, leaves the inherited dashes unchanged.
            while (ok && !(rest = trim(rest)).empty()) {
                const auto sp = rest.find(' ');
                auto len = parseLength(rest.substr(0, sp), percentBase);
                ok = len && *len >= 0;
                if (ok) dash.push_back(*len);
                rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp);
            }
            if (ok && !dash.empty()) c.style.dash = std::move(dash);
        }
    }
    if (const auto& v = given.get(kStrokeDashoffset)) {
        if (auto o = parseLength(*v, percentBase)) c.style.dashOffset = *o;
    }
    // Not inherited.
    if (const auto& v = given.get(kOpacity)) {
        std::string_view t = trim(*v);
        const bool pct = !t.empty() && t.back() == '%';
        if (pct) t.remove_suffix(1);
        // "50%" and "0.5" both give 0.5; values outside [0, 1] are clamped.
        if (auto o = parseNumber(t)) c.opacity = std::clamp(pct ? *o / 100 : *o, 0.0, 1.0);
    }
    if (const auto& v = given.get(kMixBlendMode)) {
        if (auto m = blendMode(*v)) c.blendMode = *m;
    }
    // Any value other than "none" turns display back on for this element.
    if (const auto& v = given.get(kDisplay)) c.displayNone = lower(trim(*v)) == "none";
    // Inherited: a child can be "visible" inside a hidden group.
    if (const auto& v = given.get(kVisibility)) {
        // hidden and collapse both make the element invisible; visible clears what the parent
        // gave.
        if (auto k = keyword(*v, {"visible", "hidden", "collapse"})) c.invisible = *k != 0;
    }
    return c;
}

bool sameColor(const doc::Color& a, const doc::Color& b) {
    // A reference is a kind 2 to 4 with url text. Two references are the same when their texts are
    // identical, and a reference is never the same as a plain colour.
    const bool refA = a.kind >= 2 && a.kind <= 4 && !a.ref.empty();
    const bool refB = b.kind >= 2 && b.kind <= 4 && !b.ref.empty();
    if (refA || refB) return refA == refB && a.ref == b.ref;
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case 0:
            // Kind 0 compares its one ink value; the other components are not used by that kind.
            return a.c[0] == b.c[0];
        case 5:
            return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2];
        case 6:
        case 7:
            // Kinds 6 and 7 carry no value of their own to compare, so any two of the same kind
            // are equal.
            return true;
        default:
            // All four components are compared exactly, for the CMYK kinds and any other.
            return a.c == b.c;
    }
}

bool sameStyle(const doc::Style& a, const doc::Style& b) {
    auto samePaint = [](bool onA, const Color& ca, bool onB, const Color& cb) {
        if (onA != onB) return false;
        // When a paint is off on both sides, its colour is not compared.
        return !onA || sameColor(ca, cb);
    };
    return samePaint(a.fillPaint, a.fill, b.fillPaint, b.fill) &&
           samePaint(a.strokePaint, a.stroke, b.strokePaint, b.stroke) &&
           a.strokeWidth == b.strokeWidth && sameDash(a.dash, b.dash) &&
           a.dashOffset == b.dashOffset && a.cap == b.cap && a.join == b.join &&
           a.miterLimit == b.miterLimit && a.evenOdd == b.evenOdd;
}

namespace {

// applyStyle, or with no `attrs` only whether it would change anything.
bool editStyle(Attributes* attrs, const Computed& have, const Computed& want, int decimals,
               bool explicitPaints) {
    // The style attribute is read at the first change (most elements keep theirs).
    Declarations decls;
    // Without attrs, `changed` only records that some set call happened; with attrs, it also marks
    // that the style attribute was parsed into decls.
    bool changed = false;
    auto set = [&](const std::string& name, std::string value) {
        if (!attrs) {
            changed = true;
            return;
        }
        if (!changed) {
            // The existing style attribute is parsed only at the first change, so an element that
            // needs nothing written is never parsed.
            if (const std::string* s = findAttribute(*attrs, "style"))
                decls = parseDeclarations(*s);
            changed = true;
        }
        // The search runs from the back, so the last declaration of a name, the one that wins when
        // read, is the one replaced; an earlier duplicate stays as it was.
        for (auto it = decls.rbegin(); it != decls.rend(); ++it) {
            if (it->first == name) {
                it->second = std::move(value);
                return;
            }
        }
        decls.emplace_back(name, std::move(value));
    };
    auto paint = [&](const char* name, const char* dataName, bool on, const Color& col, bool haveOn,
                     const Color& haveCol) {
        // The two paints are the same when both are off, or both on with the same colour by
        // sameColor.
        const bool same = on == haveOn && (!on || sameColor(col, haveCol));
        // explicitPaints writes fill and stroke even when they match what the element has.
        if (same && !explicitPaints) return;
        set(name, paintText(Paint{on, col}, decimals));
        if (!attrs) return;
        // The exact colour of kinds 0 and 1 goes into the data attribute, for parsePaint to read
        // back while it still matches the written sRGB. Any other paint removes a record that
        // would be stale.
        if (on && (col.kind == 0 || col.kind == 1)) {
            setAttribute(*attrs, dataName, exactColorText(col, decimals));
        } else {
            removeAttribute(*attrs, dataName);
        }
    };
    const Style& w = want.style;
    const Style& h = have.style;
    paint("fill", "data-qv-fill", w.fillPaint, w.fill, h.fillPaint, h.fill);
    paint("stroke", "data-qv-stroke", w.strokePaint, w.stroke, h.strokePaint, h.stroke);
    if (w.evenOdd != h.evenOdd) set("fill-rule", w.evenOdd ? "evenodd" : "nonzero");
    if (w.strokeWidth != h.strokeWidth) set("stroke-width", formatNumber(w.strokeWidth, decimals));
    if (w.dash != h.dash) {
        std::string d;
        // Dash lengths are joined with commas; an empty list is written as "none", which
        // computeStyle reads as no dashes.
        for (double x : w.dash) d.append(d.empty() ? "" : ",").append(formatNumber(x, decimals));
        set("stroke-dasharray", d.empty() ? "none" : d);
    }
    if (w.dashOffset != h.dashOffset)
        set("stroke-dashoffset", formatNumber(w.dashOffset, decimals));
    if (w.cap != h.cap)
        set("stroke-linecap", w.cap == 1 ? "round" : w.cap == 2 ? "square" : "butt");
    if (w.join != h.join)
        set("stroke-linejoin", w.join == 1 ? "round" : w.join == 2 ? "bevel" : "miter");
    if (w.miterLimit != h.miterLimit)
        set("stroke-miterlimit", formatNumber(w.miterLimit, decimals));
    if (want.opacity != have.opacity) set("opacity", formatNumber(want.opacity, decimals));
    if (want.blendMode != have.blendMode) set("mix-blend-mode", blendName(want.blendMode));
    if (want.displayNone != have.displayNone) set("display", want.displayNone ? "none" : "inline");
    // The style attribute is rewritten only when something changed, keeping the declarations that
    // were there and adding new ones at the end.
    if (changed && attrs) setAttribute(*attrs, "style", writeDeclarations(decls));
    return changed;
}

}  // namespace

void applyStyle(Attributes& attrs, const Computed& have, const Computed& want, int decimals,
                bool explicitPaints) {
    // The boolean editStyle returns is not needed here: the attributes already hold the changes.
    editStyle(&attrs, have, want, decimals, explicitPaints);
}

bool styleChanges(const Computed& have, const Computed& want, bool explicitPaints) {
    // The decimals shape only the text written, which is not kept here.
    return editStyle(nullptr, have, want, 0, explicitPaints);
}

}  // namespace qv::svg
