/*
 * Runs the simulator's web API over HTTP and checks the country list and the changes a logged-in
 * rider makes to the profile. SetUp starts a fresh simulator and logs the demo rider in; PostUser
 * then sends forms with that session and hands back the parsed reply. Refusals are read from the
 * reply, while accepted values are also looked up in the simulator's own account or tried out with
 * another login. Within a test the forms change one and the same account, so their order matters.
 */
#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/Simulator.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace nolvi::sim {
namespace {

using test::fetch;

// A body that is not a JSON object gives an empty object, whose status reads as 0, so a broken
// reply fails the status checks instead of passing unnoticed.
QJsonObject Envelope(const test::HttpResult& result) {
    return QJsonDocument::fromJson(result.body).object();
}

// Each test gets its own simulator, so a changed password or address does not carry over to the
// next test.
class SimProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        session = test::login(sim.baseUrl());
        // login answers an empty session when refused; stopping here keeps that from showing up
        // later as puzzling refusals of the forms.
        ASSERT_FALSE(session.token.isEmpty());
    }
    // POST "user" with the fields (already form-encoded pairs) and the demo's session.
    QJsonObject PostUser(const QList<QPair<QString, QString>>& fields) {
        // Values are percent-encoded here and keys are added as they are, so {"email", "a@b"}
        // becomes email=a%40b. Tests therefore pass their values plain.
        QByteArray form;
        for (const auto& [key, value] : fields)
            form +=
                (form.isEmpty() ? "" : "&") + key.toUtf8() + "=" + QUrl::toPercentEncoding(value);
        return Envelope(
            fetch(sim.baseUrl() + "user", &form,
                  {{"uuid", session.uuid.toUtf8()}, {"token", session.token.toUtf8()}}));
    }

    Simulator sim;
    test::Session session;
};

// The request goes out without session headers, as the list has to be available before a login.
TEST_F(SimProfileTest, TwentyCountriesTwoHiddenWithoutALogin) {
    const QJsonObject reply = Envelope(fetch(sim.baseUrl() + "countries"));
    ASSERT_EQ(reply["status"].toInt(), 200);
    const QJsonArray list = reply["data"].toArray();
    ASSERT_EQ(list.size(), 20);
    int hidden = 0;
    bool demoCountry = false;
    for (const auto& entry : list) {
        const QJsonObject c = entry.toObject();
        // Adds up the flags, which gives the number of hidden countries as long as each flag is 0
        // or 1.
        hidden += c["hidden"].toInt();
        EXPECT_EQ(c["code1"].toString().size(), 2);
        EXPECT_FALSE(c["name"].toString().isEmpty());
        // Once found, the match stays true for the rest of the loop. It takes code, id and
        // visibility in the same entry.
        demoCountry = demoCountry || (c["code1"] == QLatin1String(WebApi::kDemoCountryCode) &&
                                      c["id"].toInt() == 75 && c["hidden"].toInt() == 0);
    }
    EXPECT_EQ(hidden, 2);
    EXPECT_TRUE(demoCountry) << "the demo rider's country is offered";
}

// Each refused form: the field named in error_messages, and nothing kept.
TEST_F(SimProfileTest, TheFormsFieldsAreChecked) {
    // Tomorrow is the nearest date that must be refused, and it is worked out at run time so that
    // the case does not age. The format has no leading zeros, like the accepted "1990-3-5".
    const QString future = QDate::currentDate().addDays(1).toString("yyyy-M-d");
    struct Case {
        QList<QPair<QString, QString>> fields;
        const char* errorKey;  // nullptr: accepted
    };
    // The rows are posted in order to one account, so the last accepted value of a field is the
    // one checked after the loop. Limits are tried from both sides: height 100 and 250 pass, 99
    // and 251 do not; a last name of 50 characters passes, 51 do not. An unknown country_code is
    // reported under country_id.
    const Case cases[] = {
        {{{"height", "100"}}, nullptr},
        {{{"height", "250"}}, nullptr},
        {{{"height", "99"}}, "height"},
        {{{"height", "251"}}, "height"},
        {{{"birthday", "1990-3-5"}}, nullptr},
        {{{"birthday", "1990-03-05 00:00:00"}}, nullptr},
        {{{"birthday", "1990-2-30"}}, "birthday"},
        {{{"birthday", "5.3.1990"}}, "birthday"},
        {{{"birthday", future}}, "birthday"},
        {{{"fname", " "}}, "fname"},
        {{{"lname", QString(51, 'x')}}, "lname"},
        {{{"lname", QString(50, 'x')}}, nullptr},
        {{{"email", "no-at-sign"}}, "email"},
        {{{"units", "2"}}, "units"},
        {{{"gender", "-1"}}, "gender"},
        {{{"newsletter", "1"}, {"units", "1"}, {"gender", "0"}}, nullptr},
        {{{"password", "short"}, {"confirm", "short"}}, "password"},
        {{{"password", "8-chars!"}, {"confirm", "8-chars!"}}, nullptr},
        {{{"password", "long-enough"}, {"confirm", "other-one"}}, "confirm"},
        {{{"password", "long-enough"}}, "confirm"},
        {{{"country_code", "zz"}}, "country_id"},
        {{{"country_code", "de"}}, nullptr},
    };
    for (const Case& c : cases) {
        const QJsonObject reply = PostUser(c.fields);
        // Labels a failure with the first field of the row; the two rows with "long-enough" share
        // a label and differ in their confirmation.
        const std::string what =
            c.fields.front().first.toStdString() + "=" + c.fields.front().second.toStdString();
        if (!c.errorKey) {
            EXPECT_EQ(reply["status"].toInt(), 200) << what;
            continue;
        }
        EXPECT_EQ(reply["status"].toInt(), 400) << what;
        EXPECT_TRUE(reply["error_messages"].toObject().contains(c.errorKey)) << what;
    }
    // The accepted ones are kept; the country came with its own id and name.
    const auto user = sim.web().userByUuid(session.uuid);
    ASSERT_TRUE(user.has_value());
    // 250 was the last accepted height; the refused 99 and 251 came after it and left no trace.
    EXPECT_EQ((*user)["height"].toInt(), 250);
    // The last accepted birthday was sent with a time of day, which is not kept.
    EXPECT_EQ((*user)["birthday"].toString(), "1990-03-05");
    EXPECT_EQ((*user)["units"].toInt(), 1);
    // The form named just the code "de"; name and id were filled in from it.
    EXPECT_EQ((*user)["country"].toObject()["name"].toString(), "Germany");
    EXPECT_EQ((*user)["country"].toObject()["id"].toInt(), 82);
    // Forms without an e-mail leave the account where it was.
    EXPECT_FALSE(test::login(sim.baseUrl(), WebApi::kDemoEmail, "8-chars!").token.isEmpty());
}

// Changes address and password in one form, then tries the old pair, the new address with the old
// password, and the new pair. Just the last may log in.
TEST_F(SimProfileTest, ANewPasswordAndEmailAreNeededForTheNextLogin) {
    const QJsonObject reply = PostUser({{"email", "Moved@Nolvi.test"},
                                        {"password", "a-new-password"},
                                        {"confirm", "a-new-password"}});
    ASSERT_EQ(reply["status"].toInt(), 200);
    EXPECT_EQ(reply["data"].toObject()["email"].toString(), "moved@nolvi.test");
    EXPECT_FALSE(reply["data"].toObject().contains("password"));
    EXPECT_TRUE(test::login(sim.baseUrl()).token.isEmpty()) << "the old pair is gone";
    EXPECT_TRUE(
        test::login(sim.baseUrl(), "moved@nolvi.test", WebApi::kDemoPassword).token.isEmpty());
    EXPECT_FALSE(test::login(sim.baseUrl(), "moved@nolvi.test", "a-new-password").token.isEmpty());
    // The session of before goes on under the new address.
    EXPECT_EQ(PostUser({{"height", "180"}})["status"].toInt(), 200);

    // Another account's address is taken.
    sim.web().addAccount("other@nolvi.test", "other-password");
    // The address is well-formed, so the refusal can come from the other account that holds it.
    const QJsonObject taken = PostUser({{"email", "other@nolvi.test"}});
    EXPECT_EQ(taken["status"].toInt(), 400);
    EXPECT_TRUE(taken["error_messages"].toObject().contains("email"));
}

}  // namespace
}  // namespace nolvi::sim
