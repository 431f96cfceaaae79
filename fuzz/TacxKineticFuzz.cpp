// The FE-C trainer and the two scrambled trainer protocols: every driver reads the same bytes
// and must stay inside them; the frame builder and the scramble round trip must hold for any
// command the bytes make.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sensors/KurtInRidePower.h"
#include "sensors/KurtSmartControlTrainer.h"
#include "sensors/TaxcTrainer.h"

using namespace nolvi;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckFrame(const TaxcTrainer::Page& page) {
    const auto frame = TaxcTrainer::BuildFrame(page);
    std::uint8_t x = 0;
    for (std::uint8_t b : frame) x ^= b;
    Check(x == 0);
    Check(frame[0] == 0xA4 && frame[1] == 0x09 && frame[2] == 0x4F && frame[3] == 0x05);
    Check(std::memcmp(frame.data() + 4, page.data(), page.size()) == 0);
}

void CheckRoundTrip(const std::vector<std::uint8_t>& plain) {
    Check(KurtSmartControlTrainer::Descramble(KurtSmartControlTrainer::Scramble(plain)) == plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SensorBytes value(data, size);

    TaxcTrainer tacx;
    tacx.link = {};
    tacx.Read(value);
    KurtSmartControlTrainer smart;
    smart.link = {};
    smart.Read(value);
    KurtInRidePower inRide;
    inRide.link = {};
    inRide.Read(value);
    if (auto decoded = KurtInRidePower::Decode(value))
        KurtInRidePower::Evaluate(KurtInRidePower::Fields(*decoded));

    // The bytes as a grade, a target and a salt: every float, NaN and infinities included.
    if (size >= 9) {
        float grade;
        int target;
        std::memcpy(&grade, data, sizeof grade);
        std::memcpy(&target, data + 4, sizeof target);
        const std::uint8_t salt = data[8];
        CheckFrame(TaxcTrainer::TrackResistance(grade));
        CheckFrame(TaxcTrainer::TargetPower(target));
        CheckFrame(TaxcTrainer::UserConfiguration(grade));
        CheckRoundTrip(KurtSmartControlTrainer::SimulationCommand(grade, grade, salt));
        CheckRoundTrip(KurtSmartControlTrainer::ErgCommand(target, salt));
    }
    // Any bytes at all, their last one as the salt.
    CheckRoundTrip(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
