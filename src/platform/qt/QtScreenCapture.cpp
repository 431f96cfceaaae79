/*
 * Saves the current screen as a PNG through the renderer its owner has set; without one it warns
 * and returns false.
 */
#include "platform/qt/QtScreenCapture.h"

#include "platform/Log.h"
#include "platform/qt/QtRenderer.h"

namespace nolvi {

bool QtScreenCapture::CaptureToPng(const std::string& path) {
    if (!renderer_) {
        Log::Warning("ScreenCapture: no screen to capture");
        return false;
    }
    return renderer_->SavePng(path);
}

}  // namespace nolvi
