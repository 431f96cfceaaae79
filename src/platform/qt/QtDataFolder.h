#pragma once

#include <filesystem>
#include <string>

#include "platform/DataFolder.h"

namespace nolvi {

// The app's data folder: the given one (tests, several installs side by side), else the
// system's per-user application data location. Created when missing, readable by the user only
// (it holds the settings with the login e-mail and, without a keyring, the secrets); a folder
// that exists already keeps its mode (it may be one the user shares on purpose).
class QtDataFolder : public DataFolder {
public:
    explicit QtDataFolder(std::filesystem::path root = {});
    std::filesystem::path Root() const override { return root_; }
    // Why the folder cannot hold the app's data (not created, not a folder, not writable); empty
    // when it can.
    const std::string& Problem() const { return problem_; }

    // The system's location for this application (needs the application's name set).
    static std::filesystem::path DefaultRoot();

private:
    std::filesystem::path root_;
    std::string problem_;
};

}  // namespace nolvi
