/*
 * Implements the host's session services that the suite functions reach through the bound
 * HostServices. Memory handles are master-pointer cells kept in a deque; cellOf_ finds a cell by
 * its handle, and disposed cells wait in a queue before being reused. Blocks are owned buffers
 * looked up by their address. The view methods convert between view pixels and artwork points
 * around the view centre. Free functions read GIMP palettes into swatches and swap the colour
 * swatches of a list.
 */
#include "host_services.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv::host {

namespace {
// The HostServices that suite functions reach through current(). Scopes set it and restore it, and
// a HostServices being destroyed clears it if it is still bound.
HostServices* gCurrent = nullptr;
}

std::uint64_t SplitMix64::next() {
    // The state advances before mixing, so the first draw from seed 1 already mixes 1 +
    // 0x9E3779B97F4A7C15.
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

doc::ArtId artIdOf(QvArtHandle handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Zero and values too wide for an ArtId both map to kNoArt. This does not check that the art
    // exists in the document.
    if (value == 0 || value > std::numeric_limits<doc::ArtId>::max()) return doc::kNoArt;
    return static_cast<doc::ArtId>(value);
}

HostServices::HostServices(doc::Document* document, std::uint64_t seed)
    : document_(document), random_(seed) {}

HostServices::~HostServices() {
    if (gCurrent == this) gCurrent = nullptr;
}

// --- Memory handles ----------------------------------------------------------------------

QvMemHandle HostServices::newHandle(std::size_t size) {
    // Whole max_align_t units keep every block aligned for any field type; value-initialised
    // storage is zero-filled. A zero-size block still gets a unit, so *handle is never null.
    const std::size_t units =
        std::max<std::size_t>(1, (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto storage = std::make_unique<std::max_align_t[]>(units);
    std::memset(storage.get(), 0, units * sizeof(std::max_align_t));
    Cell* cell = nullptr;
    // A disposed cell is reused only when more than kRecognizedDisposed cells are waiting. The
    // cell reused is the oldest, and 4096 other disposes have followed it. A reused cell keeps its
    // cellOf_ entry, so its old handle value now names the new block.
    if (disposed_.size() > kRecognizedDisposed) {
        cell = disposed_.front();
        disposed_.pop_front();
    } else {
        // deque::emplace_back keeps existing elements in place, so &cell->block, which is the
        // handle, stays valid for the session.
        cell = &cells_.emplace_back();
        cellOf_.emplace(&cell->block, cell);
    }
    cell->storage = std::move(storage);
    cell->block = cell->storage.get();
    // The recorded size is the one requested, not the rounded-up storage. A 3-byte handle reports
    // 3 while owning one max_align_t unit.
    cell->size = size;
    cell->live = true;
    ++liveHandles_;
    return &cell->block;
}

QvMemHandle HostServices::newHandle(std::span<const std::uint8_t> bytes) {
    QvMemHandle h = newHandle(bytes.size());
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

QvErr HostServices::disposeHandle(QvMemHandle handle) {
    auto it = cellOf_.find(handle);
    // An unknown handle, or one already disposed, returns kQvBadParameterErr. A disposed cell
    // stays in cellOf_ so that a second dispose can be recognised.
    if (it == cellOf_.end() || !it->second->live) return kQvBadParameterErr;
    Cell& cell = *it->second;
    cell.storage.reset();
    cell.block = nullptr;
    cell.live = false;
    cell.size = 0;
    disposed_.push_back(&cell);
    --liveHandles_;
    return kQvNoErr;
}

bool HostServices::liveHandle(QvMemHandle handle) const {
    auto it = cellOf_.find(handle);
    return it != cellOf_.end() && it->second->live;
}

std::size_t HostServices::handleSize(QvMemHandle handle) const {
    // at() cannot throw here because liveHandle has just found the entry.
    return liveHandle(handle) ? cellOf_.at(handle)->size : 0;
}

std::span<std::uint8_t> HostServices::handleBytes(QvMemHandle handle) {
    if (!liveHandle(handle)) return {};
    Cell& cell = *cellOf_.at(handle);
    return {static_cast<std::uint8_t*>(cell.block), cell.size};
}

std::span<const std::uint8_t> HostServices::handleBytes(QvMemHandle handle) const {
    if (!liveHandle(handle)) return {};
    const Cell& cell = *cellOf_.at(handle);
    return {static_cast<const std::uint8_t*>(cell.block), cell.size};
}

// --- Blocks ------------------------------------------------------------------------------

QvErr HostServices::allocateBlock(std::size_t size, void** block) {
    // A null out-pointer is refused before anything is written. Otherwise *block is nulled first.
    if (!block) return kQvBadParameterErr;
    *block = nullptr;
    const std::size_t units =
        std::max<std::size_t>(1, (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto storage = std::make_unique<std::max_align_t[]>(units);
    std::memset(storage.get(), 0, units * sizeof(std::max_align_t));
    void* p = storage.get();
    // blocks_ owns the storage under its own address. freeBlock erases the entry, which releases
    // the memory.
    blocks_.emplace(p, std::move(storage));
    *block = p;
    return kQvNoErr;
}

QvErr HostServices::freeBlock(void* block) {
    auto it = blocks_.find(block);
    // A foreign pointer, or one already freed, returns an error and is not released.
    if (it == blocks_.end()) return kQvBadParameterErr;
    blocks_.erase(it);
    return kQvNoErr;
}

// --- View --------------------------------------------------------------------------------

doc::Point HostServices::viewCenter() const {
    // Without a document, and without an explicit centre, this returns the default-constructed
    // centre.
    if (view_.centerSet || !document_) return view_.center;
    return {document_->width / 2, document_->height / 2};
}

doc::Point HostServices::viewToArtwork(QvViewPoint p) const {
    const doc::Point c = viewCenter();
    // With the default 1000×800 view at zoom 1 on a 612×792 artboard, the centre is (306, 396).
    // Pixel (600, 300) then maps to h = 306 + 100 = 406 and v = 396 + 100 = 496.
    return {c.h + (p.h - view_.pixelWidth / 2.0) / view_.zoom,
            c.v - (p.v - view_.pixelHeight / 2.0) / view_.zoom};
}

QvViewPoint HostServices::artworkToView(doc::Point p) const {
    const doc::Point c = viewCenter();
    const double x = view_.pixelWidth / 2.0 + (p.h - c.h) * view_.zoom;
    const double y = view_.pixelHeight / 2.0 - (p.v - c.v) * view_.zoom;
    // Non-finite coordinates become 0. Others are rounded half away from zero and clamped to the
    // int32 range.
    auto clampToInt = [](double d) {
        if (!std::isfinite(d)) return 0;
        d = std::round(d);
        if (d > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
        if (d < std::numeric_limits<std::int32_t>::min())
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(d);
    };
    return {clampToInt(x), clampToInt(y)};
}

// --- Binding -----------------------------------------------------------------------------

HostServices::Scope::Scope(HostServices& services) : previous_(gCurrent) {
    gCurrent = &services;
}
HostServices::Scope::~Scope() {
    gCurrent = previous_;
}
HostServices* HostServices::current() {
    return gCurrent;
}

// --- Palettes ----------------------------------------------------------------------------

std::vector<doc::Swatch> parseGplPalette(std::string_view text, std::string_view origin) {
    auto fail = [&](std::size_t line, const std::string& what) {
        throw PaletteError(std::string(origin) + ":" + std::to_string(line) + ": " + what);
    };
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    std::vector<doc::Swatch> out;
    std::size_t lineNo = 0;
    bool header = false;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        // A three-byte prefix is dropped from the first line only, before the header is compared.
        if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        line = trim(line);
        if (!header) {
            // The header must be the first line after trimming. A blank or different first line
            // fails at once.
            if (line != "GIMP Palette")
                fail(lineNo, "not a GIMP palette (first line must be \"GIMP Palette\")");
            header = true;
            continue;
        }
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
            line.starts_with("Columns:"))
            continue;
        int rgb[3];
        for (int& c : rgb) {
            // from_chars does not skip blanks, so each component is trimmed first. After a number
            // must come a blank or the end of the line, so "12,34,56" fails.
            line = trim(line);
            auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), c);
            // A negative number parses but fails the range check.
            if (ec != std::errc{} || c < 0 || c > 255)
                fail(lineNo, "expected three colour components 0..255");
            line.remove_prefix(static_cast<std::size_t>(end - line.data()));
            if (!line.empty() && line.front() != ' ' && line.front() != '\t')
                fail(lineNo, "expected three colour components 0..255");
        }
        std::string name(trim(line));
        if (name.empty()) {
            char hex[8];
            // A colour without a name is named by its hex value: 255 128 0 becomes "#ff8000".
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
            name = hex;
        }
        out.push_back(
            {name, doc::Color{5, {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 0}, {}}});
    }
    if (!header) fail(1, "empty file, not a GIMP palette");
    if (out.empty()) fail(lineNo, "the palette holds no colours");
    return out;
}

void replaceColourSwatches(std::vector<doc::Swatch>& list, std::vector<doc::Swatch> colours) {
    std::vector<doc::Swatch> kept;
    for (auto& s : list)
        if (s.color.kind == 6 || s.color.kind == 7) kept.push_back(std::move(s));
    for (auto& s : colours) kept.push_back(std::move(s));
    list = std::move(kept);
}

}  // namespace qv::host
