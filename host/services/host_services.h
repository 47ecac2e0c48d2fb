// The host services behind the suites a plug-in acquires: the document it works on, memory
// handles and blocks, the session's random generator, document view 0, the redraw counter.
//
// The suites are tables of plain functions without a context argument, so the functions
// find the services through HostServices::current(), which a Scope binds for the duration
// of a message (scopes nest; the innermost wins).
//
// Standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/types.h"
#include "document/document.h"
#include "suite_registry.h"

namespace qv::host {

// SplitMix64 generator: state += 0x9E3779B97F4A7C15; z = state;
// z = (z ^ (z >> 30)) · 0xBF58476D1CE4E5B9; z = (z ^ (z >> 27)) · 0x94D049BB133111EB;
// z ^= z >> 31 (64-bit unsigned arithmetic). A draw is (z >> 40) · 2⁻²⁴ as a float in [0, 1).
class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed = 1) : state_(seed) {}
    std::uint64_t next();
    float nextFloat() { return static_cast<float>(next() >> 40) * 0x1.0p-24f; }
    std::uint64_t state() const { return state_; }

  private:
    std::uint64_t state_;
};

// Document view 0: a window of fixed pixel size (vertical axis down) showing the artwork
// around `center` at `zoom` (1 = 100 %: one pixel per point).
struct DocumentView {
    int pixelWidth = 1000, pixelHeight = 800;
    double zoom = 1;
    bool centerSet = false;  // false: the centre follows the artboard's centre
    doc::Point center;
};

// Handle <-> id. The handle's value is the id; 0, values above 32 bits and ids without live
// art in the document are refused by the suites.
inline QvArtHandle artHandle(doc::ArtId id) {
    return reinterpret_cast<QvArtHandle>(static_cast<std::uintptr_t>(id));
}
doc::ArtId artIdOf(QvArtHandle handle);

class HostServices {
  public:
    explicit HostServices(doc::Document* document = nullptr, std::uint64_t seed = 1);
    ~HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    // --- Document ----------------------------------------------------------------------
    doc::Document* document() const { return document_; }
    void setDocument(doc::Document* document) { document_ = document; }

    // --- Random ------------------------------------------------------------------------
    void seed(std::uint64_t seed) { random_ = SplitMix64(seed); }
    float nextRandom() { return random_.nextFloat(); }
    const SplitMix64& random() const { return random_; }

    // --- Memory handles ("AI MdMemory Suite") ------------------------------------------
    // A master-pointer cell that points at a zero-filled block. A disposed cell is reused
    // only after kRecognizedDisposed later disposes, so a handle stays recognisable for
    // that long after its dispose (a second dispose is an error), while a long session's
    // dead cells stay bounded.
    static constexpr std::size_t kRecognizedDisposed = 4096;
    QvMemHandle newHandle(std::size_t size);
    QvMemHandle newHandle(std::span<const std::uint8_t> bytes);
    QvErr disposeHandle(QvMemHandle handle);
    bool liveHandle(QvMemHandle handle) const;
    std::size_t handleSize(QvMemHandle handle) const;         // 0 for dead or foreign handles
    std::span<std::uint8_t> handleBytes(QvMemHandle handle);  // empty for dead handles
    std::span<const std::uint8_t> handleBytes(QvMemHandle handle) const;
    std::size_t liveHandleCount() const { return liveHandles_; }
    std::size_t handleCellCount() const { return cells_.size(); }  // live and disposed

    // --- Blocks ("SP Blocks Suite") ----------------------------------------------------
    QvErr allocateBlock(std::size_t size, void** block);
    QvErr freeBlock(void* block);
    std::size_t liveBlockCount() const { return blocks_.size(); }

    // --- View 0 ------------------------------------------------------------------------
    DocumentView& view() { return view_; }
    const DocumentView& view() const { return view_; }
    doc::Point viewCenter() const;
    // Artwork point of a view pixel: h = cₕ + (x − W/2)/zoom, v = cᵥ − (y − H/2)/zoom.
    doc::Point viewToArtwork(QvViewPoint p) const;
    // The view pixel nearest to an artwork point (the inverse, rounded).
    QvViewPoint artworkToView(doc::Point p) const;
    QvDocumentViewHandle viewHandle() const {
        return reinterpret_cast<QvDocumentViewHandle>(const_cast<DocumentView*>(&view_));
    }

    // --- Redraw ------------------------------------------------------------------------
    void noteRedraw() { ++redraws_; }
    int redrawCount() const { return redraws_; }

    // --- Refusals ----------------------------------------------------------------------
    // What the last call refused for a value that is not finite was about ("<path
    // id="p3"> was given a coordinate that is not a number"), for the message of the run
    // that failed with it; empty after clearRefusal until the next such refusal.
    void noteRefusal(std::string why) { refusal_ = std::move(why); }
    const std::string& refusal() const { return refusal_; }
    void clearRefusal() { refusal_.clear(); }

    // --- Binding for the suite functions -----------------------------------------------
    class Scope {
      public:
        explicit Scope(HostServices& services);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        HostServices* previous_;
    };
    static HostServices* current();

  private:
    struct Cell {
        void* block = nullptr;  // the master pointer; *handle
        std::unique_ptr<std::max_align_t[]> storage;
        std::size_t size = 0;
        bool live = false;
    };

    doc::Document* document_;
    SplitMix64 random_;
    std::deque<Cell> cells_;  // stable addresses; never shrinks
    std::unordered_map<const void*, Cell*> cellOf_;
    std::deque<Cell*> disposed_;  // oldest dispose first
    std::size_t liveHandles_ = 0;
    std::unordered_map<void*, std::unique_ptr<std::max_align_t[]>> blocks_;
    DocumentView view_;
    std::string refusal_;
    int redraws_ = 0;
};

// Registers every suite table these services implement: SP Blocks, SP Access, AI MdMemory,
// AI Matching Art, AI Art, AI Path, AI Path Style, AI Blend Style, AI Random, AI Undo,
// AI User, AI Document, AI Document View, AI Real Math, AI Transform Art, AI Envelope,
// AI Symbol, AI Swatch List, AI Real Bezier, AI Tag and AI Shape Construction.
void registerHostSuites(SuiteRegistry& registry);

// A GIMP palette (.gpl) that could not be read; the message names the file and the line.
class PaletteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The colours of a GIMP palette ("GIMP Palette" header, optional Name:/Columns: lines,
// '#' comments, then "R G B [name]" lines with 0..255 components) as RGB swatches.
// `origin` names the source in error messages.
std::vector<doc::Swatch> parseGplPalette(std::string_view text, std::string_view origin);
// Keeps the list's non-colour entries ("[None]", "[Registration]") and puts `colours` in
// place of every other entry.
void replaceColourSwatches(std::vector<doc::Swatch>& list, std::vector<doc::Swatch> colours);

}  // namespace qv::host
