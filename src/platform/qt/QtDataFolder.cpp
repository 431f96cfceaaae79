#include "platform/qt/QtDataFolder.h"

#include <QStandardPaths>

#include <system_error>

#include "platform/Log.h"

namespace nolvi {

QtDataFolder::QtDataFolder(std::filesystem::path root)
    : root_(root.empty() ? DefaultRoot() : std::move(root)) {
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    if (ec) Log::Error("DataFolder: cannot create " + root_.string() + ": " + ec.message());
}

std::filesystem::path QtDataFolder::DefaultRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

}  // namespace nolvi
