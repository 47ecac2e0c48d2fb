// Style properties of SVG elements as the document model holds them: paints and colours,
// stroke settings, fill rule, opacity, blend mode and display, with CSS inheritance.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"

namespace qv::svg {

using Attributes = std::vector<std::pair<std::string, std::string>>;
using Declarations = std::vector<std::pair<std::string, std::string>>;

const std::string* findAttribute(const Attributes& attrs, std::string_view name);
void setAttribute(Attributes& attrs, std::string_view name, std::string value);
void removeAttribute(Attributes& attrs, std::string_view name);

// "fill:red; stroke : none" -> {{"fill","red"},{"stroke","none"}}; comments and empty
// declarations are skipped.
Declarations parseDeclarations(std::string_view style);
std::string writeDeclarations(const Declarations& decls);

// SVG's initial style: black fill, no stroke, width 1, butt caps, miter joins, limit 4.
doc::Style initialSvgStyle();

// Computed values: the inherited properties (the path style and the 'color' property
// that currentColor refers to) and the element's own non-inherited ones.
struct Computed {
    doc::Style style = initialSvgStyle();
    doc::Color color{5, {0, 0, 0, 0}, {}};
    double opacity = 1;
    int blendMode = 0;
    bool displayNone = false;  // display:none on this element (not inherited)
    bool invisible = false;    // visibility hidden or collapse (inherited)
};

// Kind of paint server an url(#id) refers to: 4 for gradients, 3 for anything else.
using PaintServerKind = std::function<std::int16_t(std::string_view id)>;

// The rules of a drawing's <style> sheets that select by element name, id and classes
// (for example "path", "#logo", ".warning", "g.shadow"; lists separated by commas). Rules
// with other selectors, and at-rules, do not apply.
class StyleSheet {
  public:
    void add(std::string_view css);
    bool empty() const { return rules_.empty(); }
    // The declarations of the rules selecting the element, weakest first.
    Declarations match(std::string_view localName, const Attributes& attrs) const;

  private:
    struct Rule {
        std::string tag, id;
        std::vector<std::string> classes;
        int specificity = 0;
        Declarations decls;
    };
    std::vector<Rule> rules_;
};

// The computed style of an element with these attributes inside `parent`. A property
// comes from the style attribute, else from the presentation attribute, else from the
// parent (inherited properties) or its initial value. Invalid values are ignored, as CSS
// does. Gray and process colours come from data-qv-fill / data-qv-stroke ("gray INK",
// "cmyk C M Y K") when the sRGB paint beside them is still their sRGB equivalent, or from an
// icc-color(profile, ...) with one (gray level, 0 = black) or four (CMYK) components.
// `sheet` (optional) adds its rules for an element of local name `element` between the
// presentation attributes and the style attribute.
Computed computeStyle(const Attributes& attrs, const Computed& parent,
                      const PaintServerKind& serverKind, double percentBase,
                      const StyleSheet* sheet = nullptr, std::string_view element = {});

// Changes `attrs` so that computeStyle(attrs, parent, ...) yields `want`, touching only the
// properties that differ (set in the style attribute, which overrides presentation
// attributes). `have` is what that computeStyle gives for `attrs` now. With `explicitPaints`
// the fill and stroke are written even when inherited.
void applyStyle(Attributes& attrs, const Computed& have, const Computed& want, int decimals,
                bool explicitPaints);
// Whether applyStyle(attrs, have, want, ..., explicitPaints) would change anything: most
// elements keep their style, and need no copy of their attributes to be written.
bool styleChanges(const Computed& have, const Computed& want, bool explicitPaints);

bool sameColor(const doc::Color& a, const doc::Color& b);
bool sameStyle(const doc::Style& a, const doc::Style& b);

// CSS text of a colour: #rrggbb when every component is on the 8-bit grid, else rgb() in
// percent; gray and process colours as their sRGB equivalent.
std::string cssColor(const doc::Color& c, int decimals);
// sRGB components (0..1) of a gray, process or RGB colour.
std::array<double, 3> toRgb(const doc::Color& c);
std::optional<doc::Color> parseColor(std::string_view text);

// Blend mode names of mix-blend-mode, 0 normal .. 15 luminosity.
const char* blendName(int mode);
std::optional<int> blendMode(std::string_view name);

// A length in user units: a number with an optional unit px, pt, pc, mm, cm, in, or % of
// `percentBase`. nullopt on anything else (with *badUnit set to the unit found).
std::optional<double> parseLength(std::string_view text, double percentBase,
                                  std::string* badUnit = nullptr);

}  // namespace qv::svg
