/*
 * Hands a web address to the opener only after two checks: the shared web-address test, then Qt's
 * strict parser. Each refusal or failure logs a warning and returns false, and the log gets at
 * most a shortened scheme or the host.
 */
#include "platform/qt/QtBrowser.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/Log.h"
#include "platform/Url.h"

namespace nolvi {

QtBrowser::QtBrowser(Opener opener) : opener_(std::move(opener)) {
    // An empty opener is replaced here, so Open can call opener_ untested; calling an empty
    // std::function would throw.
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool QtBrowser::Open(const std::string& url) {
    if (!url::IsWebAddress(url)) {
        // The address itself may carry anything; the log names only what was wrong with it.
        const auto parsed = url::Parse(url);
        Log::Warning(parsed ? "Browser: refused to open an address that is not a plain http or "
                              "https page (scheme \"" +
                                  parsed->scheme.substr(0, 16) + "\")"
                            : std::string("Browser: refused to open a malformed address"));
        return false;
    }
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid()) {
        Log::Warning("Browser: refused to open a malformed address");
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
