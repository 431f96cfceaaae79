#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

// Sizes its own rectangle after another one, plus padding, every frame.
class CopyUISize : public Component {
public:
    NodeRef _currentRectTransform;  // its own node when not set
    NodeRef _target;
    float _paddingX = 0;
    float _paddingY = 0;
    Vec2 _futurePos{};  // the size last applied

    CopyUISize() { wantsUpdate_ = true; }

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace nolvi
