#include "sim/WebApi.h"

#include <QJsonObject>
#include <QtDebug>

namespace nolvi::sim {

// The support team's inbox: a form from a rider with a session, its text in "body".
void WebApi::addSupportRoutes() {
    addRoute("support", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        if (request.kind != QLatin1String("POST"))
            return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
        if (request.field("body").trimmed().isEmpty()) {
            return envelope(400, "The given data was invalid.", QJsonValue(),
                            QJsonObject{{"body", QJsonArray{"The body field is required."}}});
        }
        appendRecent(supportRequests_, request, kMaxSupportRequests);
        qInfo("web-sim: support feedback from %s", qPrintable(request.field("email").left(80)));
        return envelope(200, "Thank you for your feedback");
    });
}

}  // namespace nolvi::sim
