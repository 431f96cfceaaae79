/*
 * Registers accounts through the simulator's web API and checks what is refused, what is stored
 * and whether the new account can log in. The tests start from one valid form, change a field,
 * post it and read the JSON reply; refusals are turned into a map from field to messages. The
 * simulator's own list of registered addresses shows whether an account was created. Each test has
 * a fresh simulator, but inside a test the accounts stay, which the check for a taken address
 * relies on.
 */
#include "QtTestApp.h"

#include "sim/Simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nolvi::sim {
namespace {

using test::fetch;

using Fields = std::vector<std::pair<QString, QString>>;

// Encodes both keys and values and puts "&" before each pair but the first. An empty value still
// goes out as "key=", which differs from leaving the field out.
QByteArray encode(const Fields& fields) {
    QByteArray body;
    for (const auto& [key, value] : fields)
        body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + "=" +
                QUrl::toPercentEncoding(value);
    return body;
}

// A form that registers, with one field changed (or taken out when the value is null); a
// changed password is confirmed as typed.
Fields form(const QString& key = {}, const QString& value = {}) {
    // The order matters: form itself and the tests reach into this list by index, with email at 0,
    // confirm at 4 and country_code at 5. With the default empty key no field matches and the form
    // stays valid as it is.
    Fields fields = {{"email", "new.rider@nolvi.test"},
                     {"fname", "Zoe"},
                     {"lname", "Lind"},
                     {"password", "Secret-pw1"},
                     {"confirm", "Secret-pw1"},
                     {"country_code", "SE"},
                     {"terms", "1"},
                     {"newsletter", "1"}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it->first != key) continue;
        // A null QString() takes the field out, while "" is empty but not null and is sent as an
        // empty value.
        if (value.isNull())
            fields.erase(it);
        else
            it->second = value;
        // Leaving the loop at once is needed after erase, which invalidates the iterator.
        break;
    }
    // Copies the password into confirm, so a password case fails on its own rule and not on a
    // mismatch as well. Index 4 is confirm as long as nothing before it was taken out, so password
    // may be changed or emptied here but not passed as null.
    if (key == QLatin1String("password")) fields[4].second = value;
    return fields;
}

// Holds a simulator without any login, since registering needs no session.
class SimRegisterTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    }
    QJsonObject post(const QString& path, const Fields& fields) {
        const QByteArray body = encode(fields);
        const auto result = fetch(sim.baseUrl() + path, &body);
        // Tells a request that got no answer from one answered with an unexpected body; the latter
        // gives an empty object whose status reads as 0.
        EXPECT_TRUE(result.finished);
        return QJsonDocument::fromJson(result.body).object();
    }
    // The field errors of a refused form, key -> messages.
    std::map<std::string, std::vector<std::string>> errorsOf(const QJsonObject& reply) {
        // A field can carry several messages, so each key maps to a list in the order of the
        // reply. A reply without error_messages gives an empty map.
        std::map<std::string, std::vector<std::string>> out;
        const QJsonObject errors = reply["error_messages"].toObject();
        for (auto it = errors.begin(); it != errors.end(); ++it)
            for (const QJsonValue& m : it.value().toArray())
                out[it.key().toStdString()].push_back(m.toString().toStdString());
        return out;
    }

    Simulator sim;
};

// Each rule refuses with its key and message, as the real server does, and creates nothing.
TEST_F(SimRegisterTest, EachFieldRuleRefusesWithItsKey) {
    struct Case {
        const char* key;
        QString value;  // null: left out
        const char* errorKey;
        const char* message;
    };
    // Each row breaks one rule. The demo address in capitals counts as taken, so case does not
    // matter; a name of one space counts as missing; "short-7" has seven characters, one too few.
    // An empty password must give the "required" message alone, without the one about length.
    const Case cases[] = {
        {"email", WebApi::kDemoEmail, "email", "The email has already been taken."},
        {"email", "DEMO@nolvi.test", "email", "The email has already been taken."},
        {"email", "not-an-address", "email", "The email must be a valid email address."},
        {"email", "a b@nolvi.test", "email", "The email must be a valid email address."},
        {"email", "", "email", "The email field is required."},
        {"fname", " ", "fname", "The fname field is required."},
        {"lname", QString(), "lname", "The lname field is required."},
        {"password", "short-7", "password", "The password must be at least 8 characters."},
        {"password", "", "password", "The password field is required."},
        {"confirm", "Secret-pw2", "confirm", "The confirm and password must match."},
        {"terms", QString(), "terms", "The terms must be accepted."},
        {"terms", "0", "terms", "The terms must be accepted."},
    };
    for (const auto& c : cases) {
        // Names the row in the output of each failure below, as the checks are the same for all
        // rows.
        SCOPED_TRACE(std::string(c.key) + "=" + c.value.toStdString());
        const QJsonObject reply = post("auth/register", form(c.key, c.value));
        EXPECT_EQ(reply["status"].toInt(), 400);
        EXPECT_TRUE(reply["data"].isNull());
        const auto errors = errorsOf(reply);
        // An assertion, because the lines below read the first entry, which an empty map does not
        // have. It also makes sure that no second field was refused along with the intended one.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.begin()->first, c.errorKey);
        EXPECT_EQ(errors.begin()->second, std::vector<std::string>{c.message});
    }
    // Checked after the loop, so a single account created by any of the rows would show.
    EXPECT_TRUE(sim.web().registeredEmails().isEmpty());
    // A form with several faults names them all at once; a GET is no registration.
    const auto all = errorsOf(post("auth/register", {{"password", "x"}}));
    // The password is sent but too short; the other five fields are missing. Leaving out
    // country_code and newsletter is no error, which the count of exactly six confirms.
    for (const char* key : {"email", "fname", "lname", "password", "confirm", "terms"})
        EXPECT_EQ(all.count(key), 1u) << key;
    EXPECT_EQ(all.size(), 6u);
    // Without a form fetch sends a GET, and the refusal is read from the envelope's status.
    const auto get = fetch(sim.baseUrl() + "auth/register");
    EXPECT_EQ(QJsonDocument::fromJson(get.body).object()["status"].toInt(), 405);
}

// A new account logs in at once with its password, its names and country in the user object;
// its e-mail is taken from then on.
TEST_F(SimRegisterTest, ANewAccountLogsInAtOnce) {
    // The address is sent with capitals and comes back in lower case, both in the reply and in the
    // list of registered addresses.
    const QJsonObject reply = post("auth/register", form("email", "New.Rider@nolvi.test"));
    ASSERT_EQ(reply["status"].toInt(), 201);
    const QJsonObject data = reply["data"].toObject();
    EXPECT_EQ(data["email"].toString(), "new.rider@nolvi.test");
    EXPECT_FALSE(data["uuid"].toString().isEmpty());
    EXPECT_EQ(data["status"].toInt(), 1);
    EXPECT_EQ(data["newsletter"].toInt(), 1);
    EXPECT_FALSE(data.contains("password"));
    EXPECT_FALSE(data.contains("confirm"));
    EXPECT_EQ(sim.web().registeredEmails(), QStringList{"new.rider@nolvi.test"});

    const QJsonObject wrong =
        post("auth/login", {{"email", "new.rider@nolvi.test"}, {"password", "Secret-pw2"}});
    // A wrong password is refused first, so the login that follows succeeds because of its
    // password and not merely because the address exists.
    EXPECT_EQ(wrong["status"].toInt(), 401);
    const QJsonObject login =
        post("auth/login", {{"email", "new.rider@nolvi.test"}, {"password", "Secret-pw1"}});
    ASSERT_EQ(login["status"].toInt(), 200);
    const QJsonObject user = login["data"].toObject();
    EXPECT_EQ(user["uuid"].toString(), data["uuid"].toString());
    EXPECT_EQ(user["fname"].toString(), "Zoe");
    EXPECT_EQ(user["lname"].toString(), "Lind");
    // The short name is the initial of the first name and the full last name: Zoe Lind becomes "Z.
    // Lind".
    EXPECT_EQ(user["short_name"].toString(), "Z. Lind");
    // The login's user object spells this key with a capital L, unlike the registration's reply
    // above.
    EXPECT_EQ(user["newsLetter"].toInt(), 1);
    EXPECT_EQ(user["shortId"].toInt(), data["shortId"].toInt());
    // Compares the whole object, so an added or missing member fails too. The code sent as "SE"
    // comes back in lower case as code1 and unchanged as the name, with id 0.
    EXPECT_EQ(user["country"].toObject(),
              (QJsonObject{{"id", 0}, {"code1", "se"}, {"name", "SE"}, {"hidden", 0}}));

    // Eight characters are enough; without a region the account has no country yet.
    Fields plain = form("password", "Eight-88");
    // Index 0 is the email and 5 the country_code. A new address is needed because the default one
    // now belongs to an account.
    plain[0].second = "plain@nolvi.test";
    plain[5].second = "";
    ASSERT_EQ(post("auth/register", plain)["status"].toInt(), 201);
    const QJsonObject plainLogin =
        post("auth/login", {{"email", "plain@nolvi.test"}, {"password", "Eight-88"}});
    // The empty code was accepted and gives a null country, not an object with empty members.
    EXPECT_TRUE(plainLogin["data"].toObject()["country"].isNull());

    // The default form uses the address registered at the start of this test, so it must be
    // refused now.
    const auto again = errorsOf(post("auth/register", form()));
    EXPECT_EQ(again.at("email"), std::vector<std::string>{"The email has already been taken."});
    // The console line of the form masks the password and its confirmation.
    const QString line = sim.lastRequest("auth/register")->describe();
    // The latest registration was the refused default form, with "Secret-pw1" as both password and
    // confirm. One search therefore covers both fields, and shows that a refused form is masked
    // too.
    EXPECT_FALSE(line.contains("Secret-pw1")) << line.toStdString();
}

}  // namespace
}  // namespace nolvi::sim
