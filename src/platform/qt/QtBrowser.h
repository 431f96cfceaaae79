#pragma once

#include <functional>
#include <string>

#include "platform/Clipboard.h"

class QUrl;

namespace nolvi {

// Opens web addresses in the system browser. Only http and https with a host are opened;
// anything else (file:, javascript:, app schemes) is refused and logged.
class QtBrowser : public Browser {
public:
    using Opener = std::function<bool(const QUrl&)>;
    // The opener defaults to QDesktopServices; tests pass one that records.
    explicit QtBrowser(Opener opener = {});
    bool Open(const std::string& url) override;

private:
    Opener opener_;
};

}  // namespace nolvi
