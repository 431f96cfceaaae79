#include "platform/ImageDecoder.h"

#include <cstdint>

namespace nolvi {

namespace {

std::uint32_t Byte(std::string_view b, std::size_t i) {
    return static_cast<unsigned char>(b[i]);
}
std::uint32_t Be16(std::string_view b, std::size_t i) {
    return Byte(b, i) << 8 | Byte(b, i + 1);
}
std::uint32_t Be32(std::string_view b, std::size_t i) {
    return Be16(b, i) << 16 | Be16(b, i + 2);
}

std::optional<PictureSize> Sized(std::uint32_t w, std::uint32_t h) {
    // Zero is no picture; larger than a texture could ever be is a broken header.
    constexpr std::uint32_t kMaxSide = 1u << 15;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
    return PictureSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<PictureSize> Png(std::string_view b) {
    // Signature, then the first chunk must be IHDR: length 13, width, height.
    if (b.size() < 24 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8) ||
        Be32(b, 8) != 13 || b.substr(12, 4) != "IHDR")
        return std::nullopt;
    return Sized(Be32(b, 16), Be32(b, 20));
}

std::optional<PictureSize> Jpeg(std::string_view b) {
    if (b.size() < 4 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8) return std::nullopt;
    std::size_t i = 2;
    // Walk the marker segments up to the frame header, which holds the size.
    while (i + 4 <= b.size()) {
        if (Byte(b, i) != 0xFF) return std::nullopt;
        const std::uint32_t marker = Byte(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
        const std::uint32_t length = Be16(b, i + 2);
        if (length < 2) return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || i + 2 + 7 > b.size()) return std::nullopt;
            return Sized(Be16(b, i + 7), Be16(b, i + 5));
        }
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<PictureSize> Gif(std::string_view b) {
    if (b.size() < 10 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a"))
        return std::nullopt;
    return Sized(Byte(b, 6) | Byte(b, 7) << 8, Byte(b, 8) | Byte(b, 9) << 8);
}

}  // namespace

std::optional<PictureSize> ReadPictureHeader(std::string_view bytes) {
    if (auto s = Png(bytes)) return s;
    if (auto s = Jpeg(bytes)) return s;
    return Gif(bytes);
}

}  // namespace nolvi
