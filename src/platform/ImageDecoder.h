#pragma once

#include <optional>
#include <string_view>

namespace nolvi {

// The pixel size of an encoded picture.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// Tells whether bytes from the web are a picture the platform can show, and how large it is.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // The size of the decoded picture, or nothing when the bytes are no picture.
    virtual std::optional<PictureSize> Decode(std::string_view bytes) const = 0;
};

// The size written in a PNG, JPEG or GIF header, or nothing for any other bytes. It reads the
// header only: where the platform has no decoder, this stands in for one.
std::optional<PictureSize> ReadPictureHeader(std::string_view bytes);

}  // namespace nolvi
