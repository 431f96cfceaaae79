/*
 * Borrows QTemporaryDir's unique naming but turns off its auto-removal, so the folder outlives the
 * constructor; removal errors are ignored.
 */
#include "TempFolder.h"

#include <QTemporaryDir>

#include <system_error>

namespace nolvi::qttest {

TempFolder::TempFolder() {
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    path_ = dir.path().toStdString();
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace nolvi::qttest
