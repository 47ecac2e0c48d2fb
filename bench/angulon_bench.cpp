// One preview run of the anchor-point engine on a document of 100,000 anchors (1,000 closed
// paths of 100 anchors), in a host session through the test host (the deliverable started,
// its suite table acquired from the host's registry) and the shell's run steps: undo of the
// previous preview, the transformation of every segment, the redraw request.
//
// Reported: time per run and, as "per_segment", the time per segment.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "document/document.h"
#include "engine.h"
#include "params.h"
#include "shell/selection.h"
#include "test_host.h"

namespace {

constexpr int kPaths = 1000;
constexpr int kAnchors = 100;
constexpr double kSegments = static_cast<double>(kPaths) * kAnchors;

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
    // The deliverable started in a host session; every preview of the measured loop runs
    // inside one plug-in message, and every preview undoes the one before.
    qv::testhost::TestHost host(qv::testhost::TestHostOptions{.seed = 27});
    qv::testhost::addWavyRings(
        host,
        {.rings = kPaths, .anchors = kAnchors, .columns = 40, .dh = 15, .radius = 6, .wave = 1.5});
    host.document().begin();
    const qv::doc::Document before = host.document();
    AngulonParams params = settings(static_cast<int>(state.range(0)));
    params.finalRun = 0;
    params.previewCurrent = 1;

    host.run([&]() -> QvErr {
        if (angulonEngine(&params) != kQvNoErr || selectionCount() != kPaths ||
            host.document().sameContent(before)) {
            state.SkipWithError("the first preview failed or changed nothing");
            return kQvNoErr;
        }
        for (auto _ : state) {
            if (angulonEngine(&params) != kQvNoErr) {
                state.SkipWithError("a preview failed");
                break;
            }
        }
        selectionRelease();
        return kQvNoErr;
    });
    host.document().rollback();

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
