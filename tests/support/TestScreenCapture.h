#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Pickers.h"

namespace nolvi::testing {

// Records screen captures and writes a 1 x 1 PNG in place of the screen, so code that reads the
// file back finds a real image.
class TestScreenCapture : public ScreenCapture {
public:
    bool CaptureToPng(const std::string& path) override;
    std::vector<std::string> captures() const;

    // False: every capture fails (and writes nothing).
    bool succeed = true;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> captures_;
};

}  // namespace nolvi::testing
