#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Clipboard.h"

namespace nolvi::testing {

// The clipboard in memory; remembers every text the app put there.
class TestClipboard : public Clipboard {
public:
    std::string Text() const override {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void SetText(const std::string& text) override {
        std::lock_guard lock(mutex_);
        text_ = text;
        writes_.push_back(text);
    }
    // Texts the app wrote, in order (a test putting text there uses SetText too).
    std::vector<std::string> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
    std::vector<std::string> writes_;
};

}  // namespace nolvi::testing
