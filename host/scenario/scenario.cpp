/*
 * Turns the text of a scenario file into a Scenario: a drawing, a filter name, a seed and a list
 * of steps. Reader walks the text one line at a time, splits each line into words and hands them
 * to statement(), which fills the drawing or the step list. Every error is thrown as a
 * ScenarioError that starts with the file name and the line number. Checks that need the whole
 * file come after the last line: a filter and at least one step must be present, and any swatches
 * read are put into the drawing.
 */
#include "scenario.h"

#include <charconv>
#include <optional>
#include <utility>

#include "host_services.h"
#include "svg/geometry.h"

namespace qv::scenario {
namespace {

// The words of one line; a quoted part keeps its blanks and loses its quotes.
std::vector<std::string> splitWords(std::string_view line, const std::string& where) {
    // A blank, a tab or a carriage return ends a word, so CRLF lines split the same as LF lines. A
    // quote may open in the middle of a word: `d="M 0 0 L 1 1"` becomes the single word `d=M 0 0 L
    // 1 1`, and `"Sea Blue"` becomes `Sea Blue`.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] != '"') {
                word.push_back(line[i++]);
                continue;
            }
            for (++i;; ++i) {
                if (i >= line.size()) throw ScenarioError(where + ": unterminated quoted text");
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word.push_back(line[i]);
            }
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

// The whole word must parse, so "1.5x" fails. Because std::from_chars is used, a leading '+' is
// refused, while "nan" and "inf" are accepted; the callers' range checks are written as negations
// so that NaN fails them too.
double number(std::string_view text, const std::string& where, std::string_view what) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw ScenarioError(where + ": " + std::string(what) + " '" + std::string(text) +
                            "' is not a number");
    return value;
}

// "#rrggbb" as an RGB colour; "none" as no paint (the paint flag off, black kept).
std::pair<bool, doc::Color> paint(std::string_view text, const std::string& where) {
    // The colour kept for "none" is black, so a later output of the style still has a defined
    // colour.
    if (text == "none") return {false, doc::Color{5, {0, 0, 0, 0}, {}}};
    unsigned value = 0;
    if (text.size() == 7 && text[0] == '#') {
        const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
        if (ec == std::errc() && end == text.data() + 7) {
            // Each byte is scaled to 0..1. For example, "#3366cc" gives 0x33/255 = 0.2, 0x66/255 =
            // 0.4 and 0xcc/255 = 0.8.
            return {true, doc::Color{5,
                                     {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                                      (value & 0xFF) / 255.0, 0},
                                     {}}};
        }
    }
    throw ScenarioError(where + ": paint '" + std::string(text) + "' is neither #rrggbb nor none");
}

// Holds the parse state across lines: where_ for messages, the scenario being built, the last
// layer, which receives later paths, and the swatches gathered so far.
class Reader {
  public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    Scenario read(std::string_view text) {
        std::size_t lineNumber = 0;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            ++lineNumber;
            // Set before each line is split, so errors from splitWords and from statement() both
            // name the line.
            where_ = source_ + ":" + std::to_string(lineNumber);
            const std::vector<std::string> words = splitWords(line, where_);
            // A '#' opens a comment only as the first word. Empty lines and lines of blanks are
            // skipped too.
            if (words.empty() || words[0].starts_with('#')) continue;
            statement(words);
        }
        // Errors about the whole file carry the file name without a line number.
        where_ = source_;
        if (scenario_.filter.empty()) fail("no 'filter' line");
        if (scenario_.steps.empty()) fail("no 'case' or 'repeat' line");
        // The drawing's swatches are replaced once, after all lines have been read, so every
        // `swatch` line adds to one new list. If the file has no `swatch` line, the drawing keeps
        // its own swatches.
        if (swatches_)
            host::replaceColourSwatches(scenario_.drawing.swatches, std::move(*swatches_));
        return std::move(scenario_);
    }

  private:
    [[noreturn]] void fail(const std::string& problem) const {
        throw ScenarioError(where_ + ": " + problem);
    }

    // `n` counts the keyword too: `size` checks for 3 words and says it takes 2 values.
    void count(const std::vector<std::string>& words, std::size_t n) const {
        if (words.size() != n)
            fail("'" + words[0] + "' takes " + std::to_string(n - 1) + " value(s)");
    }

    void statement(const std::vector<std::string>& words) {
        const std::string& key = words[0];
        doc::Document& drawing = scenario_.drawing;
        if (key == "filter") {
            count(words, 2);
            scenario_.filter = words[1];
        } else if (key == "seed") {
            count(words, 2);
            const auto& w = words[1];
            const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), scenario_.seed);
            if (ec != std::errc() || end != w.data() + w.size())
                fail("seed '" + w + "' is not a whole number");
        } else if (key == "size") {
            count(words, 3);
            // Each path is flipped with the height known when it is read. A `size` line after the
            // first layer is refused, and paths can only come after a layer, so no path is ever
            // flipped with an old height.
            if (layer_ != doc::kNoArt) fail("'size' comes before the first layer");
            drawing.width = number(words[1], where_, "width");
            drawing.height = number(words[2], where_, "height");
            // The negated test also refuses NaN widths and heights.
            if (!(drawing.width > 0 && drawing.height > 0)) fail("the artboard must not be empty");
        } else if (key == "swatch") {
            count(words, 5);
            doc::Color c{5, {}, {}};
            for (int i = 0; i < 3; ++i) {
                const auto k = static_cast<std::size_t>(i);
                c.c[k] = number(words[k + 2], where_, "colour value");
                if (!(c.c[k] >= 0 && c.c[k] <= 1)) fail("colour values lie between 0 and 1");
            }
            if (!swatches_) swatches_.emplace();
            swatches_->push_back(doc::Swatch{words[1], c});
        } else if (key == "layer") {
            // Each `layer` statement creates a new layer and sends later paths to it. The name is
            // empty when none is given.
            layer_ = drawing.create(doc::ArtType::Layer, drawing.root(), 0);
            doc::Art& art = drawing.modify(layer_);
            art.name = words.size() > 1 ? words[1] : "";
            for (std::size_t i = 2; i < words.size(); ++i) {
                if (words[i] == "locked") {
                    art.locked = true;
                } else if (words[i] == "hidden") {
                    art.hidden = true;
                } else {
                    fail("a layer is 'locked' or 'hidden', not '" + words[i] + "'");
                }
            }
        } else if (key == "path" || key == "compound") {
            shape(words, key == "compound");
        } else if (key == "case" || key == "repeat") {
            step(words, key == "repeat");
        } else {
            fail("unknown statement '" + key + "'");
        }
    }

    void shape(const std::vector<std::string>& words, bool compound) {
        if (layer_ == doc::kNoArt) fail("a path before the first 'layer'");
        // Defaults when no key is given: black fill, no stroke and opacity 1. When a key appears
        // twice, the later one wins, `d=` included.
        doc::Style style;
        style.fillPaint = true;
        style.fill = doc::Color{5, {0, 0, 0, 0}, {}};
        style.strokePaint = false;
        style.stroke = doc::Color{5, {0, 0, 0, 0}, {}};
        double opacity = 1;
        std::optional<std::string> data;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i];
            const std::size_t eq = w.find('=');
            const std::string name = w.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : w.substr(eq + 1);
            // `evenodd` is the only key allowed without '='. Any other bare word is an error.
            if (name == "evenodd" && eq == std::string::npos) {
                style.evenOdd = true;
            } else if (eq == std::string::npos) {
                fail("'" + w + "' is not KEY=VALUE");
            } else if (name == "fill") {
                std::tie(style.fillPaint, style.fill) = paint(value, where_);
            } else if (name == "stroke") {
                std::tie(style.strokePaint, style.stroke) = paint(value, where_);
            } else if (name == "stroke-width") {
                style.strokeWidth = number(value, where_, "stroke-width");
            } else if (name == "opacity") {
                opacity = number(value, where_, "opacity");
                if (!(opacity >= 0 && opacity <= 1)) fail("opacity lies between 0 and 1");
            } else if (name == "d") {
                data = value;
            } else {
                fail("unknown key '" + name + "'");
            }
        }
        if (!data) fail("a path needs its data, d=\"...\"");
        std::vector<svg::Subpath> subpaths;
        std::string error;
        if (!svg::parsePathData(*data, subpaths, &error)) fail("path data: " + error);
        if (subpaths.empty()) fail("path data without a subpath");
        // A plain path must have exactly one subpath. Several subpaths need `compound`.
        if (!compound && subpaths.size() > 1) fail("a path has one subpath; use 'compound'");

        // SVG's y axis points down from the artboard's top; the document's points up.
        const svg::Matrix flip{1, 0, 0, -1, 0, scenario_.drawing.height};
        doc::Document& drawing = scenario_.drawing;
        auto member = [&](doc::ArtId parent, const svg::Subpath& sp) {
            const doc::ArtId id = drawing.create(doc::ArtType::Path, parent, 0);
            doc::Art& art = drawing.modify(id);
            art.closed = sp.closed;
            art.style = style;
            for (doc::Segment s : sp.segments) {
                s.p = flip.apply(s.p);
                s.in = flip.apply(s.in);
                s.out = flip.apply(s.out);
                art.segments.push_back(s);
            }
            return id;
        };
        if (!compound) {
            // A plain path carries its opacity itself. For a compound path, the opacity goes on
            // the group and each member gets only the style.
            drawing.modify(member(layer_, subpaths.front())).opacity = opacity;
            return;
        }
        const doc::ArtId group = drawing.create(doc::ArtType::CompoundPath, layer_, 0);
        drawing.modify(group).style = style;
        drawing.modify(group).opacity = opacity;
        // A compound path lists its members in subpath order.
        for (std::size_t i = subpaths.size(); i-- > 0;) member(group, subpaths[i]);
    }

    void step(const std::vector<std::string>& words, bool repeat) {
        // `--cancel` is handled here. Every other word is checked against the dialog-action
        // options of `qvhost apply`, and an option that takes a value uses up the word after it.
        if (words.size() < 2) fail("'" + words[0] + "' needs a name");
        Step s;
        s.kind = repeat ? Step::Kind::Repeat : Step::Kind::Case;
        s.name = words[1];
        if (repeat && words.size() > 2) fail("'repeat' takes no dialog actions");
        for (std::size_t i = 2; i < words.size(); ++i) {
            const std::string& option = words[i];
            if (option == "--cancel") {
                s.cancel = true;
                continue;
            }
            bool takesArgument = false;
            if (!adm::isScriptActionOption(option, &takesArgument))
                fail("unknown dialog action '" + option + "'");
            std::string argument;
            if (takesArgument) {
                if (++i >= words.size()) fail("'" + option + "' needs a value");
                argument = words[i];
            }
            try {
                s.actions.push_back(adm::parseScriptAction(option, argument));
            } catch (const adm::DialogScriptError& e) {
                // A malformed action value is rethrown as a ScenarioError, so its message gains
                // the file and line.
                fail(e.what());
            }
        }
        scenario_.steps.push_back(std::move(s));
    }

    std::string source_;
    std::string where_;
    Scenario scenario_;
    doc::ArtId layer_ = doc::kNoArt;
    std::optional<std::vector<doc::Swatch>> swatches_;
};

}  // namespace

// Each call uses a fresh Reader, so no state carries over from one parse to the next.
Scenario parseScenario(std::string_view text, const std::string& source) {
    return Reader(source).read(text);
}

}  // namespace qv::scenario
