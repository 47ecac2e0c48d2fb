// Path data and whole files: parsing and writing SVG path data, importing and exporting a
// drawing of wavy rings (closed cubic paths, coordinates with three decimals, as editors
// write them).
//
// Reported: time per run and bytes per second of path data or SVG text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "svg/geometry.h"
#include "svg/svg.h"

namespace {

namespace svg = qv::svg;

// Path data of one closed ring of `anchors` cubic anchors, three decimals per coordinate.
std::string ringData(int anchors, double cx, double cy, double radius) {
    std::string d;
    auto pt = [&](double h, double v) {
        svg::appendNumber(d, std::round(h * 1000) / 1000, 3);
        d += ',';
        svg::appendNumber(d, std::round(v * 1000) / 1000, 3);
    };
    const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / (2 * anchors));
    auto at = [&](int j, double& h, double& v, double& t, double& r) {
        t = 2 * std::numbers::pi * j / anchors;
        r = radius * (1 + 0.12 * std::sin(5 * t));
        h = cx + r * std::cos(t);
        v = cy + r * std::sin(t);
    };
    double h, v, t, r;
    at(0, h, v, t, r);
    d += "M ";
    pt(h, v);
    for (int j = 0; j < anchors; ++j) {
        double h0, v0, t0, r0, h1, v1, t1, r1;
        at(j, h0, v0, t0, r0);
        at((j + 1) % anchors, h1, v1, t1, r1);
        d += " C ";
        pt(h0 - k * r0 * std::sin(t0), v0 + k * r0 * std::cos(t0));
        d += ' ';
        pt(h1 + k * r1 * std::sin(t1), v1 - k * r1 * std::cos(t1));
        d += ' ';
        pt(h1, v1);
    }
    d += " Z";
    return d;
}

// A drawing of `paths` rings of `anchors` anchors on a grid.
std::string drawing(int paths, int anchors) {
    const int columns = static_cast<int>(std::ceil(std::sqrt(paths)));
    const double size = columns * 40.0;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    svg.append(std::to_string(size)).append(" ").append(std::to_string(size)).append("\">\n");
    for (int i = 0; i < paths; ++i) {
        svg.append("<path style=\"fill:#336699;stroke:#000000\" d=\"")
            .append(ringData(anchors, (i % columns + 0.5) * 40, (i / columns + 0.5) * 40, 12))
            .append("\"/>\n");
    }
    return svg.append("</svg>\n");
}

void BM_ParsePathData(benchmark::State& state) {
    const std::string d = ringData(static_cast<int>(state.range(0)), 300, 300, 200);
    std::vector<svg::Subpath> out;
    for (auto _ : state) {
        std::string error;
        if (!svg::parsePathData(d, out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(d.size()));
}

void BM_WritePathData(benchmark::State& state) {
    std::vector<svg::Subpath> parsed;
    std::string error;
    svg::parsePathData(ringData(static_cast<int>(state.range(0)), 300, 300, 200), parsed, &error);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string d = svg::writePathData(parsed, 9);
        bytes += d.size();
        benchmark::DoNotOptimize(d.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ImportDrawing(benchmark::State& state) {
    const std::string text =
        drawing(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto doc = svg::importSvgText(text, "bench.svg");
        if (!doc) state.SkipWithError(doc.error().message.c_str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Exports an imported drawing again and again. With `change`, every anchor has moved first, so
// that all path data is written anew; without, every element is written back from what it
// was read with (a file opened and saved again).
void exportDrawing(benchmark::State& state, bool change) {
    auto doc = svg::importSvgText(
        drawing(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), "bench.svg");
    if (!doc) {
        state.SkipWithError(doc.error().message.c_str());
        return;
    }
    if (change) {
        for (qv::doc::ArtId id : doc->walk(doc->root()))
            for (qv::doc::Segment& s : doc->modify(id).segments) s.p.h += 0.5;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = svg::exportSvgText(*doc);
        if (!text) state.SkipWithError(text.error().message.c_str());
        bytes += text ? text->size() : 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ExportDrawing(benchmark::State& state) {
    exportDrawing(state, true);
}
void BM_ExportUnchangedDrawing(benchmark::State& state) {
    exportDrawing(state, false);
}

}  // namespace

BENCHMARK(BM_ParsePathData)->ArgName("anchors")->Arg(1000);
BENCHMARK(BM_WritePathData)->ArgName("anchors")->Arg(1000);
// A few long paths, and many short ones (the per-element costs).
void drawingSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"paths", "anchors"})->Args({1000, 100})->Args({10000, 20});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ImportDrawing)->Apply(drawingSizes);
BENCHMARK(BM_ExportDrawing)->Apply(drawingSizes);
BENCHMARK(BM_ExportUnchangedDrawing)->Apply(drawingSizes);

BENCHMARK_MAIN();
