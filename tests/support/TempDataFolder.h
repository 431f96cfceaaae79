#pragma once

#include <filesystem>

#include "platform/DataFolder.h"

namespace nolvi::testing {

// A fresh, empty folder under the system's temp directory, removed with all its contents when
// this object goes.
class TempDataFolder : public DataFolder {
public:
    TempDataFolder();
    ~TempDataFolder() override;
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    std::filesystem::path Root() const override { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace nolvi::testing
