#pragma once

#include <filesystem>
#include <memory>

#include "platform/Settings.h"

class QSettings;

namespace nolvi {

// The settings store as an INI file through QSettings. QSettings replaces the file atomically,
// so a crash or kill in the middle of a write leaves the values of the last completed write;
// Save() (sync) after a burst makes the burst durable. Use on the main thread.
class QtSettings : public Settings {
public:
    explicit QtSettings(const std::filesystem::path& iniFile);
    ~QtSettings() override;
    QtSettings(const QtSettings&) = delete;
    QtSettings& operator=(const QtSettings&) = delete;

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

    // False when the file could not be read or written.
    bool Healthy() const;
    std::filesystem::path File() const;

private:
    std::unique_ptr<QSettings> store_;
};

}  // namespace nolvi
