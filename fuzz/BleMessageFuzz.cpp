// Messages from the BLE plug-in: the split and kind match never read outside the text, a
// message that parses rejoins to exactly its text, and a base64 part that decodes encodes back
// to itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Base64.h"
#include "sensors/BleMessage.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto message = ParseBleMessage(text);
    if (message) {
        std::string joined;
        for (std::size_t i = 0; i < message->parts.size(); ++i)
            joined += (i ? "~" : "") + message->parts[i];
        if (joined != text) __builtin_trap();
        if (BleMessageKindOf(text) != message->kind) __builtin_trap();
    }
    for (const std::string& part : SplitBleMessage(text)) {
        const auto bytes = DecodeBase64(part);
        if (bytes && EncodeBase64(*bytes) != part) __builtin_trap();
    }
    return 0;
}
