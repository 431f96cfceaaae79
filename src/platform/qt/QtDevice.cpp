/*
 * Reads the model, system name and id once at construction, and asks Qt afresh for the region,
 * reachability and keyboard. Focus changes go through SetFocused, whether they come from the
 * signals TrackFocus connects or from a direct call, so repeats are filtered in one place.
 */
#include "platform/qt/QtDevice.h"

#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QNetworkInformation>
#include <QSysInfo>
#include <QUuid>
#include <QWindow>

#include "platform/Log.h"

namespace nolvi {

namespace {
std::string MachineModel() {
    // The board's product name where the firmware tells it, as a phone tells its model.
    QFile f("/sys/devices/virtual/dmi/id/product_name");
    if (f.open(QIODevice::ReadOnly)) {
        // At most 128 bytes are read, and trimming drops the line end; a blank name falls through
        // to the architecture, as in "Desktop x86_64".
        const QString name = QString::fromUtf8(f.read(128)).trimmed();
        if (!name.isEmpty()) return name.toStdString();
    }
    return "Desktop " + QSysInfo::currentCpuArchitecture().toStdString();
}
}  // namespace

QtDevice::QtDevice(std::shared_ptr<Settings> idStore, std::string appVersion)
    : idStore_(std::move(idStore)),
      model_(MachineModel()),
      os_(QSysInfo::prettyProductName().toStdString()),
      appVersion_(std::move(appVersion)) {
    uniqueId_ = idStore_->GetString(kIdKey);
    // An empty stored value counts as no id. The new one is 32 hex digits without braces or
    // hyphens, and is saved at once so the next start finds it.
    if (uniqueId_.empty()) {
        uniqueId_ = QUuid::createUuid().toString(QUuid::Id128).toStdString();
        idStore_->SetString(kIdKey, uniqueId_);
        idStore_->Save();
    }
}

QtDevice::~QtDevice() = default;

std::string QtDevice::RegionCode() const {
    // The C locale and a language without a territory name no region.
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory) return {};
    const QString code = QLocale::territoryToCode(locale.territory());
    // Some territories have a three-digit code, such as 001 for the world; these give an empty
    // result.
    return code.size() == 2 ? code.toUpper().toStdString() : std::string();
}

bool QtDevice::InternetReachable() const {
    if (!networkTried_) {
        // Set before the attempt, so a failed load is not tried again and its warning is not
        // repeated.
        networkTried_ = true;
        if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance())
            Log::Warning("Device: no network information backend; the network counts as reachable");
    }
    auto* info = QNetworkInformation::instance();
    // Only a known disconnection counts: a loopback-only or unknown network still serves.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void QtDevice::SetTargetFrameRate(int fps) {
    // Zero or a negative rate leaves the current one in place.
    if (fps > 0) targetFrameRate_ = fps;
}

bool QtDevice::KeyboardVisible() const {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QGuiApplication::inputMethod() && QGuiApplication::inputMethod()->isVisible();
}

void QtDevice::SetNeverSleep(bool neverSleep) {
    // exchange returns the former value, so setting the same value again logs nothing.
    if (neverSleep_.exchange(neverSleep) != neverSleep)
        Log::Info(std::string("Device: screen sleep ") + (neverSleep ? "held off" : "allowed"));
}

void QtDevice::Quit() {
    Log::Info("Device: the application quits");
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void QtDevice::TrackFocus() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // A second call returns here; connecting again would run the update twice for each signal.
    if (!app || focusContext_) return;
    // Both connections hang on this object. It is destroyed with the device, which disconnects
    // them before the captured this goes stale.
    focusContext_ = std::make_unique<QObject>();
    auto update = [this] {
        SetFocused(QGuiApplication::applicationState() == Qt::ApplicationActive);
    };
    QObject::connect(app, &QGuiApplication::applicationStateChanged, focusContext_.get(), update);
    QObject::connect(app, &QGuiApplication::focusWindowChanged, focusContext_.get(), update);
}

void QtDevice::SetFocused(bool focused) {
    // Storing and comparing in one atomic step means that each change is notified once.
    if (focused_.exchange(focused) == focused) return;
    if (onFocusChanged) onFocusChanged(focused);
}

void QtDevice::RaiseLowMemory() {
    if (onLowMemory) onLowMemory();
}

}  // namespace nolvi
