// Repaint of a full 800 x 600 frame: the background copied in, then 200
// colour-keyed 80 x 90 figures on top, measured against a plain memcpy of
// the frame. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/gfx/dc.h"

namespace {

// Times two ways of filling the same frame and compares them. Both benchmarks draw from one shared
// Scene, so they use the same background and the same destination memory. RecordingReporter passes
// the results on to the console and stores each time in nanoseconds, from which main works out the
// ratio after the runs.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFigures = 200;
constexpr int kFigureW = 80;
constexpr int kFigureH = 90;
constexpr plat::ColorRef kKey = plat::rgb(255, 0, 255);

plat::Surface makeBackground() {
    plat::Surface s(kWidth, kHeight);
    // The masks keep each channel within 0..255 while the colours change from pixel to pixel.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) s.set(x, y, plat::toPixel555((x * 3) & 255, (y * 5) & 255, (x ^ y) & 255));
    return s;
}

// A figure: an ellipse of colour on the key, about 80% of the square opaque.
plat::Surface makeFigure() {
    // Starts out as key colour everywhere, so what the ellipse does not cover is transparent.
    plat::Surface s(kFigureW, kFigureH, plat::toPixel555(kKey));
    for (int y = 0; y < kFigureH; ++y)
        for (int x = 0; x < kFigureW; ++x) {
            const double dx = (x - kFigureW / 2.0) / (kFigureW / 2.0);
            const double dy = (y - kFigureH / 2.0) / (kFigureH / 2.0);
            // Red runs from 40 to 119, green from 60 to 149 and blue is 200, so no pixel of the
            // ellipse can be taken for the key.
            if (dx * dx + dy * dy <= 1.0) s.set(x, y, plat::toPixel555(40 + x, 60 + y, 200));
        }
    return s;
}

struct Scene {
    plat::Surface background = makeBackground();
    plat::Surface figure = makeFigure();
    plat::Surface frame{kWidth, kHeight};
    plat::Point places[kFigures];
    // x falls in -40..799 and y in -45..599, so clipping is part of the measured work: figure 0
    // starts at (-40, -45), and figure 3 at (791, 348) with most of its width past the right edge.
    Scene() {
        // Spread over the frame, some reaching past its edges.
        for (int i = 0; i < kFigures; ++i) places[i] = {(i * 277) % (kWidth + 40) - 40, (i * 131) % (kHeight + 45) - 45};
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so the setup is not
// measured.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_FrameMemcpy(benchmark::State& state) {
    Scene& s = scene();
    const std::size_t bytes = sizeof(plat::Pixel555) * kWidth * kHeight;
    for (auto _ : state) {
        // One copy does for the whole frame only if both surfaces store their rows without gaps.
        std::memcpy(s.frame.data(), s.background.data(), bytes);
        // This and the next call make the compiler treat the pixels as used; otherwise it could
        // drop copies nobody reads.
        benchmark::DoNotOptimize(s.frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FrameMemcpy);

void BM_Repaint(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // Made anew for each frame, so the cost of setting it up counts as part of the repaint.
        plat::Dc dc(s.frame);
        dc.blit(0, 0, s.background, plat::Rop::SrcCopy);
        for (const plat::Point& p : s.places) dc.transparentBlit(p.x, p.y, s.figure, kKey);
        benchmark::DoNotOptimize(s.frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Repaint);

// Keeps the console output and remembers each benchmark's real time per
// iteration: the median when repetitions are asked for, else the one run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanos;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The bare function name, without suffixes such as the repeat count, so main's lookups
            // work with repetitions too.
            const std::string& name = r.run_name.function_name;
            // The reported time is in the run's own unit and has to be converted before two
            // benchmarks can be compared.
            const double t = r.GetAdjustedRealTime() * unitToNanos(r.time_unit);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[name] = t;
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                nanos[name] = t;
        }
        // Copied last so that a median replaces the single runs, of which the latest would
        // otherwise stand.
        for (const auto& [name, t] : medians_) nanos[name] = t;
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double unitToNanos(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kNanosecond: return 1.0;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
        }
        return 1.0;
    }
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto copy = reporter.nanos.find("BM_FrameMemcpy");
    const auto repaint = reporter.nanos.find("BM_Repaint");
    // A filter on the command line may leave either benchmark out, and then no ratio is printed.
    // Times of 100000 ns for the copy and 450000 ns for the repaint print 4.50.
    if (copy != reporter.nanos.end() && repaint != reporter.nanos.end() && copy->second > 0) {
        std::printf("repaint (background + %d keyed %dx%d figures) / frame memcpy = %.2f\n", kFigures, kFigureW,
                    kFigureH, repaint->second / copy->second);
    }
    return 0;
}
