// Cost of one frame of the engine with a scene of app size, against an empty frame.
#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include "support/MinimalPlatform.h"

namespace nolvi {
namespace {

Platform MakePlatform() {
    return testing::MinimalPlatform();
}

class Counter : public Component {
public:
    Counter() { wantsUpdate_ = true; }
    long ticks = 0;

protected:
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

void BM_EmptyTick(benchmark::State& state) {
    Engine engine(MakePlatform());
    for (auto _ : state) engine.Tick(1.0 / 120);
}
BENCHMARK(BM_EmptyTick);

// 2,000 nodes in pages of 20, each with an image or a text; 200 updating components; 100 timers.
void BM_AppSizedTick(benchmark::State& state) {
    Engine engine(MakePlatform());
    std::vector<NodePtr> pages;
    int made = 0;
    for (int p = 0; made < 2000; ++p) {
        auto page = engine.CreateNode("page" + std::to_string(p));
        pages.push_back(page);
        ++made;
        for (int i = 0; i < 19 && made < 2000; ++i, ++made) {
            auto n = page->AddChild("n" + std::to_string(i));
            if (i % 2)
                n->AddComponent<Image>();
            else
                n->AddComponent<Text>("label");
            if (made % 10 == 0) n->AddComponent<Counter>();
        }
    }
    auto& owner = pages.front()->AddComponent<Counter>();
    for (int i = 0; i < 100; ++i) owner.Invoke("t" + std::to_string(i), 1e9, [] {});
    for (auto _ : state) engine.Tick(1.0 / 120);
    state.counters["components"] = static_cast<double>(engine.ComponentCount());
    state.counters["timers"] = static_cast<double>(engine.GetScheduler().PendingTimers());
}
BENCHMARK(BM_AppSizedTick);

}  // namespace
}  // namespace nolvi

BENCHMARK_MAIN();
