#pragma once

#include "platform/ImageDecoder.h"

namespace nolvi {

// Decodes the bytes with Qt's image readers (PNG, JPEG, GIF and the other installed formats).
class QtImageDecoder : public ImageDecoder {
public:
    std::optional<PictureSize> Decode(std::string_view bytes) const override;
};

}  // namespace nolvi
