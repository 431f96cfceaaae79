#pragma once

#include <filesystem>

#include "platform/DataFolder.h"

namespace nolvi {

// The app's data folder: the given one (tests, several installs side by side), else the
// system's per-user application data location. Created when missing.
class QtDataFolder : public DataFolder {
public:
    explicit QtDataFolder(std::filesystem::path root = {});
    std::filesystem::path Root() const override { return root_; }

    // The system's location for this application (needs the application's name set).
    static std::filesystem::path DefaultRoot();

private:
    std::filesystem::path root_;
};

}  // namespace nolvi
