#pragma once

#include <filesystem>

namespace nolvi::qttest {

// A fresh empty folder under the system's temporary folder, removed when the scope ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace nolvi::qttest
