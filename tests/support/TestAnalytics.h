/*
 * Stores the analytics events the app logs, so that a test can look them up by name and read their
 * parameters. A mutex guards the list and the readers return copies, so the events a test holds
 * stay valid while the app logs more or Clear empties the list.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Device.h"

namespace nolvi::testing {

// Records analytics events.
class TestAnalytics : public Analytics {
public:
    struct Event {
        std::string name;
        std::vector<std::pair<std::string, std::string>> params;
        // The value of a parameter; empty when absent.
        std::string Param(const std::string& key) const {
            // Parameters keep the order they were logged in; if a key occurs twice, the first
            // value is returned.
            for (const auto& [k, v] : params)
                if (k == key) return v;
            return {};
        }
    };

    void LogEvent(const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& params) override {
        std::lock_guard lock(mutex_);
        events_.push_back({name, params});
    }
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> EventsNamed(const std::string& name) const {
        std::lock_guard lock(mutex_);
        std::vector<Event> out;
        for (const auto& e : events_)
            if (e.name == name) out.push_back(e);
        return out;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

}  // namespace nolvi::testing
