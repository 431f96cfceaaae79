// The simulator's outside services: link states per account, link pages a browser visits and
// removal addresses called with the session.
#include "QtTestApp.h"

#include "sim/Simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::HttpResult;

const QString kDemo = QString::fromLatin1(WebApi::kDemoEmail);

class WebApiServicesTest : public ::testing::Test {
protected:
    // Logs in over HTTP and keeps the uuid and token as the header pair that later fetches send.
    // The assert on the token matters: with an empty one each State call would fail on its status.
    // A fatal failure here makes the framework skip the test body.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        const QByteArray form = "email=" + QUrl::toPercentEncoding(WebApi::kDemoEmail) +
                                "&password=" + QUrl::toPercentEncoding(WebApi::kDemoPassword);
        const QJsonObject user = Envelope(fetch(url("auth/login"), &form))["data"].toObject();
        session = {{"uuid", user["uuid"].toString().toUtf8()},
                   {"token", user["token"].toString().toUtf8()}};
        ASSERT_FALSE(user["token"].toString().isEmpty());
        EXPECT_EQ(user["ftp"].toInt(), 250);
        EXPECT_EQ(user["super_user"].toInt(), 1);
    }
    QString url(const QString& path) const { return sim.baseUrl() + path; }
    // A body that is no JSON object gives an empty object, so a missing status reads as 0 and
    // fails the comparison instead of crashing.
    static QJsonObject Envelope(const HttpResult& r) {
        return QJsonDocument::fromJson(r.body).object();
    }
    // The link state the web API gives the demo rider.
    QJsonObject State(const QString& service) {
        const QJsonObject reply = Envelope(fetch(url("user/has-" + service), nullptr, session));
        // Not fatal: after a refusal the caller still gets data, possibly empty, in which
        // connected reads as false. This check is what tells such a reply from an unlinked
        // service.
        EXPECT_EQ(reply["status"].toInt(), 200) << service.toStdString();
        return reply["data"].toObject();
    }

    Simulator sim;
    test::Headers session;
};

TEST_F(WebApiServicesTest, TheDemoRiderHasStravaAndLinksTrainingPeaksThroughItsPage) {
    const QJsonObject strava = State("strava");
    EXPECT_TRUE(strava["connected"].toBool());
    EXPECT_EQ(strava["url"].toString(), url("services/strava/remove"));
    // One name is the beginning of the other, so a match by prefix would confuse them; the
    // "?token=" right after the name in the last check pins the exact path.
    for (const char* name : {"training-peaks", "training-peaks-coach"}) {
        const QJsonObject state = State(name);
        EXPECT_FALSE(state["connected"].toBool()) << name;
        EXPECT_EQ(state["url"].toString(), sim.web().serviceLinkUrl(kDemo, name)) << name;
        EXPECT_TRUE(state["url"].toString().startsWith(url("link/") + name + "?token=")) << name;
    }
    // Without a session: refused.
    EXPECT_EQ(Envelope(fetch(url("user/has-strava")))["status"].toInt(), 401);

    // A wrong token links nothing; the page's own does, without a session (a browser).
    const HttpResult wrong = fetch(url("link/training-peaks?token=nope"));
    // Link pages answer with a real HTTP 404, not with HTTP 200 and the code in an envelope.
    EXPECT_EQ(wrong.httpStatus, 404);
    EXPECT_FALSE(sim.web().serviceLinked(kDemo, "training-peaks"));
    const QString page = State("training-peaks")["url"].toString();
    // section('=', 1) keeps everything after the first '=': "token=abc" gives "abc". The token is
    // valid, only put on the other service's path.
    EXPECT_EQ(fetch(url("link/training-peaks-coach?token=") + QUrl(page).query().section('=', 1))
                  .httpStatus,
              404)
        << "a token links its own service only";
    const HttpResult linked = fetch(page);
    EXPECT_EQ(linked.httpStatus, 200);
    EXPECT_TRUE(linked.body.contains("linked"));
    EXPECT_TRUE(sim.web().serviceLinked(kDemo, "training-peaks"));
    EXPECT_FALSE(sim.web().serviceLinked(kDemo, "training-peaks-coach"));
    EXPECT_TRUE(State("training-peaks")["connected"].toBool());
}

TEST_F(WebApiServicesTest, TheRemovalAddressUnlinksWithTheSessionOnly) {
    EXPECT_EQ(Envelope(fetch(url("services/strava/remove")))["status"].toInt(), 401);
    EXPECT_TRUE(sim.web().serviceLinked(kDemo, "strava"));
    // The removal reply carries the service's new state in the form State reads, so the url has
    // already turned from the removal address into the link page.
    const QJsonObject after =
        Envelope(fetch(url("services/strava/remove"), nullptr, session))["data"].toObject();
    EXPECT_FALSE(after["connected"].toBool());
    EXPECT_EQ(after["url"].toString(), sim.web().serviceLinkUrl(kDemo, "strava"));
    EXPECT_FALSE(sim.web().serviceLinked(kDemo, "strava"));
}

TEST_F(WebApiServicesTest, AnotherAccountStartsUnlinkedWithItsOwnLinkPages) {
    sim.web().addAccount("other@nolvi.test", "pw-other");
    const QByteArray form = "email=other%40nolvi.test&password=pw-other";
    const QJsonObject user = Envelope(fetch(url("auth/login"), &form))["data"].toObject();
    // A second session beside the fixture's; State would send the demo rider's, so this test
    // fetches with its own headers.
    const test::Headers other = {{"uuid", user["uuid"].toString().toUtf8()},
                                 {"token", user["token"].toString().toUtf8()}};
    const QJsonObject state =
        Envelope(fetch(url("user/has-strava"), nullptr, other))["data"].toObject();
    EXPECT_FALSE(state["connected"].toBool());
    EXPECT_TRUE(state["url"].toString().startsWith(url("link/strava?token=")))
        << state["url"].toString().toStdString();
    EXPECT_NE(state["url"].toString(), State("strava")["url"].toString());
    // Opened without a session: the token alone must lead to the account it was made for.
    EXPECT_EQ(fetch(state["url"].toString()).httpStatus, 200);
    EXPECT_TRUE(sim.web().serviceLinked("other@nolvi.test", "strava"));
}

TEST_F(WebApiServicesTest, HooksMoveTheRemovalAddressAndSetStates) {
    sim.web().setServiceRemovalBase("http://198.51.100.7:8080/");
    // The base given ends in a slash and the service path is appended to it. The address is only
    // compared, not called.
    EXPECT_EQ(State("strava")["url"].toString(), "http://198.51.100.7:8080/services/strava/remove");
    sim.web().setServiceRemovalBase({});
    EXPECT_EQ(State("strava")["url"].toString(), url("services/strava/remove"));
    sim.web().setServiceLinked(kDemo, "training-peaks-coach", true);
    EXPECT_TRUE(State("training-peaks-coach")["connected"].toBool());
    // An unknown service is ignored instead of being created, so reading it back gives false. An
    // unknown account likewise reads as unlinked and has no link page.
    sim.web().setServiceLinked(kDemo, "nothing", true);
    EXPECT_FALSE(sim.web().serviceLinked(kDemo, "nothing"));
    EXPECT_FALSE(sim.web().serviceLinked("someone@else.test", "strava"));
    EXPECT_TRUE(sim.web().serviceLinkUrl("someone@else.test", "strava").isEmpty());
    // Errors and silence come from the common faults.
    sim.web().setFault("user/has-strava", Fault(Fault::Status503));
    EXPECT_EQ(Envelope(fetch(url("user/has-strava"), nullptr, session))["status"].toInt(), 503);
}

}  // namespace
}  // namespace nolvi::sim
