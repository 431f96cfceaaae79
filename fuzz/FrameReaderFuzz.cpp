// Received frames of the websocket links: the envelope, the log's redaction of them, and the
// records the gateway reads whole frames as.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/CoreCommunicator.h"
#include "link/MobileGateway.h"

using namespace nolvi;

namespace {

// A frame either fits the record, and then what it wrote reads back the same, or fails.
template <class T>
void CheckFrame(std::string_view text) {
    T v;
    if (!CoreCommunicator::ReadFrameAs(text, v)) return;
    const std::string written = WriteRecord(v).dump();
    T back;
    if (!CoreCommunicator::ReadFrameAs(written, back) || WriteRecord(back).dump() != written)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto result = CoreCommunicator::ReadCorePacket(bytes);
    if (result.outcome == CoreCommunicator::ReadOutcome::Unreadable && result.why.empty())
        std::abort();
    if (result.outcome == CoreCommunicator::ReadOutcome::Read)
        (void)CoreCommunicator::ToString(result.packet);
    (void)CoreCommunicator::Redacted(bytes);
    CheckFrame<MobileGateway::ServerResponses::ClientStatus>(result.text);
    CheckFrame<MobileGateway::ServerRequests::PayloadWorkoutUpdate>(result.text);
    return 0;
}
