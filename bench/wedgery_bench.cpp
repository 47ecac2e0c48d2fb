// One preview run of the slice generator on a document of 10,000 anchors (100 closed paths
// of 100 anchors), in a host session through the test host (the deliverable started, its
// suite table acquired from the host's registry) and the shell's run steps: undo of the
// previous preview (every slice it made), the slices of every anchor and set, the redraw
// request. Run with slice set 1 alone (the defaults) and with all twelve slice sets.
//
// Reported: time per run and, as "per_slice", the time per slice made.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "document/document.h"
#include "engine.h"
#include "params.h"
#include "shell/selection.h"
#include "test_host.h"

namespace {

constexpr int kPaths = 100;
constexpr int kAnchors = 100;

void BM_WedgeryPreview(benchmark::State& state) {
    qv::testhost::TestHost host(
        qv::testhost::TestHostOptions{.seed = 27, .deliverable = "QV27_Wedgery"});
    qv::testhost::addWavyRings(host, {.rings = kPaths, .anchors = kAnchors});
    host.document().begin();
    WedgeryParams params{};
    const int sets = static_cast<int>(state.range(0));
    host.run([&] {
        wedgeryFillDefaults(&params);
        return kQvNoErr;
    });
    for (int s = 1; s < sets; ++s) params.approach[s] = 10.0f * static_cast<QvReal>(s);
    params.finalRun = 0;
    params.previewCurrent = 1;
    const double slices = static_cast<double>(kPaths) * kAnchors * sets;

    host.run([&]() -> QvErr {
        const std::size_t before = host.document().artCount();
        if (wedgeryEngine(&params) != kQvNoErr || selectionCount() != kPaths ||
            host.document().artCount() != before + static_cast<std::size_t>(slices)) {
            state.SkipWithError("the first preview failed or made the wrong slices");
            return kQvNoErr;
        }
        for (auto _ : state) {
            if (wedgeryEngine(&params) != kQvNoErr) {
                state.SkipWithError("a preview failed");
                break;
            }
        }
        selectionRelease();
        return kQvNoErr;
    });
    host.document().rollback();

    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(slices));
    state.counters["per_slice"] = benchmark::Counter(
        slices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_WedgeryPreview)->ArgName("sets")->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
