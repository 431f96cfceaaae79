#include "platform/qt/QtSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>

#include "platform/Log.h"
#include "platform/qt/QtDataFolder.h"

namespace nolvi {

namespace {
QString Key(const std::string& key) {
    return QString::fromStdString(key);
}

// QSettings guards each write with "<file>.lock". A process killed between creating that file
// and writing its id into it leaves it empty; QLockFile then cannot tell that the owner is gone
// and waits 30 s for it to turn stale, freezing the first write after such a crash. A live
// writer fills the file within microseconds, so one that stays empty is removed.
void RemoveAbandonedLock(const std::filesystem::path& iniFile) {
    const QString lock = QString::fromStdString(iniFile.string()) + QStringLiteral(".lock");
    auto empty = [&] {
        const QFileInfo info(lock);
        return info.exists() && info.size() == 0;
    };
    if (!empty()) return;
    QThread::msleep(50);
    if (empty() && QFile::remove(lock))
        Log::Warning("Settings: removed the lock of a write that was cut off");
}

// The store holds the login e-mail: the file is the user's only. Made 0600 before QSettings
// writes it (its atomic replace keeps the mode of the file it replaces), and tightened again
// when someone loosened it.
void KeepOwnerOnly(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    struct stat st {};
    if (errno != EEXIST || ::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
    if (::chmod(file.c_str(), 0600) == 0)
        Log::Warning("Settings: " + file.filename().string() + " was readable by others; now 0600");
}
}  // namespace

QtSettings::QtSettings(const std::filesystem::path& iniFile) {
    RemoveAbandonedLock(iniFile);
    // A write cut off by a kill leaves its temporary copy of the whole store (the login e-mail
    // with it) beside the file.
    const auto folder = iniFile.has_parent_path() ? iniFile.parent_path() : ".";
    if (QtDataFolder::RemoveInterruptedCopies(folder, iniFile.filename().string() + ".") > 0)
        Log::Warning("Settings: removed the copy of a write that was cut off");
    KeepOwnerOnly(iniFile);
    store_ =
        std::make_unique<QSettings>(QString::fromStdString(iniFile.string()), QSettings::IniFormat);
    if (store_->status() != QSettings::NoError)
        Log::Error("Settings: cannot read " + iniFile.string());
}

QtSettings::~QtSettings() {
    store_->sync();
}

bool QtSettings::HasKey(const std::string& key) const {
    return store_->contains(Key(key));
}

// Values are kept as text (an INI file would write a float as an opaque variant blob); a value
// that does not read as the asked type gives the fallback.
int QtSettings::GetInt(const std::string& key, int fallback) const {
    bool ok = false;
    const int v = store_->value(Key(key)).toString().toInt(&ok);
    return ok ? v : fallback;
}

float QtSettings::GetFloat(const std::string& key, float fallback) const {
    bool ok = false;
    // Read as double: the nine-digit text of FLT_MAX lies just above it and would not parse as
    // a float.
    const double v = store_->value(Key(key)).toString().toDouble(&ok);
    if (!ok) return fallback;
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return float(std::copysign(FLT_MAX, v));
    return float(v);
}

std::string QtSettings::GetString(const std::string& key, const std::string& fallback) const {
    const QVariant v = store_->value(Key(key));
    return v.isValid() ? v.toString().toStdString() : fallback;
}

void QtSettings::SetInt(const std::string& key, int value) {
    store_->setValue(Key(key), QString::number(value));
}

void QtSettings::SetFloat(const std::string& key, float value) {
    // Nine significant digits read back as the same float.
    store_->setValue(Key(key), QString::number(double(value), 'g', 9));
}

void QtSettings::SetString(const std::string& key, const std::string& value) {
    store_->setValue(Key(key), QString::fromStdString(value));
}

void QtSettings::DeleteKey(const std::string& key) {
    store_->remove(Key(key));
}

void QtSettings::DeleteAll() {
    store_->clear();
}

void QtSettings::Save() {
    store_->sync();
    KeepOwnerOnly(store_->fileName().toStdString());
    if (store_->status() != QSettings::NoError)
        Log::Error("Settings: cannot write " + store_->fileName().toStdString());
}

bool QtSettings::Healthy() const {
    return store_->status() == QSettings::NoError;
}

std::filesystem::path QtSettings::File() const {
    return store_->fileName().toStdString();
}

}  // namespace nolvi
