#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace nolvi {

// A picture loaded at run time: the encoded bytes as downloaded, with their pixel size once the
// platform decoded them.
struct Texture {
    int width = 0;
    int height = 0;
    std::string encoded;  // PNG/JPEG bytes
};
using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace nolvi
