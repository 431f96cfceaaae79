#pragma once

#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/Texture.h"

namespace nolvi {

// A sprite by name (from the app's assets), or a run-time texture, tinted by color. Without
// either it is a plain coloured rectangle.
class Image : public Cloneable<Image, Graphic> {
public:
    std::string sprite;
    std::string overrideSprite;  // shown instead of sprite when set
    TexturePtr texture;
    bool preserveAspect = false;
    // Fill amount for bars and rings, 0..1.
    float fillAmount = 1;
    // Rounds the corners of a plain fill, in canvas units; half the shorter side or more draws a
    // pill, or a dot when the rectangle is square.
    float cornerRadius = 0;
    // Drawn mirrored left to right about the rectangle's centre (a turn of 180 degrees about
    // the vertical axis), for pictures that point a way, such as direction arrows.
    bool flipHorizontal = false;

    const std::string& ShownSprite() const {
        return overrideSprite.empty() ? sprite : overrideSprite;
    }
};

// Shows a texture as it is (no sprite atlas).
class RawImage : public Cloneable<RawImage, Graphic> {
public:
    TexturePtr texture;
};

}  // namespace nolvi
