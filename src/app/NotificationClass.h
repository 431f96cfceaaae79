#pragma once

#include <functional>

#include "platform/Component.h"

namespace nolvi {

// What the notifications manager asks of each of its providers (local and push).
class NotificationClass : public Component {
public:
    virtual bool isAuthorized() const = 0;
    // Asks the service for permission; success or failed (when given) follows its answer.
    virtual void requestAuthorization(std::function<void()> success,
                                      std::function<void()> failed) = 0;
    virtual void Init() = 0;
};

}  // namespace nolvi
