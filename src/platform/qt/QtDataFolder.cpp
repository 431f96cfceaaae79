/*
 * Settles on a root folder, creates it when missing, then checks that it is a directory this
 * process may write in. The first problem found is logged and kept as text, and the later checks
 * are skipped, so a caller learns of it through Problem().
 */
#include "platform/qt/QtDataFolder.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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
        ec = CreateOwnerOnly(folder);
        if (ec) problem_ = "cannot create " + folder.string() + ": " + ec.message();
    }
    // Making files in a folder takes search permission as well as write permission, hence both
    // flags.
    if (problem_.empty() && !std::filesystem::is_directory(folder, ec))
        problem_ = folder.string() + " is not a folder";
    else if (problem_.empty() && ::access(folder.c_str(), W_OK | X_OK) != 0)
        problem_ = "cannot write in " + folder.string() + ": " + std::strerror(errno);
    if (!problem_.empty()) Log::Error("DataFolder: " + problem_);
}

std::error_code QtDataFolder::CreateOwnerOnly(const std::filesystem::path& folder) {
    std::error_code ec;
    // The recursion ends at the first folder that exists. With only /a present, /a/b/c first calls
    // for /a/b, which calls for /a and returns; then /a/b and /a/b/c are made in that order.
    if (folder.empty() || std::filesystem::exists(folder, ec)) return ec;
    // Top down, each 0700 from its first moment.
    if (folder.has_relative_path() && folder.has_parent_path() && folder.parent_path() != folder)
        if (auto up = CreateOwnerOnly(folder.parent_path())) return up;
    // EEXIST counts as success, because another process may create the folder between the check
    // above and this call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::error_code(errno, std::generic_category());
    return {};
}

int QtDataFolder::RemoveInterruptedCopies(const std::filesystem::path& folder,
                                          const std::string& prefix) {
    auto isCopy = [&](const std::string& name) {
        // With the prefix "a.tmp", "a.tmpX9k2Qz" has 5 + 6 characters and matches; "a.tmpX9-2Qz"
        // has the right length but fails on the hyphen.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            return false;
        for (std::size_t i = prefix.size(); i < name.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
        return true;
    };
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be opened gives an end iterator, so the result is then 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!isCopy(entry.path().filename().string())) continue;
        std::error_code why;
        if (std::filesystem::remove(entry.path(), why))
            ++removed;
        else
            Log::Error("DataFolder: cannot remove " + entry.path().filename().string() + ": " +
                       why.message());
    }
    return removed;
}

std::filesystem::path QtDataFolder::DefaultRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

}  // namespace nolvi
