/*
 * Runs a scenario against one plug-in and writes a plain text transcript of everything observable.
 * runScenario adds the opened plug-in to a fresh Session, calls about, runs each step on the
 * registered filter and then shuts the plug-in down, printing the session's shown dialogs after
 * each stage. Each step resets the document to the scenario drawing and selects every selectable
 * path, while the session and the filter, with its kept parameter block, persist across steps.
 * Numbers go through formatNumber, so the same value always prints as the same text.
 */
#include "runner.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <ostream>
#include <sstream>

#include "host/dialogs/events.h"
#include "host/dialogs/manager.h"
#include "plugin_module.h"
#include "selection.h"
#include "session.h"

namespace qv::scenario {
namespace {

// Printable ASCII as it is, everything else as \xNN, in quotes.
std::string quote(std::string_view text) {
    // Quote and backslash are escaped as well, so the text cannot be confused with its delimiters:
    // a"b prints as "a\x22b".
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(ch);
        } else {
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out + "\"";
}

// Prints the horizontal coordinate, then the vertical one.
std::string point(const doc::Point& p) {
    return formatNumber(p.h) + " " + formatNumber(p.v);
}

std::string color(bool on, const doc::Color& c) {
    // Prints on or off, the color kind and each component; ref is printed only when it is not
    // empty.
    std::string out = on ? "on" : "off";
    out.append(" kind ").append(std::to_string(c.kind));
    for (double v : c.c) out.append(" ").append(formatNumber(v));
    if (!c.ref.empty()) out.append(" ref ").append(quote(c.ref));
    return out;
}

const char* typeName(doc::ArtType type) {
    switch (type) {
        case doc::ArtType::Group:
            return "group";
        case doc::ArtType::Path:
            return "path";
        case doc::ArtType::CompoundPath:
            return "compound";
        case doc::ArtType::Envelope:
            return "envelope";
        case doc::ArtType::Opaque:
            return "opaque";
        case doc::ArtType::Layer:
            return "layer";
        case doc::ArtType::Root:
            return "root";
    }
    // Reached only for a value outside the enumerators listed above.
    return "art";
}

void printOne(const doc::Document& document, doc::ArtId id, int depth, std::ostream& out) {
    const doc::Art* art = document.find(id);
    // An unknown ID prints nothing, and neither does its subtree.
    if (!art) return;
    // Indents two spaces per level. printArt starts layers at depth 2, which is four spaces.
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out << indent << typeName(art->type);
    // Layers print their name, locked and hidden. Other art prints selection, opacity and blend
    // mode.
    if (art->type == doc::ArtType::Layer) {
        out << " " << quote(art->name) << (art->locked ? " locked" : "")
            << (art->hidden ? " hidden" : "") << "\n";
    } else {
        out << (art->selected ? " selected" : "") << " opacity " << formatNumber(art->opacity)
            << " blend " << art->blendMode << "\n";
    }
    // Style lines are printed only for paths and compound paths. The dash offset is printed only
    // when a dash array is present.
    if (art->type == doc::ArtType::Path || art->type == doc::ArtType::CompoundPath) {
        const doc::Style& s = art->style;
        out << indent << "  fill " << color(s.fillPaint, s.fill) << (s.evenOdd ? " evenodd" : "")
            << "\n";
        out << indent << "  stroke " << color(s.strokePaint, s.stroke) << " width "
            << formatNumber(s.strokeWidth) << " cap " << s.cap << " join " << s.join << " miter "
            << formatNumber(s.miterLimit);
        if (!s.dash.empty()) {
            out << " dash";
            for (double d : s.dash) out << " " << formatNumber(d);
            out << " offset " << formatNumber(s.dashOffset);
        }
        out << "\n";
    }
    if (art->type == doc::ArtType::Path) {
        // Each anchor line shows the anchor point, then the in control point, then the out control
        // point.
        out << indent << "  " << (art->closed ? "closed" : "open") << " " << art->segments.size()
            << " anchors\n";
        for (const doc::Segment& seg : art->segments) {
            out << indent << "  " << point(seg.p) << " | " << point(seg.in) << " | "
                << point(seg.out) << (seg.corner ? " corner" : "") << "\n";
        }
    }
    if (art->type == doc::ArtType::Envelope) {
        const doc::Warp& w = art->warp;
        out << indent << "  warp " << w.style << " bend " << formatNumber(w.bend) << " h "
            << formatNumber(w.horizontal) << " v " << formatNumber(w.vertical)
            << (w.rotate90 ? " rotated" : "") << " fidelity " << w.fidelity << " flags " << w.flags
            << "\n";
    }
    // Children are printed depth-first in list order, each one level deeper.
    for (doc::ArtId child : art->children) printOne(document, child, depth + 1, out);
}

void printShown(host::Session& session, std::ostream& out) {
    // Variant alternatives not listed here print nothing.
    for (const adm::Shown& shown : session.dialogs().takeShown()) {
        if (const auto* e = std::get_if<adm::ErrorDialog>(&shown)) {
            out << "  error dialog " << quote(e->title) << " " << quote(e->message) << " code "
                << quote(e->code) << "\n";
        } else if (const auto* i = std::get_if<adm::InformationDialog>(&shown)) {
            out << "  dialog " << quote(i->title) << "\n";
            for (const std::string& text : i->texts) out << "    " << quote(text) << "\n";
        } else if (const auto* a = std::get_if<adm::Alert>(&shown)) {
            out << "  alert " << quote(a->text) << "\n";
        } else if (const auto* n = std::get_if<adm::EventNote>(&shown)) {
            out << "  note " << quote(n->text) << "\n";
        }
    }
}

void printBlock(const host::Session& session, const host::RegisteredFilter& filter,
                std::ostream& out) {
    const auto bytes = session.parameterBytes(filter);
    if (!bytes) {
        out << "  block none\n";
        return;
    }
    // Hex dump with 32 bytes per line and a space before every 4 bytes, so 6 bytes print as one
    // group of 8 digits and one of 4.
    static const char digits[] = "0123456789abcdef";
    out << "  block " << bytes->size() << " bytes";
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        if (i % 32 == 0) out << "\n   ";
        if (i % 4 == 0) out << " ";
        out << digits[(*bytes)[i] >> 4] << digits[(*bytes)[i] & 15];
    }
    out << "\n";
}

void runStep(host::Session& session, host::RegisteredFilter& filter, const Scenario& scenario,
             const Step& step, std::ostream& out) {
    out << (step.kind == Step::Kind::Case ? "case " : "repeat ") << quote(step.name) << "\n";
    // Each step starts again from the scenario drawing with every selectable path selected, so its
    // result does not depend on the art edits of earlier steps.
    session.setDocument(scenario.drawing);
    doc::Document& document = session.document();
    host::selectOnly(document, host::selectablePaths(document, document.root()));

    host::Invocation run;
    // A case step plays its scripted actions, and an optional cancel, through invoke. A repeat
    // step reruns the filter with the kept block and is skipped when there is none.
    if (step.kind == Step::Kind::Case) {
        for (const adm::Event& e : step.actions) out << "  action " << quote(e.describe()) << "\n";
        if (step.cancel) out << "  action \"cancel\"\n";
        run = session.invoke(filter,
                             std::make_shared<adm::ScriptEventSource>(step.actions, step.cancel));
    } else if (!filter.parameters) {
        out << "  no kept parameter block\n";
        return;
    } else {
        run = session.repeat(filter);
    }
    out << "  " << host::outcomeName(run.outcome);
    // Selector and code are printed only for runs that were not applied, and the art only for runs
    // that were.
    if (!run.applied())
        out << " " << quote(run.selector) << " code " << host::describeCode(run.code);
    if (!run.message.empty()) out << " " << quote(run.message);
    out << "\n";
    printShown(session, out);
    printBlock(session, filter, out);
    if (run.applied()) printArt(session.document(), out);
}

}  // namespace

std::string formatNumber(double value) {
    // NaN and zero are handled first so the output stays stable; negative zero also prints as 0.
    if (std::isnan(value)) return "nan";
    if (value == 0) return "0";  // never "-0"
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back to the same double, so
    // 0.1 prints as 0.1.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

void printArt(const doc::Document& document, std::ostream& out) {
    out << "  art\n";
    const doc::Art* root = document.find(document.root());
    if (root)
        for (doc::ArtId layer : root->children) printOne(document, layer, 2, out);
    // Each symbol prints its name, an unlisted mark and the count of its art, not the art itself.
    for (const doc::Symbol& symbol : document.symbols) {
        out << "  symbol " << quote(symbol.name) << (symbol.listed ? "" : " unlisted") << " "
            << symbol.art.size() << " art\n";
    }
}

int runScenario(const Scenario& scenario, const ModuleOpener& open, std::ostream& out) {
    out << "scenario " << quote(scenario.filter) << " seed " << scenario.seed << "\n";
    host::Session session(host::SessionOptions{.seed = scenario.seed});
    host::LoadedPlugin* plugin = nullptr;
    // If opening or adding fails, the exception text and any shown dialogs are printed and the
    // function returns 1 without a shutdown.
    try {
        plugin = &session.add(open(scenario.filter));
    } catch (const std::exception& e) {
        out << "startup failed " << quote(e.what()) << "\n";
        printShown(session, out);
        return 1;
    }
    out << "startup " << quote(plugin->deliverable()) << "\n";
    printShown(session, out);

    const QvErr about = session.about(*plugin);
    out << "about code " << host::describeCode(about) << "\n";
    printShown(session, out);

    host::RegisteredFilter* filter = session.filterOf(*plugin);
    // A plug-in with no registered filter skips every step but is still shut down.
    if (!filter) {
        out << "no filter registered\n";
    } else {
        out << "filter " << quote(filter->category) << " " << quote(filter->title) << "\n";
        for (const Step& step : scenario.steps) runStep(session, *filter, scenario, step, out);
    }

    const QvErr shutdown = session.shutdown(*plugin);
    out << "shutdown code " << host::describeCode(shutdown) << "\n";
    printShown(session, out);
    // Printed after shutdown, so acquisitions the plug-in never released show as a nonzero count.
    out << "acquisitions outstanding " << plugin->outstandingAcquisitions() << "\n";
    // Returns 0 even when steps fail; only a startup failure returns 1.
    return 0;
}

}  // namespace qv::scenario
