/*
 * Writes each event as a single log line: the name, then the parameters as key=value in the order
 * given.
 */
#include "platform/qt/QtAnalytics.h"

#include "platform/Log.h"

namespace nolvi {

void QtAnalytics::LogEvent(const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& params) {
    std::string line = "Analytics: " + name;
    for (const auto& [k, v] : params) line += " " + k + "=" + v;
    Log::Info(line);
}

}  // namespace nolvi
