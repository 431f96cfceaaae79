#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Clipboard.h"

namespace nolvi::testing {

// Records the addresses the app opened. Like the real one it opens only http and https.
class TestBrowser : public Browser {
public:
    bool Open(const std::string& url) override;
    std::vector<std::string> opened() const;
    // Addresses the app tried that were not http or https.
    std::vector<std::string> refused() const;
    std::string lastOpened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_, refused_;
};

}  // namespace nolvi::testing
