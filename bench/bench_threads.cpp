// Whole frames (presentWhileDrawing + drawFrame + presentToMemory + finishFrame) at 640 x 480 (or
// another size) on 1,
// 2, 4, 8 and all cores' threads, side by side: a generated full-screen
// textured quad behind 2,000 and behind 20,000 small textured triangles, with
// the depth buffer, and the 12,096-face shared scene from its camera 0 with
// and without it. The thread counts take turns, round after round, so that a
// change in the machine's load touches them all alike; each figure is the
// median of the rounds. Prints frames per second and the speed-up over one
// thread. Arguments: the number of rounds (15); `all` for every thread count
// from 1 to the cores, or a list such as `1,2,15` (`-` keeps 1, 2, 4, 8 and
// all); and a word that picks the workloads whose names hold it (`d4r`,
// `depth`, `20,000`), then a size such as `1920x1080`. Two more words measure the frame's fixed costs instead:
// `jobs` the hand-out of an empty job of 1, n and 2n items on n threads, and
// `cut` the cutting of the bands from the culling slices' histograms (the
// sums in parts, on the workers, then the cut from them on one thread). A
// fifth word, `timeline`, prints instead where the time of a frame goes on
// each thread count: the workers' timeline of the frame of median length
// among as many as the rounds, stage by stage (when it begins and ends, its
// items, the longest, the threads' time in it and how much of that they
// waited), the single-threaded steps between, and each thread's share.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/input.h"
#include "app/loop.h"
#include "app/maps.h"
#include "platform/platform.h"
#include "render/bands.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/settings.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/present.h"
#include "workload.h"

namespace {

int32_t width = 640, height = 480;

std::string sharedDir()
{
    std::string file = __FILE__;
    for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
    return file + "/../shared";
}

MapImage engineMap;

void fillMaps()
{
    benchScene::fillTexture();
    for (int k = 0; k < mapPixels; ++k) {
        const uint32_t row = k >> 8, col = k & 255;
        engineMap.pixels[k] = ((row + col) & 255) * 0x010101u;
    }
}

struct Workload {
    const char* name;
    int32_t triangles;  // generated triangles, or -1 for the shared scene
    int32_t depthBuffer;
};

bool prepare(const Workload& w, benchScene::Frames& f)
{
    if (w.triangles >= 0) {
        benchScene::buildTriangles(w.triangles);
        cameraIndex = -1;
    } else {
        resetScene();
        const std::string path = sharedDir() + "/scenes/jml_d4r-end.3ds";
        if (access(path.c_str(), R_OK) != 0) return false;
        std::fflush(stdout);
        const int saved = dup(1), devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        loadScene(path.c_str());
        std::fflush(stdout);
        dup2(saved, 1);
        close(devNull);
        close(saved);
        cameraIndex = cameraCount > 0 ? 0 : -1;
    }
    if (!LightTable) buildLightTable();
    engineReflectionMap = &engineMap;
    benchScene::setUpFrames(f, width, height, w.depthBuffer);
    buildRenderFaces();
    return true;
}

// Milliseconds per frame over `frames` frames.
double timeFrames(benchScene::Frames& f, int32_t frames)
{
    const auto start = std::chrono::steady_clock::now();
    frameSettings.threads = platformStartedWorkers();  // every started worker
    for (int32_t k = 0; k < frames; ++k) {
        presentWhileDrawing(f.display.data(), frameSettings.screen);
        drawFrame(frameSettings);
        presentToMemory(f.display.data());
        finishFrame();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// Nanoseconds per call of `step`, the median of `rounds` runs of 20,000.
template <typename Step> double nanosecondsPer(Step step, int32_t rounds)
{
    std::vector<double> ns;
    for (int32_t r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t k = 0; k < 20000; ++k) step();
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                     20000);
    }
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

void measureFixedCosts(const std::string& what, const std::vector<int32_t>& counts, int32_t rounds)
{
    if (what == "jobs") {
        std::printf("an empty job handed out and waited for, medians of %d rounds\n", rounds);
        for (int32_t n : counts) {
            platformStartWorkers(n);
            for (int32_t items : {1, n, 2 * n})
                std::printf("  %2d threads, %3d items: %6.0f ns\n", n, items,
                            nanosecondsPer([items] { platformRunItems([](int32_t) {}, items); }, rounds));
        }
        platformStartWorkers(1);
        return;
    }
    // Histograms like those of the shared scene: faces of 1 to 40 rows in the
    // middle rows, 400 to a slice.
    std::mt19937 random(5);
    std::printf("the bands cut from the slices' histograms (640 x 480), medians of %d rounds\n", rounds);
    for (int32_t n : counts) {
        const int32_t slices = slicesFor(n);
        for (int32_t k = 0; k < slices; ++k) {
            clearRowCosts(sliceRowCosts[k]);
            for (int32_t f = 0; f < 400; ++f) {
                const int32_t first = 130 + static_cast<int32_t>(random() % 190);
                const int32_t rows = 1 + static_cast<int32_t>(random() % 40);
                addFaceCost(sliceRowCosts[k], first, std::min(height, first + rows),
                            static_cast<int32_t>(random() % 64), height);
            }
        }
        std::printf("  %2d threads (%d slices): one of %d parts of the sums %5.0f ns, the cut from them %5.0f ns\n", n,
                    slices, costParts, nanosecondsPer([slices] { addSliceCosts(slices, 3); }, rounds),
                    nanosecondsPer([n] { cutBandsFromSums(bandsFor(n), height); }, rounds));
    }
}

// One recorded frame: its timeline and when its steps began and ended.
struct RecordedFrame {
    std::vector<TimelineEntry> entries;
    int64_t start, drawn, presented, finished;
    std::vector<int32_t> bands;  // the bands' first rows
};

void printTimeline(const RecordedFrame& f, int32_t threads)
{
    const auto us = [&f](int64_t t) { return static_cast<double>(t - f.start) / 1000.0; };
    const auto span = [](int64_t a, int64_t b) { return static_cast<double>(b - a) / 1000.0; };
    std::printf("\n  %d threads: frame %.1f us (drawFrame %.1f, presentToMemory %.1f, finishFrame %.1f)\n", threads,
                span(f.start, f.finished), span(f.start, f.drawn), span(f.drawn, f.presented),
                span(f.presented, f.finished));
    std::printf("  %7s %7s %7s  %-24s %5s %8s %8s %8s %8s\n", "at us", "us", "gap", "stage", "items", "longest",
                "begin", "busy", "waited");
    // Stages in the order they ran: by hand-out, then stage.
    struct Stage {
        uint64_t handOut;
        int32_t stage;
        const char* name;
        int64_t begin, end, longest, busy, beginLength;
        int32_t items;
    };
    std::vector<Stage> stages;
    std::vector<const TimelineEntry*> handOuts;
    for (const TimelineEntry& e : f.entries) {
        if (e.stage < 0) {
            handOuts.push_back(&e);
            continue;
        }
        auto at = std::find_if(stages.begin(), stages.end(),
                               [&e](const Stage& s) { return s.handOut == e.handOut && s.stage == e.stage; });
        if (at == stages.end()) {
            stages.push_back(Stage{e.handOut, e.stage, e.name, e.begin, e.end, 0, 0, 0, 0});
            at = stages.end() - 1;
        }
        at->begin = std::min(at->begin, e.begin);
        at->end = std::max(at->end, e.end);
        if (e.item < 0) {
            at->beginLength += e.end - e.begin;
        } else {
            at->items += 1;
            at->longest = std::max(at->longest, e.end - e.begin);
            at->busy += e.end - e.begin;
        }
    }
    std::sort(stages.begin(), stages.end(), [](const Stage& a, const Stage& b) {
        return a.handOut != b.handOut ? a.handOut < b.handOut : a.stage < b.stage;
    });
    int64_t last = f.start;
    uint64_t handOut = ~0ull;
    for (const Stage& s : stages) {
        if (s.handOut != handOut) {
            handOut = s.handOut;
            for (const TimelineEntry* h : handOuts)
                if (h->handOut == handOut)
                    std::printf("  %7.1f %7.1f %7.1f  hand-out %llu (on the caller)\n", us(h->begin),
                                span(h->begin, h->end), span(last, h->begin), static_cast<unsigned long long>(handOut));
        }
        const double length = span(s.begin, s.end);
        const double busy = static_cast<double>(s.busy + s.beginLength) / 1000.0;
        std::printf("  %7.1f %7.1f %7.1f  %2d %-21s %5d %8.1f %8.1f %8.1f %8.1f\n", us(s.begin), length,
                    span(last, s.begin), s.stage, s.name ? s.name : "-", s.items,
                    static_cast<double>(s.longest) / 1000.0, static_cast<double>(s.beginLength) / 1000.0, busy,
                    threads * length - busy);
        last = s.end;
    }
    std::printf("  %7.1f %7s %7.1f  (the frame's end)\n", us(f.finished), "", span(last, f.finished));
    // The bands one by one: their rows and their time.
    std::printf("  bands (first row, us):");
    for (const TimelineEntry& e : f.entries)
        if (e.name && std::string(e.name) == "bands" && e.item >= 0 && e.stage >= 0)
            std::printf(" %d:%d %.0f", e.item, f.bands[static_cast<size_t>(e.item)], span(e.begin, e.end));
    std::printf("\n");
    // Each thread: its items' time, and how late it took its first item of each hand-out.
    std::printf("  %7s %9s %6s %s\n", "thread", "busy us", "items", "first item after each hand-out began (us)");
    for (int32_t w = 0; w < threads; ++w) {
        int64_t busy = 0;
        int32_t items = 0;
        std::string late;
        for (const TimelineEntry* h : handOuts) {
            int64_t first = -1;
            for (const TimelineEntry& e : f.entries)
                if (e.worker == w && e.stage >= 0 && e.handOut == h->handOut && (first < 0 || e.begin < first))
                    first = e.begin;
            char text[32];
            std::snprintf(text, sizeof text, first < 0 ? " -" : " %.1f", span(h->begin, first));
            late += text;
        }
        for (const TimelineEntry& e : f.entries)
            if (e.worker == w && e.stage >= 0) {
                busy += e.end - e.begin;
                items += e.item >= 0;
            }
        std::printf("  %7d %9.1f %6d%s\n", w, static_cast<double>(busy) / 1000.0, items, late.c_str());
    }
}

// The timeline of the median of `frames` frames on each thread count.
void printTimelines(benchScene::Frames& f, const std::vector<int32_t>& counts, int32_t frames)
{
    constexpr int32_t capacity = 1 << 16;
    std::vector<TimelineEntry> entries(capacity);
    for (int32_t n : counts) {
        platformStartWorkers(n);
        frameSettings.threads = n;
        timeFrames(f, 20);
        std::vector<RecordedFrame> recorded;
        for (int32_t k = 0; k < frames; ++k) {
            RecordedFrame r;
            platformRecordTimeline(entries.data(), capacity);
            r.start = platformNanoseconds();
            presentWhileDrawing(f.display.data(), frameSettings.screen);
            drawFrame(frameSettings);
            r.drawn = platformNanoseconds();
            presentToMemory(f.display.data());
            r.presented = platformNanoseconds();
            finishFrame();
            r.finished = platformNanoseconds();
            r.entries.assign(entries.begin(), entries.begin() + platformTimelineLength());
            r.bands.assign(bandRows, bandRows + bandCount + 1);
            platformRecordTimeline(nullptr, 0);
            recorded.push_back(std::move(r));
        }
        std::sort(recorded.begin(), recorded.end(), [](const RecordedFrame& a, const RecordedFrame& b) {
            return a.finished - a.start < b.finished - b.start;
        });
        printTimeline(recorded[recorded.size() / 2], n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    fillMaps();
    std::vector<int32_t> counts{1, 2, 4, 8};
    const int32_t cores = std::min(platformCoreCount(), maxWorkers);
    const std::string list = argc > 2 ? argv[2] : "-";
    if (list == "all") {
        counts.clear();
        for (int32_t n = 1; n <= cores; ++n) counts.push_back(n);
    } else if (list != "-") {
        counts.clear();
        for (size_t at = 0; at < list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            const int32_t n = std::atoi(list.substr(at, comma - at).c_str());
            if (n >= 1 && n <= cores) counts.push_back(n);
            at = comma + 1;
        }
        if (counts.empty()) counts.push_back(1);
    }
    if (list == "-" || list == "all") {
        counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int32_t n) { return n > cores; }), counts.end());
        if (std::find(counts.begin(), counts.end(), cores) == counts.end()) counts.push_back(cores);
    }
    const std::string only = argc > 3 ? argv[3] : "";
    if (argc > 4 && (std::sscanf(argv[4], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 8192 ||
                     height > 8192)) {
        std::fprintf(stderr, "bench_threads: a size is WIDTHxHEIGHT, 16 to 8192 each\n");
        return 2;
    }
    const bool timelines = argc > 5 && std::string(argv[5]) == "timeline";
    if (only == "jobs" || only == "cut") {
        measureFixedCosts(only, counts, rounds);
        return 0;
    }
    const Workload workloads[] = {
        {"quad + 2,000 textured triangles, depth buffer", 2000, 1},
        {"quad + 20,000 textured triangles, depth buffer", 20000, 1},
        {"jml_d4r-end.3ds camera 0", -1, 0},
        {"jml_d4r-end.3ds camera 0, depth buffer", -1, 1},
    };
    std::printf("%d x %d, whole frames, medians of %d interleaved rounds (%d cores)\n", width, height, rounds, cores);
    for (const Workload& w : workloads) {
        if (!only.empty() && std::string(w.name).find(only) == std::string::npos) continue;
        benchScene::Frames f;
        if (!prepare(w, f)) {
            std::printf("\n%s: skipped, ../shared/scenes is missing\n", w.name);
            continue;
        }
        if (timelines) {
            std::printf("\n%s (%u faces; load %s), median frame of %d\n", w.name, totalFaces,
                        benchScene::loadAverage().c_str(), rounds);
            printTimelines(f, counts, rounds);
            platformStartWorkers(1);
            benchScene::releaseFrames();
            continue;
        }
        // About 0.1 s a measurement on one thread.
        platformStartWorkers(1);
        timeFrames(f, 5);
        const double probe = timeFrames(f, 10);
        const int32_t frames = std::max<int32_t>(5, static_cast<int32_t>(100.0 / std::max(probe, 0.01)));
        std::vector<std::vector<double>> ms(counts.size());
        for (int32_t r = 0; r < rounds; ++r) {
            for (size_t c = 0; c < counts.size(); ++c) {
                platformStartWorkers(counts[c]);
                timeFrames(f, 2);
                ms[c].push_back(timeFrames(f, frames));
            }
        }
        std::printf("\n%s (%u faces, %u visible; load %s)\n", w.name, totalFaces, visibleFaceCount,
                    benchScene::loadAverage().c_str());
        std::printf("  %7s %10s %10s %9s\n", "threads", "ms/frame", "fps", "speed-up");
        double one = 0;
        for (size_t c = 0; c < counts.size(); ++c) {
            std::sort(ms[c].begin(), ms[c].end());
            const double median = ms[c][ms[c].size() / 2];
            if (c == 0) one = median;
            std::printf("  %7d %10.3f %10.0f %8.2fx\n", counts[c], median, 1000.0 / median, one / median);
        }
        platformStartWorkers(1);
        benchScene::releaseFrames();
    }
    return 0;
}
