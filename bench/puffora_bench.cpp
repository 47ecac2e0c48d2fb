// One preview run of the radial distortion engine on a document of 100,000 anchors (1,000
// closed paths of 100 anchors), in a host session through the test host (the deliverable
// started, its suite table acquired from the host's registry) and the shell's run steps:
// undo of the previous preview, the passes over every segment, the redraw request.
//
// Reported: time per run and, as "per_segment_pass", the time per segment and pass.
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

// The argument is repeatCount: passes = repeatCount + 1.
void BM_PufforaPreview(benchmark::State& state) {
    qv::testhost::TestHost host(
        qv::testhost::TestHostOptions{.seed = 27, .deliverable = "QV27_Puffora"});
    qv::testhost::addWavyRings(
        host,
        {.rings = kPaths, .anchors = kAnchors, .columns = 40, .dh = 15, .radius = 6, .wave = 1.5});
    host.document().begin();
    const qv::doc::Document before = host.document();
    PufforaParams params{};
    pufforaFillDefaults(&params);
    params.repeatCount = static_cast<int32_t>(state.range(0));
    params.finalRun = 0;
    params.previewCurrent = 1;
    const double passes = static_cast<double>(params.repeatCount + 1);

    host.run([&]() -> QvErr {
        if (pufforaEngine(&params) != kQvNoErr || selectionCount() != kPaths ||
            host.document().sameContent(before)) {
            state.SkipWithError("the first preview failed or changed nothing");
            return kQvNoErr;
        }
        for (auto _ : state) {
            if (pufforaEngine(&params) != kQvNoErr) {
                state.SkipWithError("a preview failed");
                break;
            }
        }
        selectionRelease();
        return kQvNoErr;
    });
    host.document().rollback();

    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSegments * passes));
    state.counters["per_segment_pass"] =
        benchmark::Counter(kSegments * passes, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PufforaPreview)
    ->ArgName("repeatCount")
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
