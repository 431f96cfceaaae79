/*
 * Turns a scroll position into an image's alpha. Start subscribes OnScroll to the scroll
 * rectangle, and OnDestroy must remove it again because the callback holds a plain this pointer.
 */
#include "app/ChangeImageOpacityByScroll.h"

#include <algorithm>
#include <sstream>

#include "platform/Log.h"
#include "platform/Node.h"

namespace nolvi {

void ChangeImageOpacityByScroll::Start() {
    if (!_image) _image = GetNode().GetComponent<Image>();
    if (ScrollRect* scroll = Scroll.Get())
        token_ = scroll->onValueChanged.Add([this](Vec2 p) { OnScroll(p); });
}

void ChangeImageOpacityByScroll::OnDestroy() {
    if (ScrollRect* scroll = Scroll.Get(); scroll && token_) scroll->onValueChanged.Remove(token_);
    token_ = 0;
}

// With MaxAlphaContentPos at 0.5, y = 1 gives alpha 0, y = 0.75 gives 0.5, and y = 0 gives 2,
// clamped to 1.
void ChangeImageOpacityByScroll::OnScroll(Vec2 position) {
    if (MaxAlphaContentPos <= 0) return;
    if (DebugPosition) {
        std::ostringstream text;
        text << "scroll position (" << position.x << ", " << position.y << ")";
        Log::Info(text.str());
    }
    Image* image = _image.Get();
    if (!image) return;
    // Pulled past either end the value leaves 0..1; an opacity does not.
    image->color.a = std::clamp((1 - position.y) / MaxAlphaContentPos, 0.f, 1.f);
}

}  // namespace nolvi
