#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolvi {

// One pixel of a raw texture: 8 bits per channel, not premultiplied. Trivial, so buffers of them
// copy as plain memory; Color32{} is transparent black.
struct Color32 {
    std::uint8_t r, g, b, a;
    friend bool operator==(Color32, Color32) = default;
};

// A picture loaded at run time: the encoded bytes as downloaded, with their pixel size once the
// platform decoded them; or pixels the app painted itself (raw), width x height of them.
struct Texture {
    enum class Filter {
        Bilinear,  // smoothed when scaled: photos and banners
        Point,     // each pixel a hard-edged block when scaled: drawn graphs
    };

    int width = 0;
    int height = 0;
    std::string encoded;  // PNG/JPEG bytes; empty for a raw texture
    // Raw pixels, bottom row first, each row left to right; a texture is raw when it has them.
    std::vector<Color32> pixels;
    Filter filterMode = Filter::Bilinear;

    bool IsRaw() const { return !pixels.empty(); }
    // A raw texture whose pixels cover its size exactly (anything else is not drawn).
    bool RawComplete() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};
using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace nolvi
