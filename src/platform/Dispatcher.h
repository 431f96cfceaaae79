#pragma once

#include <functional>

namespace nolvi {

// Hands work to the main thread; it runs at the start of the next frame, in the order posted.
// Safe to call from any thread.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual void Post(std::function<void()> work) = 0;
};

}  // namespace nolvi
