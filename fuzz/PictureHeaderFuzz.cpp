// Picture bodies from the web: the header reader that stands in for a decoder. Whatever it
// accepts has a size a texture can hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto s = nolvi::ReadPictureHeader(bytes))
        if (s->width <= 0 || s->height <= 0 || s->width > 32768 || s->height > 32768) std::abort();
    return 0;
}
