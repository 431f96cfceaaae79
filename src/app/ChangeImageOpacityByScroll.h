#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

// Fades an image in as a list scrolls away from its top: transparent at the top, opaque once
// the list has moved by MaxAlphaContentPos of its normalised range.
class ChangeImageOpacityByScroll : public Component {
public:
    Ref<ScrollRect> Scroll;
    float MaxAlphaContentPos = -1;
    bool DebugPosition = false;
    Ref<Image> _image;  // the image on the same node

protected:
    // Fields are set after the component is added, so the subscription waits for Start.
    void Start() override;
    void OnDestroy() override;

private:
    void OnScroll(Vec2 position);
    Event<Vec2>::Token token_ = 0;
};

}  // namespace nolvi
