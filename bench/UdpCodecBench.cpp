// A rider-data datagram of 100 riders: decoded into RiderData against a bare copy of its 5811
// bytes, and merged into a rider list of 1,000 against one of 100 (the same riders, all
// already listed). The ratios are printed last.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/ScreenManager.h"
#include "link/UdpUserDataDecoder.h"
#include "ride/RideManager.h"
#include "support/Harness.h"

#include "BenchTimes.h"

namespace nolvi {
namespace {

constexpr int kRiders = 100;
// Has to stay within the ids that Datagram writes, 1000 to 1099, because Merge refuses to run
// unless RideManager has picked out the user's own rider.
constexpr std::uint16_t kOwnId = 1000 + 50;  // one of the 100 riders

// Writes the low `width` bytes of value, least significant first: Put(b, 9, 100, 2) stores 0x64,
// then 0x00. Nothing checks the range, so b must already reach at + width, and width may be at
// most 4, the size of value.
void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Riders with ids 1000.. and every field filled.
const std::vector<std::uint8_t>& Datagram() {
    // Built once on the first call and shared afterwards, so the benchmarks fetch it before their
    // timed loops.
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(UdpUserDataDecoder::HEADER_LEN +
                                    kRiders * UdpUserDataDecoder::USER_LEN);
        Put(b, 0, 123456, 4);
        b[8] = 1;
        Put(b, 9, kRiders, 2);
        for (int i = 0; i < kRiders; ++i) {
            const std::size_t at =
                UdpUserDataDecoder::HEADER_LEN + i * UdpUserDataDecoder::USER_LEN;
            // Starts at 2 because the first two bytes of a record hold the id. The values differ
            // between riders and wrap at 256: rider 40 has 282 at k = 2, stored as 26.
            for (int k = 2; k < UdpUserDataDecoder::USER_LEN; ++k)
                b[at + k] = static_cast<std::uint8_t>(i * 7 + k);
            Put(b, at, 1000 + i, 2);
            // Has to follow the fill loop, whose byte it replaces. The mask keeps bits 0, 1, 2 and
            // 4, so rider 31 gets 0x17 and rider 8 gets 0.
            b[at + 33] = static_cast<std::uint8_t>(i & 0x17);
        }
        return b;
    }();
    return bytes;
}

void BM_DecodeRiders(benchmark::State& state) {
    const auto& packet = Datagram();
    // Declared outside the loop so that its storage can be reused from one pass to the next.
    std::vector<CoreCommunicator::RiderData> riders;
    for (auto _ : state) {
        if (!UdpUserDataDecoder::DecodeRiders(packet, riders)) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(riders.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(packet.size()));
}
BENCHMARK(BM_DecodeRiders);

void BM_CopyBytes(benchmark::State& state) {
    const auto& packet = Datagram();
    std::vector<std::uint8_t> buffer(packet.size());
    for (auto _ : state) {
        std::memcpy(buffer.data(), packet.data(), packet.size());
        benchmark::DoNotOptimize(buffer.data());
        // Makes the compiler assume the buffer is read, so it can't drop the repeated copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(packet.size()));
}
BENCHMARK(BM_CopyBytes);

// The app on the test platform with a Screen App connected whose rider is kOwnId.
struct Scene {
    testing::AppHarness h{nullptr, testing::WithoutAccountStart()};
    Scene() {
        auto app = std::make_shared<ScreenApp>();
        auto status = std::make_shared<MobileGateway::ServerResponses::ClientStatus>();
        status->payload.short_id = kOwnId;
        app->latestStatus = status;
        app->connected = true;
        ScreenManager::instance->connectedScreenApp = app;
    }
};

// A list of `listed` riders (ids 1000 - listed / 2 .., holding the datagram's 100), then the
// datagram merged again and again.
void Merge(benchmark::State& state, int listed) {
    // Comes first, since the harness has to be up before RideManager::instance is used.
    Scene scene;
    RideManager& rides = *RideManager::instance;
    std::vector<CoreCommunicator::RiderData> riders;
    UdpUserDataDecoder::DecodeRiders(Datagram(), riders);
    std::vector<CoreCommunicator::RiderData> all(static_cast<std::size_t>(listed));
    // Centres the datagram's riders in the longer list: for 1000 listed, 1000 - 900 / 2 gives ids
    // 550 to 1549, around 1000 to 1099.
    const int firstId = listed == kRiders ? 1000 : 1000 - (listed - kRiders) / 2;
    for (int i = 0; i < listed; ++i)
        all[static_cast<std::size_t>(i)].id = std::to_string(firstId + i);
    rides.SetRiderList(all);
    rides.SetRiderList(riders);
    // An unchanged size after the second call shows that the merge neither added duplicates nor
    // dropped riders absent from the datagram, so each timed pass works on a list of constant
    // length.
    if (!rides.riderList || rides.riderList->size() != static_cast<std::size_t>(listed) ||
        !rides.myLatestRiderData)
        state.SkipWithError("the list was not set up");
    for (auto _ : state) {
        rides.SetRiderList(riders);
        benchmark::DoNotOptimize(rides.riderList->data());
        benchmark::ClobberMemory();
    }
}
void BM_MergeInto1000(benchmark::State& state) {
    Merge(state, 1000);
}
void BM_MergeInto100(benchmark::State& state) {
    Merge(state, kRiders);
}
BENCHMARK(BM_MergeInto1000);
BENCHMARK(BM_MergeInto100);

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nolvi::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.seconds;
    // The names must match the registered functions. A benchmark filter can leave some out, and a
    // ratio is then not printed.
    const auto decode = t.find("BM_DecodeRiders"), copy = t.find("BM_CopyBytes"),
               m1000 = t.find("BM_MergeInto1000"), m100 = t.find("BM_MergeInto100");
    std::printf("datagram: %zu bytes, %d riders\n", nolvi::Datagram().size(), nolvi::kRiders);
    if (decode != t.end() && copy != t.end())
        std::printf("decode / memcpy: %.2fx (target <= 5x)\n", decode->second / copy->second);
    if (m1000 != t.end() && m100 != t.end())
        std::printf("merge into 1000 / merge into 100: %.2fx (target <= 2x)\n",
                    m1000->second / m100->second);
    benchmark::Shutdown();
    // The targets are only printed; a ratio above them doesn't change the exit code.
    return 0;
}
