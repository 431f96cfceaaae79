#pragma once

#include <filesystem>
#include <string>
#include <system_error>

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
    // Creates folder and every missing folder above it, each readable by the user only (the
    // folders above may name the user's rides); folders that exist keep their modes.
    static std::error_code CreateOwnerOnly(const std::filesystem::path& folder);
    // Removes the files in folder named prefix + six letters or digits: the temporary copies
    // that a write cut off by a kill leaves behind. Returns how many went.
    static int RemoveInterruptedCopies(const std::filesystem::path& folder,
                                       const std::string& prefix);

private:
    std::filesystem::path root_;
    std::string problem_;
};

}  // namespace nolvi
