// The simulator's chat and support side: the road server relays chat lines to the road's
// spectators and its bots chat, the support inbox keeps the feedback forms.
#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/Simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::pumpFor;
using test::pumpUntil;
using test::Session;
using Link = test::Peer;

// The simulator's console lines while a test runs.
QStringList& ConsoleLines() {
    // A function-local static is built at the first call and outlives each test, so lines from one
    // test would still be there in the next unless SetUp clears them.
    static QStringList lines;
    return lines;
}

// A plain function, since qInstallMessageHandler takes a function pointer and could not call into
// the fixture. It passes nothing on, so while it is installed the lines end up in the list instead
// of the usual output.
void KeepConsoleLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    ConsoleLines().append(text);
}

// Adds the console capture to the simulator fixture. SetUp empties the list and swaps the message
// handler before the simulator starts, so lines logged while starting are kept too. TearDown puts
// the previous handler back.
class SimChatTest : public test::SimFixture {
protected:
    void SetUp() override {
        ConsoleLines().clear();
        previous_ = qInstallMessageHandler(KeepConsoleLine);
        // A failed assertion here skips the test body, but gtest still runs TearDown; previous_ is
        // already stored by then, so the handler is restored either way.
        ASSERT_TRUE(sim.start());
    }
    // The simulator is a member of the base fixture and is destroyed after TearDown, so whatever
    // it logs while going down no longer reaches the list.
    void TearDown() override { qInstallMessageHandler(previous_); }
    static bool Logged(const QString& part) {
        // Matches on a part of the line, so a test need not know what the simulator puts before or
        // after its message.
        for (const QString& line : ConsoleLines())
            if (line.contains(part)) return true;
        return false;
    }
    QtMessageHandler previous_ = nullptr;

    QString Url(const QString& path) const { return sim.baseUrl() + path; }
    static QJsonObject Envelope(const test::HttpResult& result) {
        return QJsonDocument::fromJson(result.body).object();
    }
    // The base class, and with it sim, is constructed before this reference is bound.
    RoadServerSim& road = sim.roadServer();
};

// A chat line goes to every spectator of the road, the sender included, as the sender's; a
// client that does not spectate gets none, and neither does anyone for a line without a live
// session or of another type.
TEST_F(SimChatTest, ChatLinesGoToEverySpectatorWithTheSendersName) {
    // An interval of 0 stops the bots' own lines, which would upset the exact counts below.
    road.setBotChatIntervalMs(0);
    const Session session = login();
    auto sender = spectating(session);
    auto other = spectating(login());
    Link watcher(sim.roadWs().url());
    ASSERT_TRUE(watcher.waitConnected());

    // The lines to be dropped go out first on the same socket as the good one. Once "Hello road"
    // has arrived, they have had their turn, and a relayed one would show up in the count.
    sender->send("message",
                 {{"message", "forged"}, {"type", 0}, {"uuid", session.uuid}, {"token", "nope"}});
    for (int type : {1, 2, 3})
        sender->send("message", {{"message", "not chat"},
                                 {"type", type},
                                 {"uuid", session.uuid},
                                 {"token", session.token}});
    sender->send("message",
                 {{"message", ""}, {"type", 0}, {"uuid", session.uuid}, {"token", session.token}});
    sender->send(
        "message",
        {{"message", "Hello road"}, {"type", 0}, {"uuid", session.uuid}, {"token", session.token}});
    for (Link* link : {sender.get(), other.get()}) {
        // waitFor is content with one frame or more, so the extra 100 ms give a wrongly relayed
        // line time to arrive before the exact count is taken.
        ASSERT_TRUE(link->waitFor("request", "message"));
        pumpFor(100);
        ASSERT_EQ(link->named("request", "message").size(), 1);
        const QJsonObject chat = link->named("request", "message").first()["payload"].toObject();
        EXPECT_EQ(chat["type"].toInt(), 0);
        EXPECT_EQ(chat["message"].toString(), "Hello road");
        // The sender's frame carries no name or country, so these come from the account behind the
        // session. The short id is a number in the session but text in the chat frame.
        EXPECT_EQ(chat["sender"].toString(), "Demo Rider");
        EXPECT_EQ(chat["country_code"].toString(), "fr");
        EXPECT_EQ(chat["shortID"].toString(), QString::number(session.shortId));
    }
    // The watcher is connected to the same road server but has sent no spectate.
    EXPECT_TRUE(watcher.named("request", "message").isEmpty());
    // Six lines were sent and five dropped: one with a wrong token, three of types 1 to 3 and one
    // empty. Dropped lines are not kept in chatLines either.
    ASSERT_EQ(road.chatLines().size(), 1);
    EXPECT_EQ(road.chatLines().first().message, "Hello road");
    for (const char* line :
         {"chat line without a live session, dropped",
          "message that is not a chat line (type 0), dropped", "empty chat line, dropped"})
        EXPECT_TRUE(Logged(QString::fromLatin1(line))) << line;

    // A silent road server relays nothing.
    road.setSilent(true);
    // The return value counts the spectators reached: 0 here although two are linked, against 1
    // for the single spectator in the next test.
    RoadServerSim::ChatLine line;
    line.message = QStringLiteral("unheard");
    EXPECT_EQ(road.sendChatLine(line), 0);
    pumpFor(200);
    EXPECT_EQ(sender->named("request", "message").size(), 1);
}

// The hook sends a given line of any type, as often as asked; the bots chat on their own.
TEST_F(SimChatTest, TheChatHookAndTheBotsLines) {
    road.setBotChatIntervalMs(0);
    auto link = spectating(login());
    // Just the message is set; the frame is still expected to name Bot Alba as its sender.
    RoadServerSim::ChatLine wave;
    wave.message = QStringLiteral("/wave");
    // Twenty equal lines in a row must each reach the one spectator, so the hook neither limits
    // the rate nor drops repeats.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(road.sendChatLine(wave), 1);
    for (int type : {1, 2, 3}) {
        RoadServerSim::ChatLine line;
        line.message = QStringLiteral("notice %1").arg(type);
        line.type = type;
        line.sender = QStringLiteral("Road");
        line.countryCode = QStringLiteral("de");
        line.shortId = QStringLiteral("7");
        road.sendChatLine(line);
    }
    // 20 waves and 3 notices make 23 frames, which puts the notice of type 3 at index 22.
    ASSERT_TRUE(link->waitFor("request", "message", 23));
    const auto frames = link->named("request", "message");
    EXPECT_EQ(frames[0]["payload"].toObject()["message"].toString(), "/wave");
    EXPECT_EQ(frames[0]["payload"].toObject()["sender"].toString(), "Bot Alba");
    const QJsonObject last = frames[22]["payload"].toObject();
    EXPECT_EQ(last["type"].toInt(), 3);
    EXPECT_EQ(last["message"].toString(), "notice 3");
    EXPECT_EQ(last["sender"].toString(), "Road");
    EXPECT_EQ(last["country_code"].toString(), "de");
    EXPECT_EQ(last["shortID"].toString(), "7");

    // The bots take turns, each with a line of its own.
    road.setBotChatIntervalMs(50);
    // Three more than the 23 hook frames, one for each bot's turn.
    ASSERT_TRUE(link->waitFor("request", "message", 26));
    road.setBotChatIntervalMs(0);
    // Lines already on their way may still arrive after the interval is set to 0. The first wait
    // lets them in, then the count is taken, and the second wait must add nothing.
    pumpFor(200);
    const auto quiet = link->named("request", "message").size();
    pumpFor(200);
    EXPECT_EQ(link->named("request", "message").size(), quiet) << "the bots keep quiet";
    QStringList senders, lines, countries;
    // Skips the 23 hook frames and takes three, since at 50 ms a turn more than three bot lines
    // may have come in before the bots were stopped.
    for (const auto& frame : link->named("request", "message").mid(23, 3)) {
        const QJsonObject chat = frame["payload"].toObject();
        EXPECT_EQ(chat["type"].toInt(), 0);
        EXPECT_FALSE(chat["shortID"].toString().isEmpty());
        senders << chat["sender"].toString();
        countries << chat["country_code"].toString();
        lines << chat["message"].toString();
    }
    // The turns follow a fixed order that starts with Bot Alba; the hook's earlier lines do not
    // move it on.
    EXPECT_EQ(senders, (QStringList{"Bot Alba", "Bot Bruno", "Bot Carla"}));
    EXPECT_EQ(countries, (QStringList{"it", "de", "es"}));
    EXPECT_EQ(lines.size(), 3);
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_FALSE(lines[0].isEmpty());
}

// A rider who speaks up gets an answer from a bot two seconds later.
TEST_F(SimChatTest, ABotAnswersARidersLine) {
    // The bot interval is left at its default here. A bot line of its own within the first 1.5
    // seconds would break the count below.
    const Session session = login();
    auto link = spectating(session);
    link->send(
        "message",
        {{"message", "Hi all"}, {"type", 0}, {"uuid", session.uuid}, {"token", session.token}});
    // The first frame is the rider's own line coming back, so the answer is the second one, at
    // index 1.
    ASSERT_TRUE(link->waitFor("request", "message"));
    // Brackets the delay: no answer after 1.5 seconds, then one within 2 seconds more, so an
    // answer at about two seconds has room on both sides.
    pumpFor(1500);
    EXPECT_EQ(link->named("request", "message").size(), 1);
    ASSERT_TRUE(link->waitFor("request", "message", 2, 2000));
    const QJsonObject answer = link->named("request", "message")[1]["payload"].toObject();
    EXPECT_TRUE(answer["sender"].toString().startsWith("Bot "))
        << answer["sender"].toString().toStdString();
    EXPECT_FALSE(answer["message"].toString().isEmpty());
}

// Nobody spectates: the bots keep quiet.
TEST_F(SimChatTest, TheBotsChatOnlyWhileSomeoneSpectates) {
    // At 30 ms the 200 ms below would hold about six turns, so an empty list shows that a mere
    // connection does not set the bots talking.
    road.setBotChatIntervalMs(30);
    Link watcher(sim.roadWs().url());
    ASSERT_TRUE(watcher.waitConnected());
    pumpFor(200);
    EXPECT_TRUE(road.chatLines().isEmpty());
    EXPECT_TRUE(watcher.named("request", "message").isEmpty());
}

// The support inbox keeps the forms of riders with a session; its hooks answer an error or
// nothing at all.
TEST_F(SimChatTest, SupportKeepsTheFormsOfRidersWithASession) {
    const Session user = login();
    const test::Headers session{{"uuid", user.uuid.toUtf8()}, {"token", user.token.toUtf8()}};
    // The form as it goes over the wire: "+" stands for a space, %0A for a line break and %40 for
    // "@". The kept fields are compared in decoded form further down.
    const QByteArray form = "body=Gears+skip%0Aplease&email=demo%40nolvi.test&fname=D&lname=R";

    // Envelope reads the status inside the JSON body, not the HTTP status. Missing and unknown
    // credentials both give 401; with a valid session, a form without a body field gives 400 and a
    // request without a form 405.
    EXPECT_EQ(Envelope(fetch(Url("support"), &form))["status"].toInt(), 401);
    EXPECT_EQ(
        Envelope(fetch(Url("support"), &form, {{"uuid", "1"}, {"token", "x"}}))["status"].toInt(),
        401);
    const QByteArray empty = "email=a";
    EXPECT_EQ(Envelope(fetch(Url("support"), &empty, session))["status"].toInt(), 400);
    EXPECT_EQ(Envelope(fetch(Url("support"), nullptr, session))["status"].toInt(), 405);
    EXPECT_TRUE(sim.web().supportRequests().isEmpty());

    EXPECT_EQ(Envelope(fetch(Url("support"), &form, session))["status"].toInt(), 200);
    ASSERT_EQ(sim.web().supportRequests().size(), 1);
    const auto kept = sim.web().supportRequests().first();
    EXPECT_EQ(kept.field("body"), "Gears skip\nplease");
    EXPECT_EQ(kept.field("email"), "demo@nolvi.test");
    EXPECT_EQ(kept.field("fname"), "D");
    EXPECT_EQ(kept.field("lname"), "R");
    // The request is kept with its headers, so a test can tell which rider sent the form.
    EXPECT_EQ(kept.header("uuid"), user.uuid.toUtf8());
    EXPECT_TRUE(Logged("web-sim: support feedback from demo@nolvi.test"));

    // This fault shows in the HTTP status itself, so httpStatus is read here instead of the
    // envelope.
    sim.setFault("support", Fault(Fault::Http500));
    EXPECT_EQ(fetch(Url("support"), &form, session).httpStatus, 500);
    sim.setFault("support", Fault(Fault::Never));
    // With no answer coming, fetch gives up after the 500 ms passed here and reports status 0.
    EXPECT_EQ(fetch(Url("support"), &form, session, 500).httpStatus, 0);
    sim.clearFaults();
    // Still the one form from before the faults: neither of the two faulted requests was kept.
    EXPECT_EQ(sim.web().supportRequests().size(), 1);
}

}  // namespace
}  // namespace nolvi::sim
