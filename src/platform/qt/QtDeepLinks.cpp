/*
 * Parses a link and posts a task that gives it to the handlers subscribed when the task runs. True
 * means the link was parsed and passed on, not that a handler took it.
 */
#include "platform/qt/QtDeepLinks.h"

#include <QUrl>
#include <QUrlQuery>

#include "platform/Log.h"

namespace nolvi {

bool QtDeepLinks::Activate(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty()) {
        Log::Warning("DeepLinks: ignored a link that is not a URL");
        return false;
    }
    std::map<std::string, std::string> query;
    // A repeated key keeps its last value: ?a=1&a=2 gives a = 2.
    for (const auto& [k, v] : QUrlQuery(u).queryItems(QUrl::FullyDecoded))
        query[k.toStdString()] = v.toStdString();
    link_->Post([this, url, query] {
        // A copy: a handler may unsubscribe.
        const auto handlers = handlers_;
        for (const auto& [token, h] : handlers)
            if (h) h(url, query);
    });
    return true;
}

}  // namespace nolvi
