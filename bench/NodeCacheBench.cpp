// A cached node file of about 20 MB (a 100 km road) loaded through the app's loader: the
// main thread's longest frame while it loads, and the peak memory of the load, each against a
// baseline of the same run: a plain read of the file on the main thread (what a frame paid
// when the cache was read there) and a whole-document parse of the file on a fresh parser
// (the memory of one parse thread per file). The figures are printed last.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/PageManager.h"
#include "backend/WebCache.h"
#include "backend/WebNodes.h"
#include "roads_events/Cat5Manager.h"
#include "support/Harness.h"

#include "NodeFileText.h"

// --- Every allocation of the process is counted, so a load's peak can be read ---------------

namespace {

std::atomic<std::size_t> allocated{0};
std::atomic<std::size_t> peak{0};

void* Counted(void* p) {
    if (!p) return p;
    const std::size_t now = allocated += malloc_usable_size(p);
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}
void Release(void* p) {
    if (!p) return;
    allocated -= malloc_usable_size(p);
    std::free(p);
}
void* Allocate(std::size_t n) {
    void* p = Counted(std::malloc(n ? n : 1));
    if (!p) throw std::bad_alloc();
    return p;
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
    const std::size_t align = static_cast<std::size_t>(a);
    void* p = Counted(
        std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align));
    if (!p) throw std::bad_alloc();
    return p;
}

// The bytes in use now, and the peak from now on.
std::size_t StartPeak() {
    const std::size_t now = allocated.load();
    peak.store(now);
    return now;
}

}  // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Counted(std::malloc(n ? n : 1));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}

namespace nolvi {
namespace {

namespace fs = std::filesystem;

constexpr double kMB = 1024.0 * 1024.0;

// The main thread's own processor time, in ms: a frame's work without the time the machine's
// other loads took the processor away.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One frame of the app: its wall time and its processor time, in ms.
struct Frame {
    double wall = 0, cpu = 0;
    void Keep(const Frame& f) {
        wall = std::max(wall, f.wall);
        cpu = std::max(cpu, f.cpu);
    }
};
template <typename F>
Frame Timed(F&& step) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadMs();
    step();
    return {
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
        ThreadMs() - cpu};
}

struct Figures {
    double fileMB = 0, listMB = 0;
    Frame stall, plainRead, idle;
    double peakMB = 0, wholeParsePeakMB = 0;
} figures;

// The app with one loader and the road's file in its cache.
struct CachedRoad {
    CachedRoad() {
        url = "https://api.test/road/get-nodes?name=Long%20Road&type=ride&direction=normal";
        const std::string text = NodeFileText(20 * 1024 * 1024);
        figures.fileMB = double(text.size()) / kMB;
        const fs::path root = h.platform().dataFolder().Root();
        fs::create_directories(root / "webNodes");
        file = root / "webNodes" / (std::to_string(CacheTextHash(url)) + "json");
        std::ofstream(file, std::ios::binary) << text;
        CacheRegister reg;
        reg.list.push_back({url, file.filename().string(), "1"});
        WriteCacheRegister(root / "webNodeReg", reg);
        node = h.app().CreateNode("Loader");
        loader = &node->AddComponent<WebNodes>();
        h.StepFrames(2);
    }
    NodesDic& Dic() { return *PageManager::instance->cat5Manager.Get()->nodesDic; }

    testing::AppHarness h{nullptr, testing::WithoutAccountStart()};
    std::string url;
    fs::path file;
    NodePtr node;
    WebNodes* loader = nullptr;
};

CachedRoad& Road() {
    static CachedRoad* road = new CachedRoad;
    return *road;
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_CachedLoadThroughTheApp(benchmark::State& state) {
    CachedRoad& road = Road();
    Frame longest;
    double peakMB = 0;
    for (auto _ : state) {
        {
            std::lock_guard guard(road.Dic().lock);
            road.Dic().lists.clear();
        }
        const std::size_t base = StartPeak();
        longest.Keep(Timed([&] {
            road.loader->LoadNodes(road.url, "1");
            road.h.StepFrames(1);
        }));
        while (!road.Dic().Contains(road.url) || WebNodes::Working() ||
               WebNodes::ParsesRunning() > 0) {
            longest.Keep(Timed([&] { road.h.StepFrames(1); }));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        peakMB = std::max(peakMB, double(peak.load() - base) / kMB);
        const RoadNodeList list = road.Dic().Get(road.url);
        if (!list || list->empty())
            state.SkipWithError("the cached file did not load");
        else
            figures.listMB = double(list->size() * sizeof(RoadNode)) / kMB;
    }
    figures.stall = longest;
    figures.peakMB = peakMB;
    state.counters["longest_frame_ms"] = longest.wall;
    state.counters["longest_frame_cpu_ms"] = longest.cpu;
    state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_CachedLoadThroughTheApp)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same app's frames with nothing loading: what the machine alone costs a frame.
void BM_IdleFrames(benchmark::State& state) {
    CachedRoad& road = Road();
    Frame longest;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            longest.Keep(Timed([&] { road.h.StepFrames(1); }));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    figures.idle = longest;
    state.counters["longest_frame_ms"] = longest.wall;
    state.counters["longest_frame_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_IdleFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainReadOnTheMainThread(benchmark::State& state) {
    CachedRoad& road = Road();
    Frame longest;
    for (auto _ : state) {
        longest.Keep(Timed([&] {
            std::string text = ReadWhole(road.file);
            benchmark::DoNotOptimize(text);
        }));
    }
    figures.plainRead = longest;
    state.counters["longest_ms"] = longest.wall;
    state.counters["longest_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_PlainReadOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole text, padded, parsed as one document by a parser of its own into the list.
void BM_WholeDocumentParse(benchmark::State& state) {
    CachedRoad& road = Road();
    double peakMB = 0;
    for (auto _ : state) {
        const std::size_t base = StartPeak();
        std::string text = ReadWhole(road.file);
        const std::size_t length = text.size();
        text.append(simdjson::SIMDJSON_PADDING, ' ');
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        if (parser.parse(text.data(), length, false).get(doc)) state.SkipWithError("no parse");
        std::vector<RoadNode> nodes;
        nodes.reserve(doc.get_array().size());
        for (simdjson::dom::element row : doc.get_array()) {
            RoadNode& n = nodes.emplace_back();
            std::size_t k = 0;
            for (simdjson::dom::element cell : row.get_array()) {
                const double v = cell.get_double();
                if (k == 0) n.index = static_cast<int>(v);
                if (k == 20) n.slope = v;
                ++k;
            }
        }
        peakMB = std::max(peakMB, double(peak.load() - base) / kMB);
        benchmark::DoNotOptimize(nodes);
    }
    figures.wholeParsePeakMB = peakMB;
    state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_WholeDocumentParse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto& f = nolvi::figures;
    std::printf("cached file: %.1f MB, its list: %.1f MB\n", f.fileMB, f.listMB);
    std::printf(
        "longest main-thread frame while it loads: %.2f ms, %.2f ms of its own processor time "
        "(target < 2 ms)\n  baselines: a plain read of the file on the main thread %.2f ms "
        "(%.2f ms), the same app idle %.2f ms (%.2f ms)\n",
        f.stall.wall, f.stall.cpu, f.plainRead.wall, f.plainRead.cpu, f.idle.wall, f.idle.cpu);
    if (f.listMB > 0)
        std::printf(
            "peak memory of the load: %.1f MB = %.2fx the list (whole-document parse: "
            "%.1f MB = %.2fx; target < 2x)\n",
            f.peakMB, f.peakMB / f.listMB, f.wholeParsePeakMB, f.wholeParsePeakMB / f.listMB);
    benchmark::Shutdown();
    return 0;
}
