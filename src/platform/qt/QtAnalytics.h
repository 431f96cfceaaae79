#pragma once

#include "platform/Device.h"

namespace nolvi {

// Analytics of the desktop: events are written to the log.
class QtAnalytics : public Analytics {
public:
    void LogEvent(const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& params) override;
};

}  // namespace nolvi
