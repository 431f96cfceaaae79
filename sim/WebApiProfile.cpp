/*
 * Serves the country list and handles the profile fields of an account in two steps.
 * checkProfileFields gathers the errors without changing anything, and keepProfileFields then
 * writes the fields to the account. The second step repeats few of the checks, so it should run
 * only when the first found no error. Both work on the fields present in the request, and both
 * trim and lower-case a new address in the same way.
 */
#include "sim/WebApi.h"

#include "sim/Fixtures.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace nolvi::sim {

namespace {

// The countries the account forms offer, in the server's order (sim/data/countries.json);
// hidden ones are kept for old accounts but never offered.
const QJsonArray& Countries() {
    // Read once, at the first call, and shared from then on.
    static const QJsonArray list = Fixtures::json(QStringLiteral("countries.json")).array();
    return list;
}

// Compares the code exactly, letter case included, and finds hidden countries as well.
std::optional<QJsonObject> CountryByCode(const QString& code) {
    for (const auto& entry : Countries())
        if (entry.toObject().value("code1").toString() == code) return entry.toObject();
    return std::nullopt;
}

// "Y-M-D" with or without leading zeros, optionally with the time the server writes after it.
std::optional<QDate> ReadBirthday(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})( \\d{2}:\\d{2}:\\d{2})?$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // The pattern checks only the digits, so QDate decides whether the day exists: "2001-2-30"
    // matches but is refused. A time after the date is accepted and dropped.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

bool LooksLikeEmail(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return form.match(text).hasMatch();
}

}  // namespace

QJsonArray WebApi::countriesList() {
    return Countries();
}

void WebApi::addProfileRoutes() {
    // The account forms need it before anyone has logged in.
    addRoute("countries", [](const Request&) { return success(countriesList()); });
}

void WebApi::checkProfileFields(const Request& request, const QString& email,
                                QJsonObject& errors) const {
    // Keeps the first message for a key, including one the caller had already put in.
    const auto fail = [&](const char* key, const QString& text) {
        if (!errors.contains(QLatin1String(key)))
            errors.insert(QLatin1String(key), QJsonArray{text});
    };
    if (request.hasField("birthday")) {
        const auto date = ReadBirthday(request.field("birthday"));
        // Today is refused as well; the birthday must lie in the past.
        if (!date || *date >= QDate::currentDate())
            fail("birthday", QStringLiteral("The birthday is not a valid date."));
    }
    for (const char* key : {"fname", "lname"})
        if (request.field(QLatin1String(key)).size() > 50)
            fail(key, QStringLiteral("The %1 may not be greater than 50 characters.").arg(key));
    if (request.hasField("email")) {
        // The account's own address passes, so a form may send it back unchanged.
        const QString wanted = request.field("email").trimmed().toLower();
        if (!LooksLikeEmail(wanted))
            fail("email", QStringLiteral("The email must be a valid email address."));
        else if (wanted != email && accounts_.contains(wanted))
            fail("email", QStringLiteral("The email has already been taken."));
    }
    if (request.hasField("password")) {
        const QString password = request.field("password");
        if (password.size() < 8)
            fail("password", QStringLiteral("The password must be at least 8 characters."));
        if (request.field("confirm") != password)
            fail("confirm", QStringLiteral("The password confirmation does not match."));
    }
    // The error is filed under "country_id" although the field checked is "country_code".
    if (request.hasField("country_code") && !CountryByCode(request.field("country_code")))
        fail("country_id", QStringLiteral("The selected country is invalid."));
}

void WebApi::keepProfileFields(const Request& request, QString* email) {
    // This reference points into the account's entry, so all fields must be written before the
    // entry is taken out below.
    QJsonObject& fields = accounts_[*email].fields;
    // Stored with leading zeros and without a time: "1990-5-7" becomes "1990-05-07".
    if (request.hasField("birthday"))
        if (const auto date = ReadBirthday(request.field("birthday")))
            fields.insert("birthday", date->toString(Qt::ISODate));
    if (auto found = CountryByCode(request.field("country_code"))) {
        QJsonObject country = *found;
        // A form that names the id as well keeps it, as the units form sends both.
        if (request.hasField("country_id"))
            country.insert("id", request.field("country_id").toInt());
        fields.insert("country", country);
    }
    if (request.hasField("password")) accounts_[*email].password = request.field("password");
    const QString wanted = request.field("email").trimmed().toLower();
    if (!request.hasField("email") || wanted == *email) return;
    // A new address: the account and its live sessions move to it.
    accounts_.insert(wanted, accounts_.take(*email));
    // Sessions hold the address as the key to their account. One left on the old address would
    // find no account, so all of the rider's sessions are changed.
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (*it == *email) *it = wanted;
    *email = wanted;
}

}  // namespace nolvi::sim
