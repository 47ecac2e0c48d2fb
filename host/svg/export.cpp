// Writing the document as SVG. An element read from a file is written back from its kept
// attributes; the exporter reads those attributes again exactly as the importer did and
// compares the result with the document (a path whose geometry still has the fingerprint the
// importer kept needs no reading): an unchanged element comes out as it went in, a changed
// style touches only the properties that differ, changed geometry becomes new path data. New
// art gets fresh ids; copies that carry another art's id too. The text goes into the file
// element by element as it is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <unordered_set>

#include "svg/internal.h"
#include "svg/markup.h"
#include "svg/svg.h"
#include "system/file_modes.h"
#include "system/interrupt_cleanup.h"
#include "system/leftovers.h"
#include "system/parallel.h"
#include "warp/warp.h"

namespace qv::svg {

using doc::Art;
using doc::ArtId;
using doc::ArtType;
using doc::Document;
using namespace detail;

namespace {

constexpr const char* kInkscapeNs = "http://www.inkscape.org/namespaces/inkscape";
constexpr const char* kSodipodiNs = "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd";

struct Failure {
    std::string message;
};

using Lookup = std::function<const Art*(ArtId)>;

std::string prefixOf(std::string_view qname) {
    const auto c = qname.find(':');
    return c == std::string_view::npos ? std::string() : std::string(qname.substr(0, c + 1));
}

// A subpath of the art being written, where the document holds it.
struct HeldSubpath {
    const std::vector<doc::Segment>* segments;
    bool closed;
};

// The subpaths copied into `out`, whose room is used again.
void copyHeld(std::span<const HeldSubpath> held, std::vector<Subpath>& out) {
    out.resize(held.size());
    for (std::size_t k = 0; k < held.size(); ++k) {
        out[k].segments.assign(held[k].segments->begin(), held[k].segments->end());
        out[k].closed = held[k].closed;
    }
}

bool sameGeometry(const std::vector<Subpath>& a, std::span<const HeldSubpath> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].closed != b[i].closed || a[i].segments.size() != b[i].segments->size())
            return false;
        for (std::size_t j = 0; j < a[i].segments.size(); ++j) {
            const auto& s = a[i].segments[j];
            const auto& t = (*b[i].segments)[j];
            if (!(s.p == t.p && s.in == t.in && s.out == t.out)) return false;
        }
    }
    return true;
}

// Whether a path element's data certainly reads as other geometry than `current`: its first
// anchor or that anchor's outgoing handle differ. Only the first two commands are read (the
// later ones, a closing command and the recorded end handles change neither), so a changed
// path is told from an unchanged one without reading all its data again; equal starts leave
// the answer to the whole comparison.
bool startDiffers(std::string_view element, const Attributes& attrs,
                  std::optional<std::string_view> pathData, const Matrix& toArtwork,
                  std::span<const HeldSubpath> current) {
    if (localName(element) != "path" || current.empty() || current.front().segments->empty())
        return false;
    if (!pathData) {
        const std::string* own = findAttribute(attrs, "d");
        if (!own) return false;
        pathData = *own;
    }
    const std::string_view d = *pathData;
    // The data up to its third command letter ('e' and 'E' belong to numbers).
    std::size_t end = 0;
    int commands = 0;
    for (; end < d.size(); ++end) {
        const char c = d[end];
        if (isAsciiLetter(c) && c != 'e' && c != 'E' && ++commands == 3) break;
    }
    if (end == d.size()) return false;  // short data: the whole comparison is as quick
    thread_local std::vector<Subpath> read;
    if (!parsePathData(d.substr(0, end), read, nullptr) || read.empty() ||
        read.front().segments.size() < 2) {
        return false;
    }
    // Placed as the whole data is placed in artwork coordinates.
    const doc::Segment& a = read.front().segments.front();
    const doc::Segment& b = current.front().segments->front();
    return !(toArtwork.apply(a.p) == b.p && toArtwork.apply(a.out) == b.out);
}

// Ids written as id="..." inside kept XML.
void collectIds(std::string_view xml, std::unordered_set<std::string>& ids) {
    for (std::size_t p = xml.find("id="); p != std::string_view::npos; p = xml.find("id=", p + 3)) {
        if (p == 0 || !std::isspace(static_cast<unsigned char>(xml[p - 1])) || p + 3 >= xml.size())
            continue;
        const char q = xml[p + 3];
        if (q != '"' && q != '\'') continue;
        const auto e = xml.find(q, p + 4);
        if (e == std::string_view::npos) continue;
        ids.emplace(xml.substr(p + 4, e - p - 4));
    }
}

// A layer without an element of its own: top-level content that was not in a layer.
bool writtenWithoutElement(const Art& layer) {
    return layer.svgElement.empty() && layer.name.empty() && !layer.locked && !layer.hidden &&
           layer.opacity == 1 && layer.blendMode == 0;
}

// Inkscape's namespaces that a layer's attributes use.
struct LayerNamespaces {
    bool inkscape = false, sodipodi = false;
};

// A layer's name, lock and layer mark set in Inkscape's attributes where its element does not
// already say so.
LayerNamespaces layerAttributes(const Art& a, Attributes& attrs) {
    LayerNamespaces used;
    if (a.svgElement.empty()) {
        attrs.emplace_back("inkscape:groupmode", "layer");
        used.inkscape = true;
    }
    const std::string* label = findAttribute(attrs, "inkscape:label");
    if (a.name != (label ? *label : std::string())) {
        setAttribute(attrs, "inkscape:label", a.name);
        used.inkscape = true;
    }
    const std::string* ins = findAttribute(attrs, "sodipodi:insensitive");
    if (a.locked != (ins && *ins == "true")) {
        if (a.locked) {
            setAttribute(attrs, "sodipodi:insensitive", "true");
            used.sodipodi = true;
        } else {
            removeAttribute(attrs, "sodipodi:insensitive");
        }
    }
    return used;
}

// Coordinates a filter wrote in single precision print as the decimals it meant, before they
// go back into the element's own coordinate system (`inv`, from artwork coordinates).
doc::Point placeInElement(doc::Point p, const Matrix& inv) {
    return inv.apply(doc::Point{shortestSingle(p.h), shortestSingle(p.v)});
}

void placeInElement(std::vector<doc::Segment>& segments, const Matrix& inv) {
    for (doc::Segment& s : segments) {
        s.p = placeInElement(s.p, inv);
        s.in = placeInElement(s.in, inv);
        s.out = placeInElement(s.out, inv);
    }
}

void placeInElement(std::vector<Subpath>& geometry, const Matrix& inv) {
    for (Subpath& sp : geometry) placeInElement(sp.segments, inv);
}

// What endsText reads of the geometry (the closing, the first and the last segment of each
// subpath), placed in the element as placeInElement places it.
std::vector<Subpath> placedEnds(std::span<const HeldSubpath> geometry, const Matrix& inv) {
    std::vector<Subpath> ends;
    ends.reserve(geometry.size());
    for (const HeldSubpath& sp : geometry) {
        Subpath& e = ends.emplace_back();
        e.closed = sp.closed;
        if (sp.closed || sp.segments->empty()) continue;
        e.segments.push_back(sp.segments->front());
        if (sp.segments->size() > 1) e.segments.push_back(sp.segments->back());
        placeInElement(e.segments, inv);
    }
    return ends;
}

// Kept XML (an opaque art's element, a shape's content) parsed as a fragment: whole, blank text
// and comments included, to be written out again; parse_default is enough to look into it.
bool parseKept(const std::string& xml, pugi::xml_document& frag,
               unsigned flags = pugi::parse_full | pugi::parse_ws_pcdata) {
    return frag.load_buffer(xml.data(), xml.size(), flags | pugi::parse_fragment,
                            pugi::encoding_utf8);
}

// Whether kept XML's node can stand inside an element (a declaration or a document type
// cannot: such a node is left out).
bool fitsInElement(const pugi::xml_node& n) {
    switch (n.type()) {
        case pugi::node_element:
        case pugi::node_pcdata:
        case pugi::node_cdata:
        case pugi::node_comment:
        case pugi::node_pi:
            return true;
        default:
            return false;
    }
}

class Exporter {
  public:
    // The text goes to `out` as it is written.
    Exporter(const Document& doc, const ExportOptions& opt, pugi::xml_writer& out)
        : doc_(doc), opt_(opt), markup_(out) {}
    // Writes the SVG text; throws Failure for art that cannot be written.
    void run();

  private:
    [[noreturn]] void fail(const Art& a, const std::string& what) const {
        throw Failure{"art " + std::to_string(a.id) +
                      (a.svgId.empty() ? std::string() : " (id \"" + a.svgId + "\")") + ": " +
                      what};
    }
    std::string freshId(const char* stem) {
        for (;;) {
            std::string id = std::string("qv-") + stem + "-" + std::to_string(++counters_[stem]);
            if (used_.insert(id).second) return id;
        }
    }
    // The id an element is written with: the one it was read with; a fresh one for new art
    // and for copies (the document clears their svgId; they carry the original's id
    // attribute).
    std::string idFor(const Art& a, const char* stem, const Attributes& attrs, bool isNew) {
        // The warped view is drawn again at every save: it carries no ids.
        if (inWarped_) return std::string();
        if (inSymbol_) {
            // Symbol art keeps an id of its own that the drawing does not use.
            if (!a.svgId.empty() && !documentIds_.count(a.svgId) &&
                symbolIds_.insert(a.svgId).second) {
                return a.svgId;
            }
            return isNew || !a.svgId.empty() || findAttribute(attrs, "id") ? freshId(stem)
                                                                           : std::string();
        }
        // The id read from the file stays, even one the file used twice.
        if (!a.svgId.empty()) return a.svgId;
        return isNew || findAttribute(attrs, "id") ? freshId(stem) : std::string();
    }
    void noteIds(const Art& a) {
        if (!a.svgId.empty()) used_.insert(a.svgId);
        if (!a.opaqueXml.empty()) collectIds(a.opaqueXml, used_);
    }

    // A new line and two blanks per level of depth before an element (or an end tag).
    void indent(int depth) {
        indentation_.resize(1 + 2 * static_cast<std::size_t>(depth), ' ');
        markup_.text(indentation_);
    }
    void openElement(std::string_view name, int depth) {
        indent(depth);
        markup_.open(name);
    }
    // Ends an element; one that holds something ends on a line of its own.
    void closeElement(int depth) {
        if (markup_.holdsContent()) indent(depth);
        markup_.close();
    }
    void setId(Attributes& attrs, const std::string& id) {
        if (id.empty()) return;
        if (findAttribute(attrs, "id"))
            setAttribute(attrs, "id", id);
        else
            attrs.insert(attrs.begin(), {"id", id});
    }

    // What writing a path works out before it writes anything: whether its geometry is what
    // its kept attributes read as in its place and, when it is, the style they give there.
    // Pure, so that it can be worked out ahead on other threads.
    struct PathCheck {
        bool unchanged = false;
        std::unique_ptr<Computed> have;  // on the heap: a check without one is 16 bytes
    };
    PathCheck checkPath(const Art& a, const Computed& ctx, const Matrix& ctm) const;
    bool unchangedGeometry(const Art& a, std::span<const HeldSubpath> current,
                           const Matrix& toArtwork) const;

    void writeChildren(const Art& a, const Lookup& find, const Computed& ctx, const Matrix& ctm,
                       int depth);
    void writeArt(const Art& a, const Lookup& find, const Computed& ctx, const Matrix& ctm,
                  int depth, PathCheck* check = nullptr);
    void writePath(const Art& a, const Lookup& find, const Computed& ctx, const Matrix& ctm,
                   int depth, PathCheck* check);
    void writeOpaque(const Art& a, const Matrix& ctm, int depth);
    void writeKept(const Art& a);  // a shape element's kept content
    void writeContainer(const Art& a, const Lookup& find, const Computed& ctx, const Matrix& ctm,
                        int depth);
    void writeEnvelopeContent(const Art& a, const Lookup& find, const Computed& inner,
                              const Matrix& m, int depth);
    std::optional<doc::Rect> recordedBounds(const Art& a, const Lookup& find) const;
    void warpedCopy(const Art& a, const Lookup& find, const warp::Warp& w, std::vector<Art>& out);

    double percentBase() const { return std::hypot(frame_.width, frame_.height) / std::sqrt(2.0); }

    const Document& doc_;
    ExportOptions opt_;
    Markup markup_;  // what run() wrote
    std::string indentation_ = "\n";
    Frame frame_;
    int decimals_ = 9;
    PaintServerKind kind_;
    StyleSheet sheet_;
    std::map<std::string, std::string> servers_;
    std::unordered_set<std::string> used_;
    std::map<std::string, int> counters_;
    bool inSymbol_ = false;
    // Inside an envelope, each path's geometry as a reader of the written file gets it (the
    // warped view is drawn from that, so that reopening and saving again draws it the same).
    int envelopeDepth_ = 0;
    bool inWarped_ = false;

    // Path data waiting to be formatted: where its element's "d" goes and the geometry it
    // will hold.
    struct PendingData {
        Markup::Hole d;
        std::vector<HeldSubpath> geometry;  // in artwork coordinates: the document's, or
        std::vector<Subpath> own;           // a copy of art that ends before its batch
        Matrix inv;                         // to the element's own
        std::size_t segments = 0;
    };
    // From this many sibling paths on, their checks are worked out ahead on the other cores,
    // this many a batch.
    static constexpr std::size_t kChecksAheadFrom = 256;
    static constexpr std::size_t kChecksPerBatch = 64;
    static constexpr std::size_t kBatchSegments = 1 << 16;     // a batch (about 3 MB of text)
    static constexpr std::size_t kParallelSegments = 1 << 13;  // a batch worth the threads
    void deferPathData(Markup::Hole d, std::vector<HeldSubpath> geometry, const Matrix& inv);
    void writePendingData();
    std::vector<PendingData> pending_;
    std::size_t pendingSegments_ = 0;
    std::map<const Art*, std::vector<Subpath>> readBack_;
    std::set<std::string> symbolIds_;
    std::unordered_set<std::string> documentIds_;  // used_ before the symbols' ids
    std::string prefix_;  // of SVG elements, as the root element has it ("svg:" or none)
};

void Exporter::writeChildren(const Art& a, const Lookup& find, const Computed& ctx,
                             const Matrix& ctm, int depth) {
    // Children are listed front to back; SVG paints back to front.
    const auto inOrder = [&] {
        for (auto it = a.children.rbegin(); it != a.children.rend(); ++it) {
            if (const Art* k = find(*it)) writeArt(*k, find, ctx, ctm, depth);
        }
    };
    // Many paths side by side (most of a large drawing): their checks are worked out on the
    // other cores, batch by batch, ahead of the writing. Inside an envelope the art may be
    // drawn for this save only, and is checked as it is written.
    if (a.children.size() < kChecksAheadFrom || envelopeDepth_ > 0 || inWarped_) return inOrder();
    std::vector<const Art*> kids;
    kids.reserve(a.children.size());
    std::size_t paths = 0;  // read from the file: the ones that have something to check
    for (auto it = a.children.rbegin(); it != a.children.rend(); ++it) {
        if (const Art* k = find(*it)) {
            kids.push_back(k);
            paths += k->type == ArtType::Path && !k->svgElement.empty() ? 1 : 0;
        }
    }
    const unsigned helpers = paths < kChecksAheadFrom ? 0 : sys::coreCount() - 1;
    if (helpers == 0) return inOrder();
    std::vector<PathCheck> checks(kids.size());
    std::vector<std::size_t> ends;
    for (std::size_t i = kChecksPerBatch; i < kids.size(); i += kChecksPerBatch) ends.push_back(i);
    ends.push_back(kids.size());
    sys::WorkAhead ahead(
        std::move(ends),
        [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (kids[i]->type == ArtType::Path) checks[i] = checkPath(*kids[i], ctx, ctm);
            }
        },
        helpers);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        ahead.await(i);
        writeArt(*kids[i], find, ctx, ctm, depth,
                 kids[i]->type == ArtType::Path ? &checks[i] : nullptr);
    }
}

void Exporter::writeArt(const Art& a, const Lookup& find, const Computed& ctx, const Matrix& ctm,
                        int depth, PathCheck* check) {
    switch (a.type) {
        case ArtType::Path:
        case ArtType::CompoundPath:
            return writePath(a, find, ctx, ctm, depth, check);
        case ArtType::Opaque:
            return writeOpaque(a, ctm, depth);
        case ArtType::Group:
        case ArtType::Layer:
        case ArtType::Envelope:
            return writeContainer(a, find, ctx, ctm, depth);
        case ArtType::Root:
            return writeChildren(a, find, ctx, ctm, depth);
    }
}

// The matrix from an element's own coordinates to artwork coordinates: its parent's and its
// own transform.
Matrix toArtworkOf(const Art& a, const Matrix& ctm) {
    Matrix own;
    if (!elementTransform(*a.svgAttributes, own, nullptr)) own = Matrix{};
    return ctm * own;
}

// Unchanged: the geometry is what the kept attributes read as here. Its fingerprint as read
// tells most unchanged elements without reading their data again.
bool Exporter::unchangedGeometry(const Art& a, std::span<const HeldSubpath> current,
                                 const Matrix& toArtwork) const {
    if (opt_.rewriteAllPaths || a.svgElement.empty()) return false;
    const Attributes& kept = *a.svgAttributes;
    const Viewport viewport{frame_.width, frame_.height};
    GeometryKey key(toArtwork, viewport);
    for (const HeldSubpath& sp : current) key.add(*sp.segments, sp.closed);
    std::vector<Subpath> read;
    const std::optional<std::string_view> data = keptPathData(a);
    return a.svgReadKey.same(key.result()) ||
           (!startDiffers(a.svgElement, kept, data, toArtwork, current) &&
            shapeGeometry(a.svgElement, kept, toArtwork, viewport, read, nullptr, data) &&
            sameGeometry(read, current));
}

// For a path (not a compound path): the same answers writePath works out itself.
Exporter::PathCheck Exporter::checkPath(const Art& a, const Computed& ctx,
                                        const Matrix& ctm) const {
    const HeldSubpath held{&a.segments, a.closed};
    PathCheck check;
    check.unchanged = unchangedGeometry(a, std::span(&held, 1), toArtworkOf(a, ctm));
    if (check.unchanged) {
        check.have = std::make_unique<Computed>(computeStyle(
            *a.svgAttributes, ctx, kind_, percentBase(), &sheet_, localName(a.svgElement)));
    }
    return check;
}

void Exporter::writePath(const Art& a, const Lookup& find, const Computed& ctx, const Matrix& ctm,
                         int depth, PathCheck* check) {
    std::vector<HeldSubpath> current;
    if (a.type == ArtType::Path) {
        current.push_back({&a.segments, a.closed});
    } else {
        for (ArtId m : a.children) {
            if (const Art* p = find(m); p && p->type == ArtType::Path) {
                current.push_back({&p->segments, p->closed});
            }
        }
    }
    // Art with no segments left (a compound path whose members were all disposed of, a new
    // path never given any) draws nothing and has no path data to write: it is left out.
    if (std::all_of(current.begin(), current.end(),
                    [](const HeldSubpath& sp) { return sp.segments->empty(); }))
        return;
    // x − x is 0 for a finite x and NaN otherwise: one test for a whole path.
    double noise = 0;
    for (const HeldSubpath& sp : current) {
        for (const doc::Segment& s : *sp.segments) {
            noise += (s.p.h - s.p.h) + (s.p.v - s.p.v) + (s.in.h - s.in.h) + (s.in.v - s.in.v) +
                     (s.out.h - s.out.h) + (s.out.v - s.out.v);
        }
    }
    if (noise != 0) fail(a, "a coordinate is not a finite number");
    const Attributes& kept = *a.svgAttributes;
    std::string name = a.svgElement.empty() ? prefix_ + "path" : a.svgElement;
    const Matrix toArtwork = toArtworkOf(a, ctm);
    const Viewport viewport{frame_.width, frame_.height};
    const bool unchanged = check ? check->unchanged : unchangedGeometry(a, current, toArtwork);
    // The attributes written: the kept ones as they are, or an edited copy once anything
    // changes (most elements of a large drawing are written as they were read).
    const Attributes* attrs = &kept;
    Attributes edited;
    const auto edit = [&]() -> Attributes& {
        if (attrs != &edited) {
            edited = kept;
            attrs = &edited;
        }
        return edited;
    };
    std::vector<Subpath> newGeometry;  // the new geometry, in artwork coordinates until placed
    std::optional<Matrix> inv;         // from artwork coordinates to the element's own
    // New path data is formatted in batches on the cores, after its element is made; only an
    // envelope's content needs its text at once, to read it back.
    const bool readBack = envelopeDepth_ > 0 && !inWarped_;
    const bool deferData = !readBack;
    if (!unchanged) {
        attrs = &edited;
        bool dropTransform = false;
        inv = toArtwork.inverse();
        if (!inv) {
            dropTransform = true;
            inv = ctm.inverse();
            if (!inv) fail(a, "its group's transform cannot be inverted");
        }
        // Deferred data is read from the document, placed and formatted in its batch, on the
        // cores; the recorded end handles (of open subpaths only) are placed here, the same way.
        if (!deferData) {
            copyHeld(current, newGeometry);
            placeInElement(newGeometry, *inv);
        }
        const bool open = std::any_of(current.begin(), current.end(),
                                      [](const HeldSubpath& sp) { return !sp.closed; });
        std::string ends = !open       ? std::string()
                           : deferData ? endsText(placedEnds(current, *inv), decimals_)
                                       : endsText(newGeometry, decimals_);
        // The new path data takes the place of the first geometry attribute; the other kept
        // attributes are copied (the old path data is not).
        bool placed = false;
        std::string d = deferData ? std::string() : writePathData(newGeometry, decimals_);
        edited.reserve(kept.size() + 1);
        auto place = [&] {
            edited.emplace_back("d", std::move(d));
            if (!ends.empty()) edited.emplace_back("data-qv-ends", std::move(ends));
            placed = true;
        };
        for (const auto& kv : kept) {
            // The old data-qv-ends described the old path data: the new one takes its place.
            if (kv.first == "data-qv-ends") continue;
            if (dropTransform && kv.first == "transform") continue;
            if (isGeometryAttribute(name, kv.first) || isDerivedGeometryAttribute(kv.first)) {
                if (!placed && isGeometryAttribute(name, kv.first)) place();
                continue;
            }
            edited.push_back(kv);
        }
        if (!placed) place();
        name = prefixOf(name) + "path";
    }
    const bool isNew = a.svgElement.empty();
    const std::string local = localName(name);
    const Computed have = check && check->have
                              ? std::move(*check->have)
                              : computeStyle(*attrs, ctx, kind_, percentBase(), &sheet_, local);
    Computed want = have;
    // A compound path paints with one style. It is the compound path's own; should only its
    // members' style have been changed, the first member's.
    const doc::Style* style = &a.style;
    if (a.type == ArtType::CompoundPath && sameStyle(a.style, want.style) && !a.children.empty()) {
        const Art* first = find(a.children.front());
        if (first && !sameStyle(first->style, want.style)) style = &first->style;
    }
    want.style = *style;
    want.opacity = a.opacity;
    want.blendMode = a.blendMode;
    if (styleChanges(have, want, isNew)) applyStyle(edit(), have, want, decimals_, isNew);
    if (const std::string id = idFor(a, "path", *attrs, isNew); !id.empty()) {
        const std::string* now = findAttribute(*attrs, "id");
        if (!now || *now != id) setId(edit(), id);
    }
    if (readBack) {
        Matrix written;
        if (!elementTransform(*attrs, written, nullptr)) written = Matrix{};
        std::vector<Subpath> back;
        // Unchanged geometry keeps the data as read (out of line where the art holds it so).
        if (shapeGeometry(local, *attrs, ctm * written, viewport, back, nullptr,
                          unchanged ? keptPathData(a) : std::nullopt)) {
            readBack_[&a] = std::move(back);
        }
    }
    openElement(name, depth);
    // The new path data has its place kept until its batch is formatted.
    const bool dataLater = !unchanged && deferData;
    std::optional<Markup::Hole> dataHole;
    // Unchanged data the art keeps out of line is written in the place of its "d".
    std::optional<std::string_view> keptData = unchanged ? keptPathData(a) : std::nullopt;
    for (const auto& [key, value] : *attrs) {
        if (dataLater && !dataHole && key == "d") {
            dataHole = markup_.attributeHole(key);
        } else if (keptData && key == "d") {
            markup_.attribute(key, *keptData);
            keptData.reset();
        } else {
            markup_.attribute(key, value);
        }
    }
    if (opt_.artKeys) markup_.attribute("data-qv-art", std::to_string(a.id));
    if (!a.opaqueXml.empty()) writeKept(a);
    markup_.close();
    if (dataHole) deferPathData(*dataHole, std::move(current), *inv);
}

void Exporter::deferPathData(Markup::Hole d, std::vector<HeldSubpath> geometry, const Matrix& inv) {
    std::size_t segments = 1;
    for (const HeldSubpath& sp : geometry) segments += sp.segments->size();
    pendingSegments_ += segments;
    // The warped view's art is drawn for this save only and is gone before the batch: its
    // geometry is copied (the copies keep their place when the entry moves).
    std::vector<Subpath> own;
    if (inWarped_) {
        copyHeld(geometry, own);
        for (std::size_t k = 0; k < own.size(); ++k) geometry[k].segments = &own[k].segments;
    }
    pending_.push_back({d, std::move(geometry), std::move(own), inv, segments});
    if (pendingSegments_ >= kBatchSegments) writePendingData();
}

void Exporter::writePendingData() {
    std::vector<std::string> texts(pending_.size());
    const auto segments = [this](std::size_t i) { return pending_[i].segments; };
    sys::splitWork(pending_.size(), pendingSegments_ >= kParallelSegments ? sys::coreCount() : 1,
                   segments, [&](std::size_t from, std::size_t to) {
                       // Each path is copied into room this thread keeps, then placed.
                       std::vector<Subpath> placed;
                       for (std::size_t i = from; i < to; ++i) {
                           copyHeld(pending_[i].geometry, placed);
                           placeInElement(placed, pending_[i].inv);
                           texts[i] = writePathData(placed, decimals_);
                       }
                   });
    for (std::size_t i = 0; i < pending_.size(); ++i)
        markup_.fillAttribute(pending_[i].d, std::move(texts[i]));
    pending_.clear();
    pendingSegments_ = 0;
}

void Exporter::writeKept(const Art& a) {
    pugi::xml_document frag;
    if (!parseKept(a.opaqueXml, frag)) fail(a, "its kept XML does not parse");
    for (pugi::xml_node n : frag.children())
        if (fitsInElement(n)) markup_.node(n);
}

void Exporter::writeOpaque(const Art& a, const Matrix& ctm, int depth) {
    pugi::xml_document frag;
    if (!parseKept(a.opaqueXml, frag)) fail(a, "its kept XML does not parse");
    Matrix was;
    const std::string* f = findAttribute(*a.svgAttributes, kOpaqueFrame);
    const bool moved = f && parseMatrixText(*f, was) && !(was == ctm);
    for (pugi::xml_node copy : frag.children()) {
        if (copy.type() != pugi::node_pcdata) indent(depth);
        if (!fitsInElement(copy)) continue;
        // Moved under another transform: put the old one back in front of its own.
        if (moved && copy.type() == pugi::node_element) {
            if (auto inv = ctm.inverse()) {
                const Matrix extra = *inv * was;
                const Matrix m = extra;
                std::string t = "matrix(" + formatNumber(m.a, 15) + "," + formatNumber(m.b, 15) +
                                "," + formatNumber(m.c, 15) + "," + formatNumber(m.d, 15) + "," +
                                formatNumber(m.e, decimals_) + "," + formatNumber(m.f, decimals_) +
                                ")";
                pugi::xml_attribute ta = copy.attribute("transform");
                if (ta) {
                    ta.set_value((t + " " + ta.value()).c_str());
                } else {
                    copy.append_attribute("transform").set_value(t.c_str());
                }
            }
        }
        markup_.node(copy);
    }
}

void Exporter::writeContainer(const Art& a, const Lookup& find, const Computed& ctx,
                              const Matrix& ctm, int depth) {
    const bool isLayer = a.type == ArtType::Layer;
    if (isLayer && writtenWithoutElement(a)) return writeChildren(a, find, ctx, ctm, depth);
    const bool isNew = a.svgElement.empty();
    Attributes attrs = *a.svgAttributes;
    const std::string name = isNew ? prefix_ + "g" : a.svgElement;
    if (isLayer) layerAttributes(a, attrs);
    if (a.type == ArtType::Envelope) {
        std::erase_if(attrs, [](const auto& kv) { return kv.first.rfind("data-qv-", 0) == 0; });
        auto num = [&](double v) { return formatNumber(v, 15); };
        attrs.emplace_back("data-qv-envelope", "1");
        attrs.emplace_back("data-qv-warp-style", std::to_string(a.warp.style));
        attrs.emplace_back("data-qv-warp-bend", num(a.warp.bend));
        attrs.emplace_back("data-qv-warp-horizontal", num(a.warp.horizontal));
        attrs.emplace_back("data-qv-warp-vertical", num(a.warp.vertical));
        attrs.emplace_back("data-qv-warp-rotate90", a.warp.rotate90 ? "1" : "0");
        attrs.emplace_back("data-qv-envelope-fidelity", std::to_string(a.warp.fidelity));
        attrs.emplace_back("data-qv-envelope-flags", std::to_string(a.warp.flags));
    }
    const std::string local = localName(name);
    const Computed have = computeStyle(attrs, ctx, kind_, percentBase(), &sheet_, local);
    Computed want = have;
    want.opacity = a.opacity;
    want.blendMode = a.blendMode;
    if (isLayer) want.displayNone = a.hidden;
    applyStyle(attrs, have, want, decimals_, false);
    setId(attrs, idFor(a,
                       isLayer                       ? "layer"
                       : a.type == ArtType::Envelope ? "envelope"
                                                     : "group",
                       attrs, isNew));
    openElement(name, depth);
    markup_.attributes(attrs);
    if (opt_.artKeys) markup_.attribute("data-qv-art", std::to_string(a.id));

    Matrix own;
    std::string err;
    if (!elementTransform(attrs, own, &err)) own = Matrix{};
    const Computed inner = computeStyle(attrs, ctx, kind_, percentBase(), &sheet_, local);
    const Matrix m = ctm * own;
    if (a.type == ArtType::Envelope && !a.children.empty()) {
        ++envelopeDepth_;
        writeEnvelopeContent(a, find, inner, m, depth);
        --envelopeDepth_;
    } else {
        writeChildren(a, find, inner, m, depth + 1);
    }
    closeElement(depth);
}

void Exporter::writeEnvelopeContent(const Art& a, const Lookup& find, const Computed& inner,
                                    const Matrix& m, int depth) {
    // The envelope's shape first, in a hidden wrapper.
    const Art* shape = find(a.children.front());
    if (shape) {
        openElement(prefix_ + "g", depth + 1);
        markup_.attribute("data-qv-role", "envelope-shape");
        markup_.attribute("style", "display:none");
        writeArt(*shape, find, inner, m, depth + 2);
        indent(depth + 1);
        markup_.close();
    }
    const std::optional<doc::Rect> box =
        shape && !inWarped_ ? recordedBounds(*shape, find) : std::nullopt;
    // The numbers as the file holds them (and a reader gets them back), so that reopening
    // and saving again draws the same view.
    doc::Warp numbers = a.warp;
    for (double* v : {&numbers.bend, &numbers.horizontal, &numbers.vertical}) {
        const std::optional<double> written = parseNumber(formatNumber(*v, 15));
        *v = std::clamp(written ? *written : 0.0, -1.0, 1.0);
    }
    if (!box || !warp::warps(numbers)) {
        // No warp to show: the enveloped art as it is.
        for (std::size_t i = a.children.size(); i-- > 1;) {
            if (const Art* k = find(a.children[i])) writeArt(*k, find, inner, m, depth + 1);
        }
        return;
    }
    // A warp: the art as it is in a hidden wrapper (what qvhost reads back), then the warped
    // view as plain paths, which every viewer draws and qvhost skips when reading.
    openElement(prefix_ + "g", depth + 1);
    markup_.attribute("data-qv-role", "envelope-art");
    markup_.attribute("style", "display:none");
    for (std::size_t i = a.children.size(); i-- > 1;) {
        if (const Art* k = find(a.children[i])) writeArt(*k, find, inner, m, depth + 2);
    }
    indent(depth + 1);
    markup_.close();

    const warp::Warp w(numbers, *box);
    openElement(prefix_ + "g", depth + 1);
    markup_.attribute("data-qv-role", "envelope-warped");
    std::vector<Art> copies;  // ids are positions + 1; children refer to them
    std::vector<ArtId> tops;  // back to front, as written
    for (std::size_t i = a.children.size(); i-- > 1;) {
        if (const Art* k = find(a.children[i])) {
            const std::size_t before = copies.size();
            warpedCopy(*k, find, w, copies);
            if (copies.size() > before) tops.push_back(copies.back().id);
        }
    }
    const Lookup copyFind = [&copies](ArtId id) -> const Art* {
        return id >= 1 && id <= copies.size() ? &copies[id - 1] : nullptr;
    };
    inWarped_ = true;
    for (ArtId t : tops) writeArt(*copyFind(t), copyFind, inner, m, depth + 2);
    inWarped_ = false;
    indent(depth + 1);
    markup_.close();
}

std::optional<doc::Rect> Exporter::recordedBounds(const Art& a, const Lookup& find) const {
    std::optional<doc::Rect> r;
    if (auto it = readBack_.find(&a); it != readBack_.end()) {
        for (const Subpath& sp : it->second) {
            const auto& s = sp.segments;
            if (s.empty()) continue;
            doc::Rect b = doc::Rect::of(s[0].p);
            const std::size_t pieces = sp.closed ? s.size() : s.size() - 1;
            for (std::size_t i = 0; i < pieces; ++i) {
                const doc::Segment& p = s[i];
                const doc::Segment& q = s[(i + 1) % s.size()];
                b.include(doc::Bezier{p.p, p.out, q.in, q.p}.bounds());
            }
            r = doc::unite(r, b);
        }
        return r;
    }
    if (a.type == ArtType::Group) {
        for (ArtId c : a.children)
            if (const Art* k = find(c)) r = doc::unite(r, recordedBounds(*k, find));
    }
    return r;
}

// A copy of `a` and its descendants for the warped view, appended to `out` children first
// (the copy itself last): paths mapped through the warp from their written geometry,
// containers copied, opaque art as it is without its ids.
void Exporter::warpedCopy(const Art& a, const Lookup& find, const warp::Warp& w,
                          std::vector<Art>& out) {
    Art copy = a;
    copy.svgId.clear();
    copy.children.clear();
    copy.selected = false;
    copy.svgReadKey = {};  // its geometry is the warp's, not what its attributes read as
    if (findAttribute(*copy.svgAttributes, "id")) removeAttribute(copy.svgAttributes.edit(), "id");
    auto place = [&out](Art art) {
        art.id = static_cast<ArtId>(out.size() + 1);
        out.push_back(std::move(art));
        return out.back().id;
    };
    auto warped = [&w](const Subpath& sp) { return warp::warpPath(w, sp.segments, sp.closed); };
    switch (a.type) {
        case ArtType::Path: {
            auto it = readBack_.find(&a);
            if (it == readBack_.end() || it->second.size() != 1) return;
            copy.segments = warped(it->second.front());
            copy.closed = it->second.front().closed;
            copy.opaqueXml.clear();  // a shape's title or animation stays with the original
            place(std::move(copy));
            return;
        }
        case ArtType::CompoundPath: {
            auto it = readBack_.find(&a);
            if (it == readBack_.end()) return;
            copy.opaqueXml.clear();
            // The members' style, which the writer consults, as the first member has it.
            doc::Style memberStyle = a.style;
            for (ArtId c : a.children) {
                if (const Art* k = find(c); k && k->type == ArtType::Path) {
                    memberStyle = k->style;
                    break;
                }
            }
            for (const Subpath& sp : it->second) {
                Art member;
                member.type = ArtType::Path;
                member.style = memberStyle;
                member.segments = warped(sp);
                member.closed = sp.closed;
                copy.children.push_back(place(std::move(member)));
            }
            place(std::move(copy));
            return;
        }
        case ArtType::Opaque: {
            // Text, images and the like cannot be warped: drawn as they are, without ids.
            pugi::xml_document frag;
            if (!parseKept(a.opaqueXml, frag)) return;
            for (pugi::xpath_node x : frag.select_nodes("descendant-or-self::*[@id]"))
                x.node().remove_attribute("id");
            std::ostringstream os;
            for (pugi::xml_node n : frag.children()) n.print(os, "", pugi::format_raw);
            copy.opaqueXml = os.str();
            place(std::move(copy));
            return;
        }
        default: {
            // Groups, and envelopes inside the envelope (drawn as the art they hold).
            doc::Children kids;  // front to back, as the art holds them
            const std::size_t first = a.type == ArtType::Envelope ? 1 : 0;
            for (std::size_t i = first; i < a.children.size(); ++i) {
                if (const Art* k = find(a.children[i])) {
                    const std::size_t before = out.size();
                    warpedCopy(*k, find, w, out);
                    if (out.size() > before) kids.push_back(out.back().id);
                }
            }
            if (copy.type == ArtType::Envelope) {
                copy.type = ArtType::Group;
                copy.svgElement.clear();
                copy.svgAttributes = {};
            }
            copy.children = std::move(kids);
            place(std::move(copy));
            return;
        }
    }
}

void Exporter::run() {
    // Ids in use, so that fresh ones differ from all of them.
    std::vector<ArtId> all = doc_.walk(doc_.root());
    used_.reserve(all.size());
    for (ArtId id : all) {
        if (const Art* a = doc_.find(id)) noteIds(*a);
    }
    // Only symbols' art asks which ids the drawing itself uses.
    if (!doc_.symbols.empty()) documentIds_ = used_;
    for (const doc::Symbol& s : doc_.symbols) {
        for (const Art& a : s.art) {
            if (!a.svgId.empty()) used_.insert(a.svgId);
            if (!a.opaqueXml.empty()) collectIds(a.opaqueXml, used_);
        }
    }
    // Paint servers by id from every piece of kept XML.
    for (ArtId id : all) {
        const Art* a = doc_.find(id);
        if (!a || a->opaqueXml.empty()) continue;
        pugi::xml_document frag;
        if (!parseKept(a->opaqueXml, frag, pugi::parse_default)) continue;
        for (pugi::xpath_node x : frag.select_nodes("//*[@id]")) {
            servers_[x.node().attribute("id").value()] = x.node().name();
        }
    }
    // Style sheets in document order (children are listed front to back).
    std::function<void(ArtId)> gather = [&](ArtId id) {
        const Art* a = doc_.find(id);
        if (!a) return;
        if (a->type == ArtType::Opaque && !a->opaqueXml.empty()) {
            pugi::xml_document frag;
            if (parseKept(a->opaqueXml, frag, pugi::parse_default)) {
                for (pugi::xpath_node x :
                     frag.select_nodes("descendant-or-self::*[local-name()='style']")) {
                    sheet_.add(textOf(x.node()));
                }
            }
        }
        for (auto it = a->children.rbegin(); it != a->children.rend(); ++it) gather(*it);
    };
    gather(doc_.root());
    kind_ = [this](std::string_view id) -> std::int16_t {
        auto it = servers_.find(std::string(id));
        if (it == servers_.end()) return 3;
        return isGradientElement(localName(it->second)) ? 4 : 3;
    };

    Attributes rootAttrs = doc_.svgRootAttributes;
    const bool fresh = doc_.svgProlog.empty();
    if (fresh && rootAttrs.empty()) {
        rootAttrs = {
            {"xmlns", std::string(kSvgNamespace)},
            {"width", formatNumber(doc_.width, 6) + "pt"},
            {"height", formatNumber(doc_.height, 6) + "pt"},
            {"viewBox", "0 0 " + formatNumber(doc_.width, 9) + " " + formatNumber(doc_.height, 9)}};
    }
    std::string err;
    if (!rootFrame(rootAttrs, frame_, &err)) throw Failure{"the root element: " + err};
    if (frame_.width != doc_.width || frame_.height != doc_.height) {
        // The artboard changed size: keep the origin, set the new size.
        if (findAttribute(rootAttrs, "viewBox")) {
            setAttribute(rootAttrs, "viewBox",
                         formatNumber(frame_.minX, 9) + " " + formatNumber(frame_.minY, 9) + " " +
                             formatNumber(doc_.width, 9) + " " + formatNumber(doc_.height, 9));
        } else {
            setAttribute(rootAttrs, "width", formatNumber(doc_.width, 9));
            setAttribute(rootAttrs, "height", formatNumber(doc_.height, 9));
        }
        frame_.width = doc_.width;
        frame_.height = doc_.height;
    }
    decimals_ = decimalsFor(std::max(frame_.width, frame_.height));

    // The rest of the file around the root element (declaration, document type, comments).
    pugi::xml_document xml;
    if (!fresh) {
        if (!xml.load_buffer(doc_.svgProlog.data(), doc_.svgProlog.size(), pugi::parse_full,
                             pugi::encoding_utf8) ||
            !xml.document_element()) {
            throw Failure{"the document's kept prolog does not parse"};
        }
    } else {
        auto decl = xml.append_child(pugi::node_declaration);
        decl.append_attribute("version").set_value("1.0");
        decl.append_attribute("encoding").set_value("UTF-8");
        xml.append_child("svg");
    }
    // The text is written in UTF-8 whatever the input's encoding was.
    for (pugi::xml_node n : xml.children()) {
        if (n.type() != pugi::node_declaration) continue;
        if (pugi::xml_attribute enc = n.attribute("encoding")) {
            std::string e = enc.value();
            for (char& ch : e) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (e != "UTF-8") enc.set_value("UTF-8");
        }
    }
    const pugi::xml_node root = xml.document_element();
    prefix_ = prefixOf(root.name());
    // Each node at the top level ends its own line.
    for (pugi::xml_node n = xml.first_child(); n != root; n = n.next_sibling()) {
        markup_.node(n);
        markup_.text("\n");
    }
    // Inkscape's namespaces, declared on the root when a layer's attributes use them.
    LayerNamespaces used;
    const auto noteLayer = [&used](const Art& a) {
        if (a.type != ArtType::Layer || writtenWithoutElement(a)) return;
        Attributes attrs = *a.svgAttributes;
        const LayerNamespaces layer = layerAttributes(a, attrs);
        used.inkscape = used.inkscape || layer.inkscape;
        used.sodipodi = used.sodipodi || layer.sodipodi;
    };
    for (ArtId id : all)
        if (const Art* a = doc_.find(id)) noteLayer(*a);
    for (const doc::Symbol& s : doc_.symbols)
        for (const Art& a : s.art) noteLayer(a);
    if (used.inkscape && !findAttribute(rootAttrs, "xmlns:inkscape"))
        rootAttrs.emplace_back("xmlns:inkscape", kInkscapeNs);
    if (used.sodipodi && !findAttribute(rootAttrs, "xmlns:sodipodi"))
        rootAttrs.emplace_back("xmlns:sodipodi", kSodipodiNs);
    markup_.open(root.name());
    markup_.attributes(rootAttrs);
    for (pugi::xml_node n : root.children()) markup_.node(n);
    const Computed ctx = computeStyle(rootAttrs, Computed{}, kind_, percentBase(), &sheet_, "svg");
    const Lookup find = [this](ArtId id) { return doc_.find(id); };
    if (const Art* r = doc_.find(doc_.root())) writeChildren(*r, find, ctx, frame_.toArtwork(), 1);

    if (!doc_.symbols.empty()) {
        openElement(prefix_ + "defs", 1);
        markup_.attribute("data-qv-symbols", "1");
        for (const doc::Symbol& s : doc_.symbols) {
            openElement(prefix_ + "symbol", 2);
            markup_.attribute("id", freshId("symbol"));
            markup_.attribute("data-qv-name", s.name);
            if (!s.art.empty()) {
                const Lookup sfind = [&s](ArtId id) -> const Art* {
                    for (const Art& a : s.art) {
                        if (a.id == id) return &a;
                    }
                    return nullptr;
                };
                inSymbol_ = true;
                writeArt(s.art.front(), sfind, ctx, frame_.toArtwork(), 3);
                inSymbol_ = false;
                indent(2);
            }
            markup_.close();
        }
        indent(1);
        markup_.close();
    }
    closeElement(0);
    markup_.text("\n");
    for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling()) {
        markup_.node(n);
        markup_.text("\n");
    }
    writePendingData();
    markup_.finish();
}

// Writes to an open file through a buffer of its own; keeps the first error. The disk
// starts on what is written while the rest is still being made, so that the final fsync
// waits only for the last of it.
class FileWriter : public pugi::xml_writer {
  public:
    explicit FileWriter(int fd) : fd_(fd) { buffer_.reserve(kChunk); }
    void write(const void* data, std::size_t size) override {
        const char* bytes = static_cast<const char*>(data);
        if (buffer_.size() + size > kChunk) flush();
        if (size >= kChunk)
            put(bytes, size);
        else
            buffer_.append(bytes, size);
    }
    // Writes out what is buffered; the errno of the first failed write, 0 if none failed.
    int finish() {
        flush();
        return error_;
    }

  private:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    void flush() {
        put(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void put(const char* data, std::size_t size) {
        while (size > 0 && error_ == 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno != EINTR) error_ = errno;
                continue;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
            written_ += static_cast<std::size_t>(n);
        }
        startWriteBack();
    }
    // Asks the kernel to begin writing out what has been written and not yet asked for; only
    // a hint (it waits for nothing), so a system without it loses nothing but the head start.
    void startWriteBack() {
#if defined(__linux__)
        if (written_ - askedUpTo_ < kChunk) return;
        ::sync_file_range(fd_, static_cast<off_t>(askedUpTo_),
                          static_cast<off_t>(written_ - askedUpTo_), SYNC_FILE_RANGE_WRITE);
        askedUpTo_ = written_;
#endif
    }
    int fd_;
    int error_ = 0;
    std::string buffer_;
    std::size_t written_ = 0;    // bytes in the file
    std::size_t askedUpTo_ = 0;  // bytes the kernel was asked to write out
};

// Writes what `print` prints to `path` through a temporary file in the same folder, so that
// the file is never seen half written and a failure leaves the old one.
Result<Done> writeAtomically(const std::filesystem::path& named,
                             const std::function<void(pugi::xml_writer&)>& print) {
    // Saving onto a symbolic link writes the file it names: a new file in the link's place
    // would leave the file the link names as it was, and the link gone.
    std::error_code linkError;
    const bool link = std::filesystem::symlink_status(named, linkError).type() ==
                      std::filesystem::file_type::symlink;
    linkError.clear();
    const std::filesystem::path path =
        link ? std::filesystem::weakly_canonical(named, linkError) : named;
    if (linkError)
        return Error{named.string() + ": cannot write: the link's file: " + linkError.message()};
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string tmpl = sys::temporaryFilePattern(dir, path.filename().string());
    sys::TemporaryRegistration removedOnInterrupt;
    const int fd = sys::createRegisteredTemporary(tmpl, 0, removedOnInterrupt);
    if (fd < 0) {
        return Error{path.string() + ": cannot create a file in " + dir.string() + ": " +
                     std::strerror(errno)};
    }
    auto failWith = [&](int err) -> Result<Done> {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return Error{path.string() + ": cannot write: " + std::strerror(err)};
    };
    FileWriter out(fd);
    try {
        print(out);
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    if (const int err = out.finish()) return failWith(err);
    // The permissions (and owner) of the file it replaces, or what the umask gives a new one.
    sys::takeModeOf(fd, path);
    if (::fsync(fd) != 0) return failWith(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        return Error{path.string() + ": cannot write: " + std::strerror(e)};
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        return Error{path.string() + ": cannot write: " + std::strerror(e)};
    }
    return Done{};
}

Result<Done> writeAtomically(const std::filesystem::path& path, std::string_view data) {
    return writeAtomically(path,
                           [data](pugi::xml_writer& out) { out.write(data.data(), data.size()); });
}

}  // namespace

Result<std::string> exportSvgText(const Document& document, const ExportOptions& options) {
    try {
        struct Text : pugi::xml_writer {
            std::string text;
            void write(const void* data, std::size_t size) override {
                text.append(static_cast<const char*>(data), size);
            }
        } out;
        Exporter(document, options, out).run();
        return std::move(out.text);
    } catch (const Failure& f) {
        return Error{f.message};
    }
}

Result<Done> exportSvg(const Document& document, const std::filesystem::path& path,
                       const ExportOptions& options) {
    // Written into the file as it goes: the text of a large drawing is never held whole. Art
    // that cannot be written fails the export, and its file is removed.
    try {
        return writeAtomically(
            path, [&](pugi::xml_writer& out) { Exporter(document, options, out).run(); });
    } catch (const Failure& f) {
        return Error{path.string() + ": " + f.message};
    }
}

double printedPrecision(const Document& document) {
    return std::pow(10.0, -decimalsFor(std::max(document.width, document.height)));
}

namespace detail {
Result<Done> writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
    return writeAtomically(path, data);
}
}  // namespace detail

}  // namespace qv::svg
