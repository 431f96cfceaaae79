#pragma once

#include "platform/Pickers.h"

namespace nolvi {

class QtRenderer;

// Screen capture: the renderer paints the current screen and it is written as a PNG.
class QtScreenCapture : public ScreenCapture {
public:
    // The owner of the renderer sets it and clears it (nullptr) before the renderer goes.
    void SetRenderer(QtRenderer* renderer) { renderer_ = renderer; }
    bool CaptureToPng(const std::string& path) override;

private:
    QtRenderer* renderer_ = nullptr;
};

}  // namespace nolvi
