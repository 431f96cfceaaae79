#pragma once

#include <map>
#include <mutex>
#include <string>
#include <variant>

#include "platform/Settings.h"

namespace nolvi::testing {

// The settings store in memory. Values keep their type, as on the device: a key written as int
// and read as string (or float) gives the fallback.
class TestSettings : public Settings {
public:
    using Value = std::variant<int, float, std::string>;

    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int fallback = 0) const override;
    float GetFloat(const std::string& key, float fallback = 0) const override;
    std::string GetString(const std::string& key, const std::string& fallback = "") const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    void Save() override;

    // For the test: everything stored, and how often the app flushed.
    std::map<std::string, Value> values() const;
    int saveCount() const;

private:
    template <class T>
    T Get(const std::string& key, T fallback) const;
    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
    int saves_ = 0;
};

}  // namespace nolvi::testing
