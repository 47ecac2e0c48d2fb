// One preview run of the path cutting engine on a document of 10,000 segments (100 closed
// paths of 100 anchors), in a host session through the test host (the deliverable started,
// its suite table acquired from the host's registry) and the shell's run steps: undo of the
// previous preview (every piece it made), the pieces of every segment, the redraw request.
//
// Reported: time per run and, as "per_piece", the time per piece made.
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

void BM_FissuraPreview(benchmark::State& state) {
    qv::testhost::TestHost host(
        qv::testhost::TestHostOptions{.seed = 27, .deliverable = "QV27_Fissura"});
    qv::testhost::addWavyRings(host, {.rings = kPaths, .anchors = kAnchors});
    host.document().begin();
    FissuraParams params{};
    fissuraFillDefaults(&params);
    params.generations = static_cast<int32_t>(state.range(0));
    params.finalRun = 0;
    params.previewCurrent = 1;
    const double pieces = static_cast<double>(kPaths) * kAnchors * params.generations;

    host.run([&]() -> QvErr {
        const std::size_t before = host.document().artCount();
        if (fissuraEngine(&params) != kQvNoErr || selectionCount() != kPaths ||
            host.document().artCount() != before + static_cast<std::size_t>(pieces)) {
            state.SkipWithError("the first preview failed or made the wrong pieces");
            return kQvNoErr;
        }
        for (auto _ : state) {
            if (fissuraEngine(&params) != kQvNoErr) {
                state.SkipWithError("a preview failed");
                break;
            }
        }
        selectionRelease();
        return kQvNoErr;
    });
    host.document().rollback();

    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pieces));
    state.counters["per_piece"] = benchmark::Counter(
        pieces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FissuraPreview)->ArgName("generations")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
