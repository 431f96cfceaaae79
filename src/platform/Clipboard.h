#pragma once

#include <string>

namespace nolvi {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Opens http and https addresses in the system browser; anything else is refused (returns false).
class Browser {
public:
    virtual ~Browser() = default;
    virtual bool Open(const std::string& url) = 0;
};

}  // namespace nolvi
