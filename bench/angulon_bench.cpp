// One preview run of the anchor-point engine on a document of 100,000 anchors (1,000 closed
// paths of 100 anchors), through the host's services and the shell's run steps: undo of
// the previous preview, the transformation of every segment, the redraw request.
//
// Reported: time per run and, as "per_segment", the time per segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "document/document.h"
#include "engine.h"
#include "engine_frame.h"
#include "filter.h"
#include "globals.h"
#include "host_services.h"
#include "params.h"
#include "random.h"
#include "selection.h"
#include "suite_registry.h"
#include "suites.h"
#include "warp.h"

namespace {

constexpr int kPaths = 1000;
constexpr int kAnchors = 100;
constexpr double kSegments = static_cast<double>(kPaths) * kAnchors;

// 1,000 selected closed wavy rings of 100 smooth anchors each, on a 40 × 25 grid.
void buildDocument(qv::doc::Document& document) {
    using namespace qv::doc;
    const ArtId layer = document.create(ArtType::Layer, document.root(), 0);
    document.modify(layer).name = "Layer 1";
    for (int k = 0; k < kPaths; ++k) {
        const ArtId id = document.create(ArtType::Path, layer, static_cast<std::size_t>(k));
        Art& art = document.modify(id);
        art.selected = true;
        art.closed = true;
        const double ch = 20.0 + 15.0 * (k % 40), cv = 20.0 + 30.0 * (k / 40);
        for (int j = 0; j < kAnchors; ++j) {
            const double t = 2.0 * M_PI * j / kAnchors;
            const double r = 6.0 + 1.5 * std::sin(5.0 * t);
            const Point p{ch + r * std::cos(t), cv + r * std::sin(t)};
            // Tangent handles a third of the way to the neighbours.
            const double step = 2.0 * M_PI * r / kAnchors / 3.0;
            const Point d{-std::sin(t) * step, std::cos(t) * step};
            art.segments.push_back({p, {p.h - d.h, p.v - d.v}, {p.h + d.h, p.v + d.v}, false});
        }
    }
}

// The suite pointers the engine and the shell's run steps use, from the host's registry.
template <class Suite>
void bind(const qv::host::SuiteRegistry& registry, const Suite*& pointer, const char* name,
          int32_t version) {
    pointer = static_cast<const Suite*>(registry.find(name, version));
    if (!pointer) {
        std::fprintf(stderr, "the host offers no %s version %d\n", name, version);
        std::abort();
    }
}

void bindSuites(const qv::host::SuiteRegistry& registry) {
    bind(registry, sMdMemory, kQvMdMemorySuite, kQvMdMemorySuiteVersion);
    bind(registry, sMatchingArt, kQvMatchingArtSuite, kQvMatchingArtSuiteVersion);
    bind(registry, sUndo, kQvUndoSuite, kQvUndoSuiteVersion);
    bind(registry, sDocument, kQvDocumentSuite, kQvDocumentSuiteVersion);
    bind(registry, sArt, kQvArtSuite, kQvArtSuiteVersion);
    bind(registry, sPath, kQvPathSuite, kQvPathSuiteVersion);
    bind(registry, sPathStyle, kQvPathStyleSuite, kQvPathStyleSuiteVersion);
    bind(registry, sRandom, kQvRandomSuite, kQvRandomSuiteVersion);
    bind(registry, sRealMath, kQvRealMathSuite, kQvRealMathSuiteVersion);
    bind(registry, sTransformArt, kQvTransformArtSuite, kQvTransformArtSuiteVersion);
    bind(registry, sEnvelope, kQvEnvelopeSuite, kQvEnvelopeSuiteVersion);
}

// Settings of the runs measured.
enum Settings { kDefaults, kInout, kRotatedRandom };

AngulonParams settings(int which) {
    AngulonParams p{};
    angulonFillDefaults(&p);
    if (which == kInout || which == kRotatedRandom) angulonApplyPreset(&p, 7);  // " Inout 1"
    if (which == kRotatedRandom) {  // rotation, interpolation and every per-segment draw
        p.rotate = 90;
        p.interpolateAnchor = 30;
        p.interpolateDirection = 60;
        p.shiftH = 2;
        p.shiftV = -1;
        p.mathsRandom = 1;
        p.pointsRandom = 1;
        p.settingsRandom = 1;
    }
    return p;
}

void BM_AngulonPreview(benchmark::State& state) {
    qv::doc::Document document;
    buildDocument(document);
    qv::host::HostServices services(&document, 27);
    qv::host::SuiteRegistry registry;
    qv::host::registerHostSuites(registry);
    qv::host::HostServices::Scope scope(services);
    bindSuites(registry);

    QvGlobals globals{};
    globals.selectionCount = -1;
    gGlobals = &globals;

    // The filter's message: every preview undoes the one before.
    document.begin();
    AngulonParams params = settings(static_cast<int>(state.range(0)));
    params.finalRun = 0;
    params.previewCurrent = 1;
    const qv::doc::Document before = document;
    if (angulonEngine(&params) != kQvNoErr || selectionCount() != kPaths ||
        document.sameContent(before)) {
        state.SkipWithError("the first preview failed or changed nothing");
        return;
    }

    for (auto _ : state) {
        const QvErr err = angulonEngine(&params);
        if (err != kQvNoErr) {
            state.SkipWithError("a preview failed");
            break;
        }
    }

    document.revert();
    document.commit();
    selectionRelease();
    gGlobals = nullptr;

    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSegments));
    state.counters["per_segment"] = benchmark::Counter(
        kSegments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_AngulonPreview)
    ->ArgName("settings")
    ->Arg(kDefaults)
    ->Arg(kInout)
    ->Arg(kRotatedRandom)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
