/*
 * Registers the route that creates an account from a posted form. The handler normalises the
 * fields, gathers all errors, and only with none left adds the account, notes its address in
 * registered_ and replies with the new record. It needs no session, since the rider has no account
 * yet.
 */
#include "sim/WebApi.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace nolvi::sim {

namespace {

// One address, a domain with a dot, no blanks: what the real server's e-mail rule lets through.
bool looksLikeEmail(const QString& email) {
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return form.match(email).hasMatch();
}

// Takes two ASCII letters in either case. Anything else, an empty text included, leaves the new
// account with a null country.
bool isRegionCode(const QString& code) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]{2}$"));
    return form.match(code).hasMatch();
}

}  // namespace

void WebApi::addRegisterRoutes() {
    // The registration form, checked as the real server checks it: every field error at once,
    // by key, with its messages; nothing is created while any is left.
    addRoute("auth/register", [this](const Request& request) {
        if (request.kind != QLatin1String("POST"))
            return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
        // Lower-cased because accounts are keyed that way; otherwise the same address in other
        // letters would pass as a new one.
        const QString email = request.field("email").trimmed().toLower();
        const QString fname = request.field("fname").trimmed();
        const QString lname = request.field("lname").trimmed();
        // Neither password field is trimmed, so blanks count towards the length and must match in
        // both.
        const QString password = request.field("password");
        const QString confirm = request.field("confirm");
        const QString countryCode = request.field("country_code").trimmed();
        QJsonObject errors;
        // Appends to the messages a key already has; a key without any starts from an empty array.
        auto add = [&errors](const char* key, const QString& message) {
            QJsonArray list = errors.value(QLatin1String(key)).toArray();
            list.append(message);
            errors.insert(QLatin1String(key), list);
        };
        // An else-if chain, so the address gets one message at most, and the lookup for a taken
        // address runs only on a well-formed one.
        if (email.isEmpty())
            add("email", "The email field is required.");
        else if (!looksLikeEmail(email))
            add("email", "The email must be a valid email address.");
        else if (accounts_.contains(email))
            add("email", "The email has already been taken.");
        if (fname.isEmpty()) add("fname", "The fname field is required.");
        if (lname.isEmpty()) add("lname", "The lname field is required.");
        if (password.isEmpty())
            add("password", "The password field is required.");
        else if (password.size() < kMinPasswordLength)
            add("password", QStringLiteral("The password must be at least %1 characters.")
                                .arg(kMinPasswordLength));
        // Checked on its own, so a short password with a different confirmation reports both keys.
        if (confirm != password) add("confirm", "The confirm and password must match.");
        if (request.field("terms") != QLatin1String("1"))
            add("terms", "The terms must be accepted.");
        if (!errors.isEmpty())
            return envelope(400, "The given data was invalid.", QJsonValue(), errors);

        // For example, "pat" and "Morel" give "P. Morel".
        const QString shortName = fname.left(1).toUpper() + ". " + lname;
        const bool letter = request.field("newsletter") == QLatin1String("1");
        // The country of the device's region; without a region the account has none yet.
        const QJsonValue country = isRegionCode(countryCode)
                                       ? QJsonValue(QJsonObject{{"id", 0},
                                                                {"code1", countryCode.toLower()},
                                                                {"name", countryCode.toUpper()},
                                                                {"hidden", 0}})
                                       : QJsonValue();
        // The account keeps the newsletter choice as "newsLetter", while the reply below spells it
        // "newsletter".
        addAccount(email, password,
                   QJsonObject{{"fname", fname},
                               {"lname", lname},
                               {"short_name", shortName},
                               {"newsLetter", letter ? 1 : 0},
                               {"country", country}});
        registered_.append(email);
        // Taken once, so the created and updated times in the reply are equal.
        const QString now =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The uuid is not among the values passed in, so it is read back from the stored account,
        // which must already have been added. The short id is its remainder by 60000: a uuid of
        // "61234" gives 1234.
        const QString uuid = accounts_.value(email).uuid;
        return envelope(201, "Created",
                        QJsonObject{{"email", email},
                                    {"fname", fname},
                                    {"lname", lname},
                                    {"newsletter", letter ? 1 : 0},
                                    {"status", 1},
                                    {"uuid", uuid},
                                    {"short_name", shortName},
                                    {"shortId", uuid.toInt() % 60000},
                                    {"created_at", now},
                                    {"updated_at", now}});
    });
}

}  // namespace nolvi::sim
