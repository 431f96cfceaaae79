/*
 * Keeps which outside services each account has linked, and serves the paths that report, make and
 * remove a link. The state sits in serviceLinks_ under the address in lower case, with one token
 * per service made on first need. A state request makes the tokens before it builds an address,
 * and the link page later finds the account by the token in that address. The ride uploads ask
 * serviceLinked before they go ahead.
 */
#include "sim/WebApi.h"

#include <QJsonObject>
#include <QUuid>

namespace nolvi::sim {

namespace {

bool knownService(const QString& service) {
    for (const char* name : WebApi::kServiceNames)
        if (service == QLatin1String(name)) return true;
    return false;
}

// A person reads this in a browser, so it is HTML instead of the JSON envelope. The text is
// escaped, so pass it plain.
WebApi::Reply page(int status, const QString& text) {
    WebApi::Reply reply;
    reply.httpStatus = status;
    reply.contentType = "text/html; charset=UTF-8";
    reply.body =
        "<!DOCTYPE html>\n<html><body><p>" + text.toHtmlEscaped().toUtf8() + "</p></body></html>\n";
    return reply;
}

}  // namespace

// Creates the entry if there is none and fills in only missing tokens, so an address given out
// earlier keeps working. Id128 is hex digits without braces or dashes, which fits a query
// unescaped.
WebApi::ServiceLinks& WebApi::serviceLinks(const QString& email) {
    ServiceLinks& links = serviceLinks_[email.toLower()];
    for (const char* name : kServiceNames)
        if (!links.linkTokens.contains(name))
            links.linkTokens.insert(name, QUuid::createUuid().toString(QUuid::Id128));
    return links;
}

// Only looks, and unlike serviceLinks adds no entry for an unknown account.
bool WebApi::serviceLinked(const QString& email, const QString& service) const {
    const auto it = serviceLinks_.constFind(email.toLower());
    return it != serviceLinks_.cend() && it->linked.contains(service);
}

void WebApi::setServiceLinked(const QString& email, const QString& service, bool linked) {
    // Unknown names are dropped here, so the set holds only names from kServiceNames.
    if (!knownService(service)) return;
    ServiceLinks& links = serviceLinks(email);
    if (linked)
        links.linked.insert(service);
    else
        links.linked.remove(service);
}

// Being const, it cannot make a token: without an earlier serviceLinks call the result is empty.
QString WebApi::serviceLinkUrl(const QString& email, const QString& service) const {
    const auto it = serviceLinks_.constFind(email.toLower());
    if (it == serviceLinks_.cend() || !it->linkTokens.contains(service)) return {};
    return baseUrl() +
           QStringLiteral("link/%1?token=%2").arg(service, it->linkTokens.value(service));
}

// Linked: the address that removes the link; not linked: the page that makes it.
QJsonObject WebApi::serviceState(const QString& email, const QString& service) {
    serviceLinks(email);
    const bool linked = serviceLinked(email, service);
    // The path is appended directly, so a base set here must end with a slash.
    const QString base = serviceRemovalBase_.isEmpty() ? baseUrl() : serviceRemovalBase_;
    const QString url = linked ? base + QStringLiteral("services/%1/remove").arg(service)
                               : serviceLinkUrl(email, service);
    return QJsonObject{{"connected", linked}, {"url", url}};
}

void WebApi::addServiceRoutes() {
    for (const char* name : kServiceNames) {
        const QString service = QLatin1String(name);
        addRoute("user/has-" + service, [this, service](const Request& request) {
            QString email;
            if (auto refused = requireSession(request, &email)) return *refused;
            return success(serviceState(email, service));
        });
        addRoute("services/" + service + "/remove", [this, service](const Request& request) {
            QString email;
            if (auto refused = requireSession(request, &email)) return *refused;
            // The token stays, so the address in the reply can link the account again. Removing a
            // link that is not there changes nothing.
            setServiceLinked(email, service, false);
            return success(serviceState(email, service));
        });
        // The browser's page: no session, the token alone names the account.
        addRoute("link/" + service, [this, service](const Request& request) {
            const QString token = request.queryItem("token");
            for (auto it = serviceLinks_.begin(); it != serviceLinks_.end(); ++it) {
                // An entry without a token for the service yields an empty string, which an empty
                // query would otherwise match. A token is not used up, so opening the page twice
                // succeeds twice.
                if (token.isEmpty() || it->linkTokens.value(service) != token) continue;
                it->linked.insert(service);
                return page(200, "Your account is linked. You can return to the app.");
            }
            return page(404, "This link is not valid.");
        });
    }
}

}  // namespace nolvi::sim
