// Warping paths of 10,000 anchors (a smooth wavy ring; a zigzag of long straight segments)
// through each of the fifteen envelope warps at bend 0.5 and the filters' fidelity: time per
// path, and anchors out per anchor in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "warp/warp.h"

namespace {

using qv::doc::Point;
using qv::doc::Segment;

// A wavy ring: radius 100 + 10·sin(40θ) about the origin, smooth handles along its tangent.
std::vector<Segment> ring(std::size_t anchors) {
    std::vector<Segment> out;
    const double step = 2 * std::numbers::pi / static_cast<double>(anchors);
    for (std::size_t i = 0; i < anchors; ++i) {
        const double t = step * static_cast<double>(i);
        const double r = 100 + 10 * std::sin(40 * t), dr = 400 * std::cos(40 * t);
        const Point p{r * std::cos(t), r * std::sin(t)};
        const Point d{dr * std::cos(t) - r * std::sin(t), dr * std::sin(t) + r * std::cos(t)};
        const Point h = (step / 3) * d;
        out.push_back({p, p - h, p + h, false});
    }
    return out;
}

// An open zigzag of straight segments running up and down across the whole box: every
// segment is long, so the warp subdivides them.
std::vector<Segment> zigzag(std::size_t anchors) {
    std::vector<Segment> out;
    for (std::size_t i = 0; i < anchors; ++i) {
        const Point p{-110 + 220 * static_cast<double>(i) / static_cast<double>(anchors - 1),
                      i % 2 ? 110.0 : -110.0};
        out.push_back({p, p, p, true});
    }
    return out;
}

void warpBenchmark(benchmark::State& state, const std::vector<Segment>& path, bool closed) {
    qv::doc::Warp numbers;
    numbers.style = static_cast<int>(state.range(0));
    numbers.bend = 0.5;
    numbers.fidelity = 50;
    const qv::warp::Warp warp(numbers, {-110, 110, 110, -110});
    std::size_t out = 0;
    for (auto _ : state) {
        const std::vector<Segment> warped = qv::warp::warpPath(warp, path, closed);
        out = warped.size();
        benchmark::DoNotOptimize(warped.data());
    }
    state.counters["anchors_out_per_in"] =
        static_cast<double>(out) / static_cast<double>(path.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(path.size()));
}
void BM_WarpRing(benchmark::State& state) {
    warpBenchmark(state, ring(10000), true);
}
BENCHMARK(BM_WarpRing)->DenseRange(1, 15)->Unit(benchmark::kMillisecond);

void BM_WarpZigzag(benchmark::State& state) {
    warpBenchmark(state, zigzag(10000), false);
}
BENCHMARK(BM_WarpZigzag)->DenseRange(1, 15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
