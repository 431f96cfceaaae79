#pragma once

#include <string>

namespace nolvi {

// The durable key-value settings store. Values written before a crash are never lost.
class Settings {
public:
    virtual ~Settings() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
    virtual float GetFloat(const std::string& key, float fallback = 0) const = 0;
    virtual std::string GetString(const std::string& key,
                                  const std::string& fallback = "") const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Flushes a burst of writes to storage.
    virtual void Save() = 0;
};

}  // namespace nolvi
