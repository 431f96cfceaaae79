/*
 * Holds string values by key in a map behind one mutex, so threads can share it and nothing
 * outlasts the object.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/SecureStore.h"

namespace nolvi::testing {

// The secret store in memory.
class TestSecureStore : public SecureStore {
public:
    std::optional<std::string> Get(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        // An absent key gives nullopt, so a caller can tell it from a stored empty string.
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void Set(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex_);
        values_[key] = value;
    }
    void Remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        values_.erase(key);
    }
    // A copy taken under the lock, so later writes do not show in it.
    std::map<std::string, std::string> values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

}  // namespace nolvi::testing
