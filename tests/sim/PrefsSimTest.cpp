// The simulator's side of the rider's stored preferences: one key read, written and deleted at a
// time, several read as a list, all cleared; per rider, checked as the real server checks, and
// the hook that answers an envelope error. Over real HTTP.

#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/Simulator.h"
#include "sim/WebApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace nolvi::sim {
namespace {

// GoogleTest builds a new fixture for each test, so each one starts its own simulator and logs in
// again. The tests lean on this: several expect the seeded launch count to be 3 once more,
// whatever an earlier test wrote or deleted.
class PrefsSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // A fatal failure in SetUp skips the test body, so no test runs against a simulator that
        // did not start or with an empty token.
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        demo = test::login(sim.baseUrl());
        ASSERT_FALSE(demo.token.isEmpty());
    }

    // One request with the session; the reply's envelope (an empty object when none came).
    QJsonObject call(const QByteArray& method, const QString& path,
                     const std::vector<std::pair<QString, QString>>& query = {},
                     const test::Session* session = nullptr) {
        // A null pointer stands for the demo rider. A default-made Session is different: its empty
        // uuid and token leave both headers out, which is how the unauthorized requests are made.
        const test::Session& s = session ? *session : demo;
        QUrl url(sim.baseUrl() + path);
        QUrlQuery items;
        // The value is percent-encoded before it joins the query, so that reserved characters
        // travel as data: "a&b=c" becomes a%26b%3Dc and is one value for the server. The key goes
        // in as given.
        for (const auto& [key, value] : query)
            items.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(items);
        QNetworkRequest request(url);
        if (!s.uuid.isEmpty()) request.setRawHeader("uuid", s.uuid.toUtf8());
        if (!s.token.isEmpty()) request.setRawHeader("token", s.token.toUtf8());
        QNetworkAccessManager manager;
        // Declared after the manager, so it is destroyed first. The reply is a child of its
        // manager, whose destructor would otherwise delete it before the unique_ptr does.
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        // The HTTP status is 200 even for refusals; the 400, 401, 404 or 503 that a test expects
        // is inside the envelope. A request that timed out has no such attribute, reads as 0 and
        // fails here.
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    // "status message" of an envelope, and its data as compact JSON.
    static std::string said(const QJsonObject& envelope) {
        // Data that is absent, null or a plain value prints as null. An empty envelope gives
        // status 0 and an empty message, so it matches none of the expected texts.
        const QJsonValue data = envelope["data"];
        QByteArray json = "null";
        // QJsonObject keeps its keys sorted, so the text comes out as key, type, value whatever
        // order the server wrote them in, and one string comparison covers the reply.
        if (data.isObject()) json = QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
        if (data.isArray()) json = QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact);
        return (QString::number(envelope["status"].toInt()) + " " + envelope["message"].toString() +
                " " + QString::fromUtf8(json))
            .toStdString();
    }
    std::string get(const QString& key, const QString& type = "int") {
        return said(call("GET", "app-config", {{"key", key}, {"type", type}}));
    }
    std::string post(const QString& key, const QString& type, const QString& value) {
        return said(call("POST", "app-config", {{"key", key}, {"type", type}, {"value", value}}));
    }
    std::string list(const QString& configs) {
        return said(call("GET", "app-config/list", {{"configs", configs}}));
    }

    Simulator sim;
    test::Session demo;
};

TEST_F(PrefsSimTest, OneKeyIsReadWrittenAndDeleted) {
    EXPECT_EQ(get("applaunch"), R"(200 OK {"key":"applaunch","type":"int","value":3})");
    struct Case {
        QByteArray method;
        std::vector<std::pair<QString, QString>> query;
        std::string reply;
    };
    // The rows share one store and run in order. The seeded 3 becomes 4 with "Updated" and not
    // "Created", the first DELETE of applaunch finds it, and the second finds nothing. Moving a
    // row changes the replies of those after it.
    const Case cases[] = {
        {"POST",
         {{"key", "applaunch"}, {"type", "int"}, {"value", "4"}},
         R"(200 Updated {"key":"applaunch","type":"int","value":4})"},
        {"GET",
         {{"key", "applaunch"}, {"type", "int"}},
         R"(200 OK {"key":"applaunch","type":"int","value":4})"},
        {"POST",
         {{"key", "Dicovery1Completed"}, {"type", "bool"}, {"value", "True"}},
         R"(201 Created {"key":"Dicovery1Completed","type":"bool","value":true})"},
        {"POST",
         {{"key", "b"}, {"type", "bool"}, {"value", "false"}},
         R"(201 Created {"key":"b","type":"bool","value":false})"},
        {"POST",
         {{"key", "f"}, {"type", "float"}, {"value", "72.5"}},
         R"(201 Created {"key":"f","type":"float","value":72.5})"},
        {"POST",
         {{"key", "s t"}, {"type", "string"}, {"value", "a&b=c"}},
         R"(201 Created {"key":"s t","type":"string","value":"a&b=c"})"},
        {"GET",
         {{"key", "s t"}, {"type", "string"}},
         R"(200 OK {"key":"s t","type":"string","value":"a&b=c"})"},
        {"GET", {{"key", "missing"}, {"type", "int"}}, "404 Config not found null"},
        {"DELETE", {{"key", "applaunch"}, {"type", "int"}}, "200 Deleted null"},
        {"DELETE", {{"key", "applaunch"}, {"type", "int"}}, "404 Config not found null"},
        {"GET", {{"key", "applaunch"}, {"type", "int"}}, "404 Config not found null"},
        {"PUT", {{"key", "b"}, {"type", "bool"}}, "405 Method not allowed null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(said(call(c.method, "app-config", c.query)), c.reply);
    }
    // Looks into the simulator directly instead of over HTTP: the float is kept as a number, and a
    // deleted key and an unknown rider both give an empty result.
    const auto stored = sim.web().storedPref(WebApi::kDemoEmail, "f");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["value"].toDouble(), 72.5);
    EXPECT_FALSE(sim.web().storedPref(WebApi::kDemoEmail, "applaunch"));
    EXPECT_FALSE(sim.web().storedPref("nobody@nolvi.test", "f"));

    // Without a query the DELETE clears every key of the rider. One that names a key but no type
    // is refused, as the next test shows.
    EXPECT_EQ(said(call("DELETE", "app-config")), "200 Deleted null");
    EXPECT_EQ(get("f", "float"), "404 Config not found null");
    EXPECT_EQ(get("applaunch"), "404 Config not found null") << "the seed does not come back";
}

// What the server refuses, field by field, and where it stores nothing.
TEST_F(PrefsSimTest, RequestsThatDoNotFitAreRefused) {
    const std::string invalid = "400 The given data was invalid. null";
    struct Case {
        QByteArray method;
        std::vector<std::pair<QString, QString>> query;
        const char* field;
    };
    // Several rows sit just past a limit: 2147483648 and -2147483649 are one outside the 32-bit
    // range, and 4097 characters are one more than a string may have.
    const Case cases[] = {
        {"GET", {{"type", "int"}}, "key"},
        {"GET", {{"key", ""}, {"type", "int"}}, "key"},
        {"GET", {{"key", QString(256, 'k')}, {"type", "int"}}, "key"},
        {"GET", {{"key", "a"}, {"type", "double"}}, "type"},
        {"DELETE", {{"key", "a"}}, "type"},
        {"POST", {{"key", "a"}, {"type", "int"}, {"value", "abc"}}, "value"},
        {"POST", {{"key", "a"}, {"type", "int"}, {"value", "2.5"}}, "value"},
        {"POST", {{"key", "a"}, {"type", "int"}, {"value", "2147483648"}}, "value"},
        {"POST", {{"key", "a"}, {"type", "int"}, {"value", "-2147483649"}}, "value"},
        {"POST", {{"key", "a"}, {"type", "float"}, {"value", "inf"}}, "value"},
        {"POST", {{"key", "a"}, {"type", "float"}, {"value", "x"}}, "value"},
        {"POST", {{"key", "a"}, {"type", "bool"}, {"value", "yes"}}, "value"},
        {"POST", {{"key", "a"}, {"type", "string"}, {"value", QString(4097, 'v')}}, "value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.field);
        const QJsonObject reply = call(c.method, "app-config", c.query);
        EXPECT_EQ(said(reply), invalid);
        // Status and message are the same for every row, so the field named in error_messages is
        // what tells which check refused the request.
        EXPECT_TRUE(reply["error_messages"].toObject().contains(c.field));
    }
    EXPECT_FALSE(sim.web().storedPref(WebApi::kDemoEmail, "a"));
    // The accepted edges: the lowest 32-bit int and a string of 4096 characters. The second post
    // changes the type of "a" and still counts as an update, so a key holds one value and not one
    // for each type. Eleven characters cover "201 Created" and leave the long data out.
    EXPECT_EQ(post("a", "int", "-2147483648").substr(0, 11), "201 Created");
    EXPECT_EQ(post("a", "string", QString(4096, 'v')).substr(0, 11), "200 Updated");
    // A bool may also be sent as 1 or 0, and it is answered as a JSON true or false.
    EXPECT_EQ(post("z", "bool", "1"), R"(201 Created {"key":"z","type":"bool","value":true})");
    EXPECT_EQ(post("z", "bool", "0"), R"(200 Updated {"key":"z","type":"bool","value":false})");

    test::Session none;
    // Both requests would be taken from a rider who is logged in, so the 401 can only come from
    // the missing session.
    EXPECT_EQ(said(call("GET", "app-config", {{"key", "a"}, {"type", "int"}}, &none)),
              "401 Unauthorized null");
    EXPECT_EQ(said(call("GET", "app-config/list", {{"configs", "[]"}}, &none)),
              "401 Unauthorized null");
}

// A rider keeps a bounded number of keys; a rewrite of a kept key is always taken.
TEST_F(PrefsSimTest, ARiderKeepsAtMostTwoHundredKeys) {
    // Starts at 1 because the seeded applaunch counts too: 199 new keys and that one make 200, and
    // the next new key is refused.
    for (int i = 1; i < 200; ++i)
        ASSERT_EQ(post("k" + QString::number(i), "int", "1").substr(0, 3), "201") << i;
    EXPECT_EQ(post("one too many", "int", "1"), "400 The given data was invalid. null");
    EXPECT_EQ(post("applaunch", "int", "5").substr(0, 11), "200 Updated");
}

// The list: each key as stored (with its stored type), else as its default, in the order asked.
TEST_F(PrefsSimTest, TheListAnswersEveryKeyInTheOrderAsked) {
    // Only the second key is stored here. In the reply the first therefore shows its default,
    // true; the second shows the stored true over its default false; and the third shows the
    // seeded 3 over its default 0.
    post("Dicovery2Completed", "bool", "True");
    EXPECT_EQ(list(R"([{"key":"Dicovery1Completed","type":"bool","default_val":true},)"
                   R"({"key":"Dicovery2Completed","type":"bool","default_val":false},)"
                   R"({"key":"applaunch","type":"int","default_val":0}])"),
              R"(200 OK [{"key":"Dicovery1Completed","type":"bool","value":true},)"
              R"({"key":"Dicovery2Completed","type":"bool","value":true},)"
              R"({"key":"applaunch","type":"int","value":3}])");
    EXPECT_EQ(list("[]"), "200 OK []");
    // In turn: no JSON, an object where an array is due, an entry without a key, one without a
    // type, and an entry that is no object.
    for (const QString& bad :
         {QString("not json"), QString(R"({"key":"a"})"), QString(R"([{"type":"int"}])"),
          QString(R"([{"key":"a"}])"), QString(R"([1])")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(list(bad), "400 The given data was invalid. null");
    }
    QJsonArray many;
    // 201 entries, one more than the number of keys a rider can keep, are refused as a whole; no
    // shortened list comes back.
    for (int i = 0; i < 201; ++i) many.append(QJsonObject{{"key", "k"}, {"type", "int"}});
    EXPECT_EQ(list(QString::fromUtf8(QJsonDocument(many).toJson(QJsonDocument::Compact))),
              "400 The given data was invalid. null");
    EXPECT_EQ(said(call("POST", "app-config/list", {{"configs", "[]"}})),
              "405 Method not allowed null");
}

// Each rider has preferences of their own; only the demo rider starts with a launch count.
TEST_F(PrefsSimTest, EachRiderHasTheirOwn) {
    sim.web().addAccount("second@nolvi.test", "pw-second-1");
    const test::Session second = test::login(sim.baseUrl(), "second@nolvi.test", "pw-second-1");
    ASSERT_FALSE(second.token.isEmpty());
    EXPECT_EQ(said(call("GET", "app-config", {{"key", "applaunch"}, {"type", "int"}}, &second)),
              "404 Config not found null");
    // "Created" and not "Updated": the demo rider's key of the same name does not count for this
    // one.
    EXPECT_EQ(said(call("POST", "app-config",
                        {{"key", "applaunch"}, {"type", "int"}, {"value", "9"}}, &second))
                  .substr(0, 11),
              "201 Created");
    // Clearing everything for the second rider must leave the demo rider's 3 alone, which is then
    // read both over HTTP and from the store.
    EXPECT_EQ(said(call("DELETE", "app-config", {}, &second)), "200 Deleted null");
    EXPECT_EQ(get("applaunch"), R"(200 OK {"key":"applaunch","type":"int","value":3})");
    EXPECT_EQ((*sim.web().storedPref("Demo@Nolvi.test", "applaunch"))["value"].toInt(), 3);
}

// The hook answers an envelope error for its count of requests, to either path, then steps
// aside; negative keeps it on, 0 ends it.
TEST_F(PrefsSimTest, TheErrorHookAnswersItsCountOfRequests) {
    // The count of 2 is used up by one single read and one list, so both paths draw on the same
    // count and the third request is served normally.
    sim.web().setPrefsError(503, "Down for a moment", 2);
    EXPECT_EQ(get("applaunch"), "503 Down for a moment null");
    EXPECT_EQ(list("[]"), "503 Down for a moment null");
    EXPECT_EQ(get("applaunch").substr(0, 6), "200 OK");
    sim.web().setPrefsError(500, "Broken", -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post("x", "int", "1"), "500 Broken null");
    // A post answered by the hook stores nothing. That is why the same post is "Created" once the
    // hook is off.
    EXPECT_FALSE(sim.web().storedPref(WebApi::kDemoEmail, "x"));
    sim.web().setPrefsError(500, "Broken", 0);
    EXPECT_EQ(post("x", "int", "1").substr(0, 11), "201 Created");
}

}  // namespace
}  // namespace nolvi::sim
