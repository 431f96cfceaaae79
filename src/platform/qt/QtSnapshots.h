#pragma once

#include <filesystem>
#include <string>

namespace nolvi {

class QtRenderer;

// Numbered PNG files of the screen in a folder: 0001-start.png, 0002-login.png ... Take one at
// start and at every page change.
class QtSnapshots {
public:
    QtSnapshots(QtRenderer& renderer, std::filesystem::path folder);

    // Writes the current screen; the label becomes part of the file name, reduced to
    // [a-z0-9-]. Returns the file written, or an empty path when writing failed.
    std::filesystem::path Take(const std::string& label);
    // A page change: a snapshot named after the new page.
    void OnPageChange(const std::string& page) { Take(page); }

    int Count() const { return count_; }
    const std::filesystem::path& Folder() const { return folder_; }

    static std::string FileLabel(const std::string& label);

private:
    QtRenderer& renderer_;
    std::filesystem::path folder_;
    int count_ = 0;
};

}  // namespace nolvi
