#pragma once

#include <filesystem>

namespace nolvi {

// The app's persistent data folder (caches live in sub-folders of it).
class DataFolder {
public:
    virtual ~DataFolder() = default;
    virtual std::filesystem::path Root() const = 0;
};

}  // namespace nolvi
