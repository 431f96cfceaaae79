#include "platform/qt/QtBrowser.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/Log.h"

namespace nolvi {

QtBrowser::QtBrowser(Opener opener) : opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool QtBrowser::Open(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != "http" && scheme != "https") || u.host().isEmpty()) {
        // The address itself may carry anything; the log names only what was wrong with it.
        Log::Warning("Browser: refused to open an address that is not http or https (scheme \"" +
                     scheme.left(16).toStdString() + "\")");
        return false;
    }
    Log::Info("Browser: opening a page on " + u.host().toStdString());
    if (!opener_(u)) {
        Log::Warning("Browser: the system could not open the page");
        return false;
    }
    return true;
}

}  // namespace nolvi
