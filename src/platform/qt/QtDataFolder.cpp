#include "platform/qt/QtDataFolder.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/Log.h"

namespace nolvi {

QtDataFolder::QtDataFolder(std::filesystem::path root)
    : root_(root.empty() ? DefaultRoot() : std::move(root)) {
    std::filesystem::path folder = root_;
    if (!folder.has_filename()) folder = folder.parent_path();  // "a/b/" names "a/b"
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        // The parents as the system makes them; the folder itself 0700 from its first moment.
        if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
        if (!ec && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            ec = std::error_code(errno, std::generic_category());
        if (ec) problem_ = "cannot create " + folder.string() + ": " + ec.message();
    }
    if (problem_.empty() && !std::filesystem::is_directory(folder, ec))
        problem_ = folder.string() + " is not a folder";
    else if (problem_.empty() && ::access(folder.c_str(), W_OK | X_OK) != 0)
        problem_ = "cannot write in " + folder.string() + ": " + std::strerror(errno);
    if (!problem_.empty()) Log::Error("DataFolder: " + problem_);
}

std::filesystem::path QtDataFolder::DefaultRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

}  // namespace nolvi
