/*
 * Keeps small typed settings for each account and answers the two routes that read, write and
 * delete them. Both handlers go through the same gate: a valid session, then a planned error if
 * one is set, then the account's own map from prefsOf. Query texts are checked against a type name
 * and turned into JSON values before they are stored. Values are kept by account uuid, so a change
 * of address does not lose them.
 */
#include "sim/WebApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <cmath>
#include <limits>

namespace nolvi::sim {

namespace {

WebApi::Reply invalid(const QString& field, const QString& error) {
    return WebApi::envelope(400, "The given data was invalid.", QJsonValue(),
                            QJsonObject{{field, QJsonArray{error}}});
}

// The names are case-sensitive, so "Int" is refused. Callers check here first, which lets
// parseValue treat whatever type is left at its end as a string.
bool knownType(const QString& type) {
    return type == QLatin1String("int") || type == QLatin1String("string") ||
           type == QLatin1String("bool") || type == QLatin1String("float");
}

// The value a query text stands for under its type name, as the server stores it; none when
// the text is no such value.
std::optional<QJsonValue> parseValue(const QString& type, const QString& text) {
    bool ok = false;
    if (type == QLatin1String("int")) {
        // Parsed in 64 bits and then held to the 32-bit range: "2147483647" is kept, "2147483648"
        // is refused.
        const qlonglong v = text.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return QJsonValue(v);
    }
    if (type == QLatin1String("float")) {
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return std::nullopt;
        return QJsonValue(v);
    }
    if (type == QLatin1String("bool")) {
        // Letter case is ignored and 1 and 0 count as well: "TRUE" and "1" both store true, "yes"
        // is refused.
        const QString t = text.toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1")) return QJsonValue(true);
        if (t == QLatin1String("false") || t == QLatin1String("0")) return QJsonValue(false);
        return std::nullopt;
    }
    return QJsonValue(text);
}

QJsonObject prefObject(const QString& key, const QString& type, const QJsonValue& value) {
    return QJsonObject{{"key", key}, {"type", type}, {"value", value}};
}

}  // namespace

// The rider's stored preferences: "app-config" reads (GET), writes (POST, the value in the
// query) and deletes (DELETE, every key without a "key") one key; "app-config/list" reads
// several keys at once, each missing one as its given default.
void WebApi::addPrefsRoutes() {
    addRoute("app-config", [this](const Request& request) { return prefsRoute(request); });
    addRoute("app-config/list", [this](const Request& request) { return prefsList(request); });
}

// Returns a pointer into prefs_, to be used at once and not kept, or null when no account has the
// address. The map is created at first use, and only then does the demo account get its starting
// value. Clearing the map later leaves its entry in place, so that value does not come back.
WebApi::Prefs* WebApi::prefsOf(const QString& email) {
    const auto account = accounts_.constFind(email);
    if (account == accounts_.cend()) return nullptr;
    auto it = prefs_.find(account->uuid);
    if (it == prefs_.end()) {
        it = prefs_.insert(account->uuid, Prefs{});
        if (email == QLatin1String(kDemoEmail))
            (*it)[QStringLiteral("applaunch")] = Pref{QStringLiteral("int"), QJsonValue(3)};
    }
    return &*it;
}

// Goes through prefsOf, so even a lookup may create the account's map, and the demo value is
// visible before any request was made.
std::optional<QJsonObject> WebApi::storedPref(const QString& email, const QString& key) {
    Prefs* prefs = prefsOf(email.toLower());
    if (!prefs) return std::nullopt;
    const auto it = prefs->find(key);
    if (it == prefs->end()) return std::nullopt;
    return prefObject(key, it->second.type, it->second.value);
}

// A count of 0 means no error, a positive count is used up one per request, and a negative one
// never runs out. With 2, the next two requests fail and the third is answered normally.
std::optional<WebApi::Reply> WebApi::takePrefsError() {
    if (prefsErrorTimes_ == 0) return std::nullopt;
    if (prefsErrorTimes_ > 0) --prefsErrorTimes_;
    return envelope(prefsError_, prefsErrorMessage_, QJsonValue(), prefsErrorMessage_);
}

WebApi::Reply WebApi::prefsRoute(const Request& request) {
    QString email;
    if (auto refused = requireSession(request, &email)) return *refused;
    // Comes after the session check, so a request without a session does not use up a planned
    // error.
    if (auto hooked = takePrefsError()) return *hooked;
    Prefs* prefs = prefsOf(email);
    if (!prefs) return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");

    const bool hasKey = !request.queryItem("key").isEmpty();
    const QString key = request.queryItem("key");
    const QString type = request.queryItem("type");
    // Must stand before the key check below, which would refuse a request without a key.
    if (request.kind == QLatin1String("DELETE") && !hasKey) {
        prefs->clear();
        qInfo("web-sim: every preference of %s deleted", qPrintable(email.left(80)));
        return envelope(200, "Deleted");
    }
    if (!hasKey) return invalid("key", "The key field is required.");
    if (key.size() > 255) return invalid("key", "The key may not be greater than 255 characters.");
    // Reading and deleting a single key need a valid type too, although a read answers with the
    // stored type, not the one asked for.
    if (!knownType(type)) return invalid("type", "The selected type is invalid.");

    if (request.kind == QLatin1String("GET")) {
        const auto it = prefs->find(key);
        if (it == prefs->end()) return envelope(404, "Config not found");
        return success(prefObject(key, it->second.type, it->second.value));
    }
    if (request.kind == QLatin1String("DELETE")) {
        if (prefs->erase(key) == 0) return envelope(404, "Config not found");
        return envelope(200, "Deleted");
    }
    if (request.kind != QLatin1String("POST"))
        return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");

    const QString text = request.queryItem("value");
    if (text.size() > kMaxPrefText)
        return invalid("value", "The value may not be greater than 4096 characters.");
    const auto value = parseValue(type, text);
    if (!value) return invalid("value", "The value is not a valid " + type + ".");
    // Worked out before the write, because afterwards the key always exists. It picks 201 or 200,
    // and it lets a full map still take new values for keys it already holds.
    const bool created = prefs->find(key) == prefs->end();
    if (created && prefs->size() >= kMaxPrefs)
        return invalid("key", "Too many preferences for this user.");
    (*prefs)[key] = Pref{type, *value};
    return envelope(created ? 201 : 200, created ? "Created" : "Updated",
                    prefObject(key, type, *value));
}

WebApi::Reply WebApi::prefsList(const Request& request) {
    QString email;
    if (auto refused = requireSession(request, &email)) return *refused;
    if (auto hooked = takePrefsError()) return *hooked;
    if (request.kind != QLatin1String("GET"))
        return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
    Prefs* prefs = prefsOf(email);
    if (!prefs) return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");

    QJsonParseError error{};
    // The query holds a JSON list such as [{"key":"applaunch","type":"int","default_val":0}].
    const QJsonDocument configs =
        QJsonDocument::fromJson(request.queryItem("configs").toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !configs.isArray() ||
        configs.array().size() > static_cast<qsizetype>(kMaxPrefs))
        return invalid("configs", "The configs must be a list of keys.");
    QJsonArray out;
    for (const QJsonValue& element : configs.array()) {
        const QString key = element["key"].toString();
        const QString type = element["type"].toString();
        // One bad element refuses the whole list; no partial result is sent.
        if (!element.isObject() || key.isEmpty() || !knownType(type))
            return invalid("configs", "Each config needs a key and a valid type.");
        // A stored value is sent with its stored type. A missing key echoes the given type and
        // default, and nothing is saved, so a later read of that key still answers 404.
        const auto it = prefs->find(key);
        if (it != prefs->end())
            out.append(prefObject(key, it->second.type, it->second.value));
        else
            out.append(prefObject(key, type, element["default_val"]));
    }
    return success(out);
}

}  // namespace nolvi::sim
