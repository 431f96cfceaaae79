/*
 * Drives the simulator's web API over real loopback HTTP and checks its replies, the requests it
 * records and the faults it can be told to produce. The fixture starts a fresh Simulator per test;
 * a test then sends requests with fetch, reads the body through envelopeOf and looks at the
 * request log or changes state through hooks. The status inside the envelope is separate from the
 * HTTP status, and many checks depend on that difference. Tests of broken or huge transfers use
 * rawGet, which keeps partial bodies and the network error. Recorded requests add up within a
 * test, so expected counts depend on the requests made before.
 */
#include "QtTestApp.h"

#include "sim/Simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::HttpResult;

// The envelope's members, or a failure when the body is not one.
QJsonObject envelopeOf(const HttpResult& result) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.body, &error);
    // These checks are not fatal. For a body that is not JSON the function goes on with an empty
    // object, so the missing keys are reported too and the caller reads status 0.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.body.toStdString();
    const QJsonObject object = document.object();
    // contains() is also true for a null member, so data must be present even in a refusal, where
    // its value is null.
    for (const char* key : {"status", "message", "timestamp", "error_messages", "data"}) {
        EXPECT_TRUE(object.contains(QLatin1String(key))) << key << " in " << result.body.data();
    }
    return object;
}

class WebApiTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    }
    // The base URL ends in a slash, so paths are passed without a leading one.
    QString url(const QString& path) const { return sim.baseUrl() + path; }

    Simulator sim;
};

TEST_F(WebApiTest, ServersJsonListsPublicAtItsOwnBaseUrl) {
    EXPECT_TRUE(
        QRegularExpression(R"(^http://127\.0\.0\.1:\d+/$)").match(sim.baseUrl()).hasMatch());
    EXPECT_EQ(sim.serversUrl(), sim.baseUrl() + "servers.json");

    const HttpResult result = fetch(sim.serversUrl(), nullptr, {{"client-type", "0"}});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.httpStatus, 200);
    const QJsonObject envelope = envelopeOf(result);
    EXPECT_EQ(envelope["status"].toInt(), 200);
    const QJsonArray servers = envelope["data"].toArray();
    // Fatal, because the lines below index the array.
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0]["name"].toString(), "public");
    EXPECT_EQ(servers[0]["api"].toString(), sim.baseUrl());
    EXPECT_EQ(servers[1]["name"].toString(), "staging");

    // The lookup takes a leading slash although the path is recorded without one, as the check
    // below shows.
    const auto request = sim.lastRequest("/servers.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, "GET");
    EXPECT_EQ(request->path, "servers.json");
    // Sent as "client-type" and read as "Client-Type": header names are looked up without regard
    // to case.
    EXPECT_EQ(request->header("Client-Type"), "0");
}

TEST_F(WebApiTest, ServerListCanBeReplacedWithBaseSubstituted) {
    // The placeholder stands for the base URL with its final slash, so "${base}dev/" becomes the
    // base followed by "dev/" with no slash added.
    sim.web().setServers(QJsonArray{QJsonObject{{"name", "dev"}, {"api", "${base}dev/"}},
                                    QJsonObject{{"name", "public"}, {"api", "${base}"}}});
    const QJsonArray servers = envelopeOf(fetch(sim.serversUrl()))["data"].toArray();
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0]["name"].toString(), "dev");  // list order is kept
    EXPECT_EQ(servers[0]["api"].toString(), sim.baseUrl() + "dev/");
    EXPECT_EQ(servers[1]["api"].toString(), sim.baseUrl());
}

TEST_F(WebApiTest, ServerStatusIsRunningByDefaultAndFollowsTheHook) {
    QJsonObject data = envelopeOf(fetch(url("server/status")))["data"].toObject();
    // The default of -1 keeps a missing member apart from a real 0, which is a valid value for
    // both the interval and the status.
    EXPECT_EQ(data["status"].toInt(-1), 1);
    EXPECT_EQ(data["interval"].toInt(-1), 0);

    sim.setServerStatus(2, 3600);
    data = envelopeOf(fetch(url("server/status")))["data"].toObject();
    EXPECT_EQ(data["status"].toInt(-1), 2);
    EXPECT_EQ(data["interval"].toInt(-1), 3600);

    sim.setServerStatus(0);
    data = envelopeOf(fetch(url("server/status")))["data"].toObject();
    EXPECT_EQ(data["status"].toInt(-1), 0);
}

TEST_F(WebApiTest, ServerStatusErrorAndSilenceHooks) {
    sim.web().setServerStatusError(500, "Database is restarting");
    HttpResult result = fetch(url("server/status"));
    // The failure is reported in the envelope only; the HTTP exchange itself succeeds.
    EXPECT_EQ(result.httpStatus, 200);
    QJsonObject envelope = envelopeOf(result);
    EXPECT_EQ(envelope["status"].toInt(), 500);
    EXPECT_EQ(envelope["message"].toString(), "Database is restarting");
    EXPECT_TRUE(envelope["data"].isNull());

    sim.setServerStatus(2, 7200);  // ends the error
    envelope = envelopeOf(fetch(url("server/status")));
    EXPECT_EQ(envelope["status"].toInt(), 200);
    EXPECT_EQ(envelope["data"].toObject()["interval"].toInt(), 7200);

    sim.setFault("server/status", Fault(Fault::Never));
    // No answer will come, so the wait is cut to 300 ms.
    result = fetch(url("server/status"), nullptr, {}, 300);
    EXPECT_FALSE(result.finished);
    // Requests are recorded when they arrive, not when they are answered: the error, the normal
    // reply and the unanswered one make three.
    EXPECT_EQ(sim.requests("server/status").size(), 3);
}

TEST_F(WebApiTest, UnknownPathsAnswerHttp200WithEnvelope404) {
    // Each path tests one matching rule: the empty one is the bare base URL, "servers.json/more"
    // must not match by its beginning, and "Server/Status" must not match a route spelled in lower
    // case.
    for (const char* path : {"auth/nothing", "a/b/c/d", "", "servers.json/more", "Server/Status"}) {
        SCOPED_TRACE(path);
        const HttpResult result = fetch(url(path));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.httpStatus, 200);
        const QJsonObject envelope = envelopeOf(result);
        EXPECT_EQ(envelope["status"].toInt(), 404);
        EXPECT_FALSE(envelope["message"].toString().isEmpty());
        // A request without a route is still recorded.
        EXPECT_TRUE(sim.lastRequest(path));
    }
}

TEST_F(WebApiTest, LogUploadIsRecordedWithFullyDecodedFields) {
    // In a form '+' means a space, while "%2B", "%26" and "%3D" stand for a literal '+', '&' and
    // '='. The fields must be split before they are decoded: "a%2Bb%26c%3Dd" has to come out as
    // "a+b&c=d" inside data, not as a further field c. "%C3%A9" is one character in two UTF-8
    // bytes.
    const QByteArray form =
        "name=rider%40example.com-20240305140309&data=%0A+%5BLog%5D+%3A+a%2Bb%26c%3Dd%C3%A9";
    const HttpResult result = fetch(url("Nolvi/MobileApp/mobileAppLog.php"), &form);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(envelopeOf(result)["status"].toInt(), 200);

    const auto upload = sim.lastRequest("/Nolvi/MobileApp/mobileAppLog.php");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->kind, "POST");
    // The raw body is kept beside the decoded fields.
    EXPECT_EQ(upload->body, form);
    EXPECT_EQ(upload->field("name"), "rider@example.com-20240305140309");
    EXPECT_EQ(upload->field("data"), QString::fromUtf8("\n [Log] : a+b&c=d\u00e9"));

    // A field sent with an empty value counts as present, which hasField can tell from a field
    // that was not sent.
    const QByteArray emptyData = "name=x-20240305140309&data=";
    EXPECT_EQ(envelopeOf(fetch(url(WebApi::kLogUploadPath), &emptyData))["status"].toInt(), 200);
    EXPECT_TRUE(sim.lastRequest(WebApi::kLogUploadPath)->hasField("data"));
    EXPECT_EQ(sim.requests(WebApi::kLogUploadPath).size(), 2);

    // Without a form fetch sends a GET, which this path refuses with 405 in the envelope.
    EXPECT_EQ(envelopeOf(fetch(url(WebApi::kLogUploadPath)))["status"].toInt(), 405);
}

TEST_F(WebApiTest, HeadersAndQueryItemsAreRecorded) {
    // Only the recording is of interest, so the reply is dropped. In the query both '+' and "%20"
    // decode to a space and "%2B" to a plus, which turns "a+b%20c%2B" into "a b c+".
    fetch(url("user/other?uuid=12&q=a+b%20c%2B"), nullptr, {{"uuid", "12"}, {"token", "t0k"}});
    const auto request = sim.lastRequest("user/other");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("uuid"), "12");
    EXPECT_EQ(request->header("token"), "t0k");
    EXPECT_EQ(request->queryItem("uuid"), "12");
    EXPECT_EQ(request->queryItem("q"), "a b c+");
    // The token can be read through header(), but the printable description leaves it out.
    EXPECT_FALSE(request->describe().contains("t0k"));
}

// Percent-encoding keeps an '&', '=' or '+' in an address or password from being taken for form
// syntax.
QByteArray loginForm(const QString& email, const QString& password) {
    return "email=" + QUrl::toPercentEncoding(email) +
           "&password=" + QUrl::toPercentEncoding(password);
}

TEST_F(WebApiTest, DemoAccountLogsInAndItsSessionIsCheckedLater) {
    const QByteArray form = loginForm(WebApi::kDemoEmail, WebApi::kDemoPassword);
    const QJsonObject reply = envelopeOf(fetch(url("auth/login"), &form));
    ASSERT_EQ(reply["status"].toInt(), 200);
    const QJsonObject user = reply["data"].toObject();
    const QString uuid = user["uuid"].toString();
    const QString token = user["token"].toString();
    EXPECT_FALSE(uuid.isEmpty());
    EXPECT_FALSE(token.isEmpty());
    EXPECT_EQ(user["email"].toString(), WebApi::kDemoEmail);
    // These look at the JSON type, because toBool() or toArray() on a missing member would quietly
    // give false or an empty array.
    EXPECT_TRUE(user["client_debug"].isBool());
    EXPECT_TRUE(user["products"].isArray());
    // The side panel shows the short name and the flag of the country's code.
    EXPECT_EQ(user["short_name"].toString(), WebApi::kDemoShortName);
    const QJsonObject country = user["country"].toObject();
    EXPECT_EQ(country["code1"].toString(), WebApi::kDemoCountryCode);
    EXPECT_TRUE(QRegularExpression("^[a-z]{2,3}$").match(country["code1"].toString()).hasMatch());
    EXPECT_TRUE(country["id"].isDouble());
    EXPECT_FALSE(country["name"].toString().isEmpty());
    EXPECT_TRUE(country["hidden"].isDouble());
    // The password travels only in the form; the console line masks it.
    EXPECT_FALSE(sim.lastRequest("auth/login")->describe().contains(WebApi::kDemoPassword));

    const QByteArray u = uuid.toUtf8();
    const QByteArray t = token.toUtf8();
    // Checking a session hands back the same token, so the pair from the login stays in use.
    const QJsonObject again =
        envelopeOf(fetch(url("auth/is_auth"), nullptr, {{"uuid", u}, {"token", t}}));
    EXPECT_EQ(again["status"].toInt(), 200);
    EXPECT_EQ(again["data"].toObject()["token"].toString(), token);

    // Later requests with the session pass; a forged or mismatched pair is refused.
    EXPECT_EQ(
        envelopeOf(fetch(url("server/status"), nullptr, {{"uuid", u}, {"token", t}}))["status"]
            .toInt(),
        200);
    // Each pair breaks one half of a good session: a wrong token, another uuid, an empty uuid, an
    // empty token. The status path answers 200 when no pair is sent at all, so a bad pair is
    // refused even where a login is not required.
    const struct {
        QByteArray uuid, token;
    } forged[] = {{u, "not-a-token"}, {"999999", t}, {"", t}, {u, ""}};
    for (const auto& pair : forged) {
        EXPECT_EQ(envelopeOf(fetch(url("server/status"), nullptr,
                                   {{"uuid", pair.uuid}, {"token", pair.token}}))["status"]
                      .toInt(),
                  401)
            << pair.uuid.toStdString() << " / " << pair.token.toStdString();
        EXPECT_EQ(envelopeOf(fetch(url("auth/is_auth"), nullptr,
                                   {{"uuid", pair.uuid}, {"token", pair.token}}))["status"]
                      .toInt(),
                  401);
    }
    // The same pair passed above, so the 401 below can come only from the ended sessions.
    sim.web().endSessions();
    EXPECT_EQ(envelopeOf(fetch(url("auth/is_auth"), nullptr, {{"uuid", u}, {"token", t}}))["status"]
                  .toInt(),
              401);
}

TEST_F(WebApiTest, LoginRefusalsCarryStatusAndMessages) {
    const QByteArray wrong = loginForm(WebApi::kDemoEmail, "wrong");
    const QJsonObject refused = envelopeOf(fetch(url("auth/login"), &wrong));
    EXPECT_EQ(refused["status"].toInt(), 401);
    EXPECT_FALSE(refused["message"].toString().isEmpty());
    EXPECT_TRUE(refused["data"].isNull());

    // An unknown address gets the same 401 as a wrong password.
    const QByteArray unknown = loginForm("nobody@nolvi.test", WebApi::kDemoPassword);
    EXPECT_EQ(envelopeOf(fetch(url("auth/login"), &unknown))["status"].toInt(), 401);

    // Both fields are malformed, so the reply is 400 with one message for each field, not the 401
    // of a failed login.
    const QByteArray empty = loginForm("not-an-address", "");
    const QJsonObject invalid = envelopeOf(fetch(url("auth/login"), &empty));
    EXPECT_EQ(invalid["status"].toInt(), 400);
    const QJsonObject fields = invalid["error_messages"].toObject();
    EXPECT_EQ(fields["email"].toArray().size(), 1);
    EXPECT_EQ(fields["password"].toArray().size(), 1);
    // The fixture's simulator is new, so 0 shows that none of the three attempts opened a session.
    EXPECT_EQ(sim.web().sessionCount(), 0);
}

TEST_F(WebApiTest, AddedRouteServesMultiSegmentPath) {
    // This path normally demands a login; the added handler takes its place, so the request below
    // passes without a session. The query is not part of the path match, and queryItem gives text,
    // hence "3" and not the number 3.
    sim.web().addRoute("roads/started", [](const WebApi::Request& request) {
        return WebApi::success(QJsonArray{request.queryItem("page")});
    });
    const QJsonObject envelope = envelopeOf(fetch(url("roads/started?page=3")));
    EXPECT_EQ(envelope["status"].toInt(), 200);
    EXPECT_EQ(envelope["data"].toArray(), QJsonArray{"3"});
}

TEST_F(WebApiTest, ForgotPasswordKnowsTheAccountsAddresses) {
    // The query text is already percent-encoded and is appended as it is. emailError tells whether
    // error_messages must hold an entry for the email field.
    const struct {
        const char* query;
        int status;
        bool emailError;
    } cases[] = {
        {"demo%40nolvi.test", 200, false},
        {"%20Demo%40Nolvi.TEST%20", 200, false},  // as the login: trimmed, any case
        {"nobody%40nolvi.test", 400, true},
        {"", 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const QJsonObject envelope =
            envelopeOf(fetch(url(QStringLiteral("auth/forgot-password?email=") + c.query)));
        EXPECT_EQ(envelope["status"].toInt(), c.status);
        EXPECT_FALSE(envelope["message"].toString().isEmpty());
        // Missing or null members turn into an empty object or array here, so the same expression
        // gives size 0 on success.
        const QJsonArray errors = envelope["error_messages"].toObject()["email"].toArray();
        EXPECT_EQ(errors.size(), c.emailError ? 1 : 0);
        if (c.emailError) {
            EXPECT_FALSE(errors[0].toString().isEmpty());
        }
    }
}

TEST_F(WebApiTest, RoadsAndOwnedProductsNeedALoginAndThePicturesAreServed) {
    // Both ways of having no session are tried: no headers at all and a uuid with a made-up token.
    for (const char* path : {"roads/started", "user/owned-products"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(envelopeOf(fetch(url(path)))["status"].toInt(), 401);
        EXPECT_EQ(
            envelopeOf(fetch(url(path), nullptr, {{"uuid", "1001"}, {"token", "forged"}}))["status"]
                .toInt(),
            401);
    }

    const QByteArray form = loginForm(WebApi::kDemoEmail, WebApi::kDemoPassword);
    const QJsonObject user = envelopeOf(fetch(url("auth/login"), &form))["data"].toObject();
    const test::Headers session{{"uuid", user["uuid"].toString().toUtf8()},
                                {"token", user["token"].toString().toUtf8()}};

    const QJsonObject roads = envelopeOf(fetch(url("roads/started"), nullptr, session));
    EXPECT_EQ(roads["status"].toInt(), 200);
    EXPECT_TRUE(roads["data"].isArray());
    EXPECT_FALSE(roads["data"].toArray().isEmpty());  // CatalogTest checks the records

    const QJsonObject owned = envelopeOf(fetch(url("user/owned-products"), nullptr, session));
    ASSERT_EQ(owned["status"].toInt(), 200);
    const QJsonArray products = owned["data"].toArray();
    ASSERT_GE(products.size(), 3);
    // Indexed by the product's type, so type 3 gives "helmet". A blank entry marks a type for
    // which no picture name is known here, and the assert in the loop rejects it.
    const QString kinds[] = {"bike", "", "", "helmet", "glasses", "", "kit"};
    int served = 0;
    int missing = 0;
    for (const QJsonValue& value : products) {
        const QJsonObject product = value.toObject();
        SCOPED_TRACE(product["name"].toString().toStdString());
        for (const char* key : {"id", "name", "type", "details", "asset_id", "weight",
                                "renders_url", "snapshots_url", "created_at"}) {
            EXPECT_TRUE(product.contains(QLatin1String(key))) << key;
        }
        const QString base = product["snapshots_url"].toString();
        EXPECT_TRUE(base.startsWith(sim.baseUrl())) << base.toStdString();
        const int type = product["type"].toInt();
        // The range tests come first so that kinds is not read outside its seven entries.
        ASSERT_TRUE(type >= 0 && type < 7 && !kinds[type].isEmpty()) << type;
        // The demo rider's avatar is of gender 1: the kit's picture ends "_F".
        const QString picture = base + "/" + kinds[type] + "_" +
                                QString::number(product["asset_id"].toInt()) +
                                (type == 6 ? "_F" : "") + ".jpg";
        const HttpResult image = fetch(picture);
        ASSERT_TRUE(image.finished);
        // A picture may be missing for some products; both outcomes are counted and checked after
        // the loop.
        if (image.httpStatus == 200) {
            ++served;
            // A JPEG file starts with these bytes and ends with ff d9, so the two checks together
            // catch a picture that was cut short.
            EXPECT_TRUE(image.body.startsWith("\xff\xd8\xff")) << picture.toStdString();
            EXPECT_TRUE(image.body.endsWith("\xff\xd9"));
        } else {
            ++missing;
            EXPECT_EQ(image.httpStatus, 404) << picture.toStdString();
            // A missing picture is a plain HTTP 404 without the JSON envelope that unknown API
            // paths get.
            EXPECT_FALSE(image.body.startsWith("{"));
        }
    }
    // Together these need at least four owned products: three with a picture and one without.
    EXPECT_GE(served, 3);
    EXPECT_GE(missing, 1);
    EXPECT_EQ(fetch(url("images/products/none_1.jpg")).httpStatus, 404);

    // Having no products is a success with an empty list, not an error.
    sim.web().addAccount("new@nolvi.test", "pw-12345");
    const QByteArray other = loginForm("new@nolvi.test", "pw-12345");
    const QJsonObject newUser = envelopeOf(fetch(url("auth/login"), &other))["data"].toObject();
    const QJsonObject none = envelopeOf(fetch(url("user/owned-products"), nullptr,
                                              {{"uuid", newUser["uuid"].toString().toUtf8()},
                                               {"token", newUser["token"].toString().toUtf8()}}));
    EXPECT_EQ(none["status"].toInt(), 200);
    EXPECT_TRUE(none["data"].toArray().isEmpty());
}

// One row of the fault table: the kind to set and what the client must then see.
struct FaultCase {
    const char* name;
    Fault::Kind kind;
    // Only the Http500 row expects a code other than 200 here; the others report trouble in the
    // body alone.
    int httpStatus;
    // For a JSON body: the envelope status; 0: the body must not be JSON.
    int envelopeStatus;
    const char* bodyHolds;  // text the body must hold
};

TEST_F(WebApiTest, FaultsAnswerAsConfigured) {
    // The unreadable rows for 503 and 426 break the JSON but keep the status text, so a client
    // that cannot parse the body can still find the code by searching it.
    const FaultCase cases[] = {
        {"http 500", Fault::Http500, 500, 500, "\"status\":500"},
        {"html", Fault::Html, 200, 0, "<!DOCTYPE html>"},
        {"unreadable", Fault::Unreadable, 200, 0, "{"},
        {"unreadable 503", Fault::Unreadable503, 200, 0, "\"status\":503"},
        {"unreadable 426", Fault::Unreadable426, 200, 0, "\"status\":426"},
        {"envelope 401", Fault::Status401, 200, 401, "\"status\":401"},
        {"envelope 426", Fault::Status426, 200, 426, "\"status\":426"},
        {"envelope 503", Fault::Status503, 200, 503, "\"status\":503"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting a fault on a path replaces the one from the previous round, so no clearing is
        // needed between rows.
        sim.setFault("server/status", Fault{c.kind});
        const HttpResult result = fetch(url("server/status"));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.httpStatus, c.httpStatus);
        EXPECT_TRUE(result.body.contains(c.bodyHolds)) << result.body.data();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(result.body, &error);
        if (c.envelopeStatus == 0) {
            EXPECT_NE(error.error, QJsonParseError::NoError) << result.body.data();
        } else {
            EXPECT_EQ(document.object()["status"].toInt(), c.envelopeStatus);
        }
        if (c.kind == Fault::Html) {
            EXPECT_TRUE(result.body.startsWith("<!DOCTYPE html>"));
        }
        // The plain kind must not contain either code, or it could not be told from its two
        // variants.
        if (c.kind == Fault::Unreadable) {
            EXPECT_FALSE(result.body.contains("\"status\":503"));
            EXPECT_FALSE(result.body.contains("\"status\":426"));
        }
    }
}

TEST_F(WebApiTest, FaultHitsOnlyItsPathAndOnlyAsOftenAsAsked) {
    // The members are kind, delay in milliseconds and number of hits. With 2 hits the answers run
    // 503, 503, 200. The leading slash is accepted here as well.
    sim.setFault("/server/status", Fault{Fault::Status503, 0, 2});
    EXPECT_EQ(envelopeOf(fetch(sim.serversUrl()))["status"].toInt(), 200);
    EXPECT_EQ(envelopeOf(fetch(url("server/status")))["status"].toInt(), 503);
    EXPECT_EQ(envelopeOf(fetch(url("server/status")))["status"].toInt(), 503);
    EXPECT_EQ(envelopeOf(fetch(url("server/status")))["status"].toInt(), 200);

    sim.setFault("server/status", Fault{Fault::Status401});
    EXPECT_EQ(envelopeOf(fetch(url("server/status")))["status"].toInt(), 401);
    // Clearing brings the normal answer back for the next request.
    sim.web().clearFault("server/status");
    EXPECT_EQ(envelopeOf(fetch(url("server/status")))["status"].toInt(), 200);
}

TEST_F(WebApiTest, LateAnswersComeAfterTheDelayAndNeverAnswersDoNot) {
    sim.setFault("server/status", Fault{Fault::Late, 400});
    HttpResult result = fetch(url("server/status"));
    ASSERT_TRUE(result.finished);
    // Only a lower bound is checked, since a busy machine may take longer than the delay.
    EXPECT_GE(result.elapsedMs, 400);
    // Late changes only the time: the reply is the route's normal one.
    EXPECT_EQ(envelopeOf(result)["data"].toObject()["status"].toInt(), 1);

    // The delay also holds back a fault's answer.
    sim.setFault("server/status", Fault{Fault::Html, 300});
    result = fetch(url("server/status"));
    ASSERT_TRUE(result.finished);
    EXPECT_GE(result.elapsedMs, 300);
    EXPECT_TRUE(result.body.startsWith("<!DOCTYPE html>"));

    sim.setFault("server/status", Fault{Fault::Never});
    result = fetch(url("server/status"), nullptr, {}, 600);
    EXPECT_FALSE(result.finished);
    // The late, the delayed HTML and the unanswered request.
    EXPECT_EQ(sim.requests("server/status").size(), 3);
    EXPECT_EQ(envelopeOf(fetch(sim.serversUrl()))["status"].toInt(), 200);
}

TEST_F(WebApiTest, ClientGivingUpOnALateAnswerIsHarmless) {
    sim.setFault("server/status", Fault{Fault::Late, 300});
    EXPECT_FALSE(fetch(url("server/status"), nullptr, {}, 50).finished);  // aborts the request
    // The answer falls due 300 ms after the request, when its client has already gone. Pumping for
    // 400 ms lets that moment pass, so the next fetch proves the server survived it.
    test::pumpFor(400);
    EXPECT_EQ(envelopeOf(fetch(sim.serversUrl()))["status"].toInt(), 200);
}

// One GET that keeps what the raw-connection hooks are about; redirects are not followed.
// With `abortAfter` set the client drops the transfer once it has that many bytes.
struct RawResult {
    // True when the reply ended or the client dropped it on purpose; false when the time ran out
    // first.
    bool finished = false;
    int httpStatus = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    // Counts the bytes seen by the readyRead handler, also in drop mode, where that handler does
    // not store them in body.
    qint64 received = 0;
    // Kept as sent, so it can be compared with the number of bytes that really came.
    QByteArray contentLength;
    QByteArray location;
};

RawResult rawGet(const QString& url, qint64 abortAfter = -1, int timeoutMs = 5000) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager, so the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    RawResult result;
    bool dropped = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        const QByteArray part = reply->readAll();
        result.received += part.size();
        if (abortAfter < 0) {
            // The body is gathered only when there is no drop limit; with one, the parts are
            // counted and thrown away, so megabytes of stream are not kept in memory.
            result.body += part;
        } else if (result.received >= abortAfter && !dropped) {
            // Set before abort(), because that call can emit signals at once and the flag keeps
            // the handler from aborting twice.
            dropped = true;
            reply->abort();
        }
    });
    result.finished = test::pumpUntil([&] { return dropped || reply->isFinished(); }, timeoutMs);
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    // Fetches what came in after the last readyRead. A reply closed by abort() is skipped, as it
    // has nothing left to read.
    if (reply->isOpen()) result.body += reply->readAll();
    result.contentLength = reply->rawHeader("Content-Length");
    result.location = reply->rawHeader("Location");
    // After a timeout the transfer is still running; it is stopped while the variables its handler
    // writes to still exist.
    if (!reply->isFinished()) reply->abort();
    return result;
}

TEST_F(WebApiTest, OversizeReplyIsTheNormalEnvelopePaddedPastTheSize) {
    sim.setFault("server/status", Fault{Fault::Oversize});  // 20 MB by default
    RawResult result = rawGet(url("server/status"));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_GE(result.body.size(), 20 * 1024 * 1024);
    // The announced length matches what came, so nothing in the transfer itself marks the reply as
    // faulty.
    EXPECT_EQ(result.contentLength.toLongLong(), result.body.size());
    // Still the route's answer: a client without a size limit would take it as a success.
    QJsonObject envelope = envelopeOf({true, 200, QNetworkReply::NoError, result.body, 0});
    EXPECT_EQ(envelope["status"].toInt(), 200);
    EXPECT_EQ(envelope["data"].toObject()["status"].toInt(-1), 1);

    // The fourth member sets the size, here 5000 bytes instead of the default. The checks allow
    // the reply to go past it by less than 1000.
    sim.setFault("server/status", Fault{Fault::Oversize, 0, -1, 5000});
    result = rawGet(url("server/status"));
    EXPECT_GE(result.body.size(), 5000);
    EXPECT_LT(result.body.size(), 6000);
    // The raw body is wrapped in an HttpResult so that envelopeOf can check it too.
    envelope = envelopeOf({true, 200, QNetworkReply::NoError, result.body, 0});
    EXPECT_EQ(envelope["data"].toObject()["status"].toInt(-1), 1);
}

TEST_F(WebApiTest, TruncatedReplyPromisesMoreThanItSendsThenCloses) {
    sim.setFault("server/status", Fault{Fault::Truncated, 200});
    const RawResult result = rawGet(url("server/status"));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.httpStatus, 200);
    // Set even though the HTTP status is 200, because the headers arrived before the transfer
    // broke off.
    EXPECT_NE(result.error, QNetworkReply::NoError);  // the connection closed early
    // What did arrive is a whole envelope: only the transfer error tells it is short.
    EXPECT_EQ(envelopeOf({true, 200, QNetworkReply::NoError, result.body, 0})["status"].toInt(),
              200);
    // The header promises 1000 bytes more than are sent: an envelope of 150 bytes would be
    // announced as 1150.
    EXPECT_EQ(result.contentLength.toLongLong(), result.body.size() + 1000);

    // The server goes on answering on new connections.
    EXPECT_EQ(envelopeOf(fetch(sim.serversUrl()))["status"].toInt(), 200);
}

TEST_F(WebApiTest, EndlessBodyFlowsUntilTheClientDropsItThenStops) {
    sim.setFault("server/status", Fault{Fault::Endless});
    const qint64 enough = 8 * 1024 * 1024;
    RawResult result = rawGet(url("server/status"), enough);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.httpStatus, 200);
    // The transfer is dropped at the first part that reaches the limit of 8388608 bytes, so the
    // count may lie above it.
    EXPECT_GE(result.received, enough);
    // The server learns of the drop through its event loop, so the stream count is waited for
    // instead of being read once.
    EXPECT_TRUE(test::pumpUntil([&] { return sim.web().openStreams() == 0; }))
        << "the stream goes on after its client left";

    // With a bound it goes quiet and holds the connection until the client leaves.
    sim.setFault("server/status", Fault{Fault::Endless, 0, -1, 100000});
    // No drop limit this time: the 500 ms timeout ends the wait, and rawGet then aborts the
    // connection, which lets the stream count fall to 0 below.
    result = rawGet(url("server/status"), -1, 500);
    EXPECT_FALSE(result.finished);
    EXPECT_GT(result.received, 100000);  // chunk framing on top of the body bytes
    EXPECT_LT(result.received, 110000);
    EXPECT_TRUE(test::pumpUntil([&] { return sim.web().openStreams() == 0; }));
    EXPECT_EQ(envelopeOf(fetch(sim.serversUrl()))["status"].toInt(), 200);
}

TEST_F(WebApiTest, RedirectSendsTheClientToTheGivenAddress) {
    // A second simulator listens on another port and so counts as a different origin.
    Simulator other;
    ASSERT_TRUE(other.start());
    const QString target = other.baseUrl() + "server/status";
    // The members after the kind are no delay, one hit, no size and the address to send the client
    // to.
    sim.setFault("server/status", Fault{Fault::Redirect307, 0, 1, 0, target});
    const RawResult result = rawGet(url("server/status"));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.httpStatus, 307);
    EXPECT_EQ(QString::fromUtf8(result.location), target);
    // An empty log proves that the client stopped at the 307 and did not contact the target.
    EXPECT_TRUE(other.log().entries().isEmpty());

    // A client that follows it lands on the other origin.
    EXPECT_EQ(envelopeOf(fetch(target))["status"].toInt(), 200);
    EXPECT_EQ(other.requests("server/status").size(), 1);
}

TEST(WebApiLifetime, SimulatorGoesAwayWithUnansweredRequestsOpen) {
    // The manager and both reply pointers live outside the inner block, so they outlast the
    // simulator and can show what its end does to open requests.
    QNetworkAccessManager manager;
    QNetworkReply* never = nullptr;
    QNetworkReply* late = nullptr;
    {
        Simulator sim;
        ASSERT_TRUE(sim.start());
        sim.setFault("server/status", Fault{Fault::Never});
        sim.setFault("servers.json", Fault{Fault::Late, 5000});
        never = manager.get(QNetworkRequest(QUrl(sim.baseUrl() + "server/status")));
        late = manager.get(QNetworkRequest(QUrl(sim.serversUrl())));
        // Both requests must have reached the server before the block ends; otherwise the
        // simulator would go away with nothing open and the test would prove nothing.
        ASSERT_TRUE(test::pumpUntil([&] { return sim.log().size() == 2; }));
    }
    // Neither request was answered, so it is the closing connections that finish them.
    EXPECT_TRUE(test::pumpUntil([&] { return never->isFinished() && late->isFinished(); }));
    EXPECT_NE(never->error(), QNetworkReply::NoError);
    // The replies were taken as raw pointers, so they are deleted here by hand.
    delete never;
    delete late;
}

TEST(WebApiPorts, GivenPortIsUsedAndATakenOneFailsToStart) {
    QTcpServer holder;
    // Port 0 lets the system pick a free port, which is then held so that the simulator's attempt
    // on it must clash.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    Simulator::Options options;
    options.httpPort = holder.serverPort();
    Simulator clash(options);
    QString error;
    EXPECT_FALSE(clash.start(&error));
    // The message must name the port, so that the user can see which one is taken.
    EXPECT_TRUE(error.contains(QString::number(options.httpPort))) << error.toStdString();

    // Releasing the port first is what lets the next start succeed. A new Simulator with the same
    // options is used, not the one that failed.
    holder.close();
    Simulator sim(options);
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    EXPECT_EQ(sim.httpPort(), options.httpPort);
    EXPECT_EQ(sim.baseUrl(), QStringLiteral("http://127.0.0.1:%1/").arg(options.httpPort));
    // Only the HTTP port was given; the other services must still have received ports of their
    // own.
    EXPECT_NE(sim.gatewayPort(), 0);
    EXPECT_NE(sim.roadWsPort(), 0);
    EXPECT_NE(sim.roadUdpPort(), 0);
}

}  // namespace
}  // namespace nolvi::sim
