// The raw-TCP stream's framing: however the bytes are cut into reads, the frames that come out
// are those of the whole stream, none holds a terminator, and nothing is lost or garbled.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/CoreCommunicatorTCPBase.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte seeds the read sizes; the rest is the stream.
    unsigned seed = data[0];
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string buffer;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % 7, stream.size() - at);
        buffer.append(stream, at, n);
        at += n;
        while (auto frame = CoreCommunicator::TakeTcpFrame(buffer)) {
            if (frame->find("|||") != std::string::npos) std::abort();
            frames.push_back(std::move(*frame));
        }
    }
    std::string whole;
    for (const auto& f : frames) whole += f + "|||";
    if (whole + buffer != stream) std::abort();
    if (buffer.find("|||") != std::string::npos) std::abort();
    return 0;
}
