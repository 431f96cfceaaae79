/*
 * Runs the phone gateway of a simulator inside the test process and checks it from the phone's
 * side and from the gateway's own records. A test logs in over HTTP, opens a websocket as a phone,
 * registers it with that session, then sends commands and compares the frames that come back with
 * what the gateway recorded. Server and client share the test's thread, so nothing moves unless
 * pumpUntil or pumpFor runs the event loop; a check that something did not happen therefore pumps
 * for a fixed time. The first fixture reports to phones without pairing. The second starts the
 * Screen App unpaired and binds it by PIN through the HTTP API.
 */
#include "Flooder.h"
#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::pumpFor;
using test::pumpUntil;
using test::Session;

// A phone on the gateway, with the Screen App's statuses and the gateway's acks it received.
struct Phone : test::Peer {
    using Peer::Peer;
    QList<QJsonObject> statuses() const { return named("response", "desktop_client_status"); }
    QList<QJsonObject> acks() const { return named("response", "mobile_command_received"); }
    // Counts the statuses in total, not the new ones: to wait for the next one, pass the count
    // seen so far plus one.
    bool waitStatuses(qsizetype count, int timeoutMs = 5000) {
        return pumpUntil([&] { return statuses().size() >= count; }, timeoutMs);
    }
    // Needs at least one status received, since last() on an empty list is not allowed; wait for
    // one first.
    QJsonObject lastStatus() const { return statuses().last()["payload"].toObject(); }
};

// The simulator comes from the base fixture. The pairing tests derive from this class and reuse
// its start and its Phone type.
class GatewaySimTest : public test::SimFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        // With this set, registered phones get statuses without a PIN being sent first, which the
        // tests below rely on.
        sim.gatewaySim().setPairedStart(true);  // tests of pairing start it unpaired again
    }

    // A phone registered with a fresh session and its first status received.
    std::unique_ptr<Phone> registeredPhone(Session* used = nullptr) {
        // Returns as soon as the gateway lists the phone; a test that needs a status waits for it
        // itself. The wait is for exactly one phone, so call this only while no other is
        // registered. The checks are EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        const Session session = login();
        if (used) *used = session;
        auto phone = std::make_unique<Phone>(sim.gateway().url());
        EXPECT_TRUE(phone->waitConnected());
        phone->registerWith(session);
        EXPECT_TRUE(pumpUntil([&] { return sim.gatewaySim().phones().size() == 1; }));
        return phone;
    }
};

TEST_F(GatewaySimTest, GatewayRouteNeedsASessionAndNamesTheEndpoint) {
    // The refusal is read from the status field of the JSON envelope, here and below, not from the
    // HTTP status.
    const auto anonymous = QJsonDocument::fromJson(fetch(sim.baseUrl() + "gateway").body).object();
    EXPECT_EQ(anonymous["status"].toInt(), 401);

    const Session session = login();
    // A real uuid with a token that is no session, so the uuid alone must not be enough.
    const auto wrong = fetch(sim.baseUrl() + "gateway", nullptr,
                             {{"uuid", session.uuid.toUtf8()}, {"token", "not-a-session"}});
    EXPECT_EQ(QJsonDocument::fromJson(wrong.body).object()["status"].toInt(), 401);

    const auto reply = fetch(sim.baseUrl() + "gateway", nullptr,
                             {{"uuid", session.uuid.toUtf8()}, {"token", session.token.toUtf8()}});
    const QJsonObject envelope = QJsonDocument::fromJson(reply.body).object();
    ASSERT_EQ(envelope["status"].toInt(), 200);
    const QJsonObject data = envelope["data"].toObject();
    EXPECT_EQ(data["ip"].toString(), "127.0.0.1");
    // Both port fields name the one port the gateway listens on.
    EXPECT_EQ(data["ws_port"].toInt(), sim.gatewayPort());
    EXPECT_EQ(data["tcp_port"].toInt(), sim.gatewayPort());
}

TEST_F(GatewaySimTest, RegisterNeedsALiveSessionAndCommandsBeforeItAreIgnored) {
    const Session session = login();
    GatewaySim& gateway = sim.gatewaySim();

    // The first case has the live uuid with a false token, the second the live token under another
    // uuid: each half must be checked against the other.
    for (const Session& bad :
         {Session{session.uuid, "forged"}, Session{"999999", session.token}, Session{"", ""}}) {
        SCOPED_TRACE(bad.uuid.toStdString() + "/" + bad.token.toStdString());
        Phone phone(sim.gateway().url());
        ASSERT_TRUE(phone.waitConnected());
        // Sent ahead of the registration on purpose. The frames of one socket arrive in order, so
        // the gateway sees this command from a phone it does not know yet.
        phone.send("control_connect", {{"message", "device-1"}});
        phone.registerWith(bad);
        // The gateway ends the link after a bad registration. Waiting for the close also makes
        // sure the registration was handled before the two checks below, which would otherwise
        // hold trivially.
        EXPECT_TRUE(
            pumpUntil([&] { return phone.socket.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_TRUE(gateway.phones().isEmpty());
        EXPECT_TRUE(phone.received.isEmpty());
    }
    // An ignored command is still recorded, with accepted false. The ASSERT guards first(), which
    // needs a list that is not empty.
    ASSERT_FALSE(gateway.commands("control_connect").isEmpty());
    EXPECT_FALSE(gateway.commands("control_connect").first().accepted);

    // A session that has ended no longer registers.
    sim.web().endSessions();
    // This is the session from the top of the test, which was good until endSessions, so only its
    // ending can explain the refusal.
    Phone late(sim.gateway().url());
    ASSERT_TRUE(late.waitConnected());
    late.registerWith(session);
    EXPECT_TRUE(
        pumpUntil([&] { return late.socket.state() == QAbstractSocket::UnconnectedState; }));

    // A new login after the old sessions ended. None of the phones above got registered, so the
    // wait for exactly one phone inside registeredPhone still holds.
    Session live;
    auto phone = registeredPhone(&live);
    EXPECT_EQ(gateway.phoneUuid(gateway.phones().first()), live.uuid);
    const auto registered = gateway.lastCommand("gateway_register");
    ASSERT_TRUE(registered);
    EXPECT_TRUE(registered->binary);
    EXPECT_EQ(registered->payload["token"].toString(), live.token);
    // No token of the frames reaches the traffic log's console line.
    for (const auto& entry : sim.log().frames("gateway"))
        EXPECT_FALSE(entry.describe().contains(live.token));

    // Unregistering takes the phone off the gateway's list but leaves its socket open, unlike a
    // failed registration.
    phone->send("gateway_unregister", {{"uuid", live.uuid}, {"token", live.token}});
    EXPECT_TRUE(pumpUntil([&] { return gateway.phones().isEmpty(); }));
    EXPECT_EQ(phone->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(GatewaySimTest, StatusEverySecondCarriesTheScreenAppAndStopsWhilePaused) {
    Session session;
    auto phone = registeredPhone(&session);
    ASSERT_TRUE(phone->waitStatuses(4, 5000));
    // The mean of three intervals: arrivals at 0, 1010, 1990 and 3000 ms give 3000 / 3 = 1000. The
    // wide bounds leave room for a busy machine.
    const qint64 gap = (phone->arrivals[3] - phone->arrivals[0]) / 3;  // only statuses so far
    EXPECT_GE(gap, 800);
    EXPECT_LE(gap, 1300);

    const QJsonObject status = phone->statuses().last();
    EXPECT_EQ(status["status"].toInt(), 200);
    EXPECT_TRUE(status["timestamp"].isDouble());
    const QJsonObject payload = status["payload"].toObject();
    EXPECT_EQ(payload["gui"], true);
    EXPECT_EQ(payload["camera"].toInt(), 1);
    EXPECT_EQ(payload["scene"], "menu");
    EXPECT_EQ(payload["screen_version"], "1.0.0");
    EXPECT_EQ(payload["short_id"].toInt(), session.shortId);
    // A missing short_id reads as 0 through toInt, so the comparison above would also pass with
    // both sides absent; this rules that out.
    EXPECT_NE(session.shortId, 0);
    EXPECT_EQ(payload["screen_name"], "Windows");
    EXPECT_EQ(payload["screen_id"], "SIM-SCREEN-1");
    EXPECT_EQ(payload["screen_memory"].toDouble(), 8192);
    EXPECT_EQ(payload["quality_level"].toInt(), 2);
    EXPECT_EQ(payload["riding"], false);
    EXPECT_EQ(payload["ride_id"], "");
    EXPECT_EQ(payload["workout_id"], "");
    EXPECT_EQ(payload["target_power"].toInt(), -1);
    // The display values are text, not numbers, and the key is printed when one of them fails.
    for (const char* key : {"disp_power", "disp_cadence", "disp_hr"})
        EXPECT_TRUE(payload[key].isString()) << key;

    GatewaySim& gateway = sim.gatewaySim();
    gateway.setScreenName("Mac OSX");
    gateway.setScreenId("OTHER-2");
    gateway.setScreenMemory(2048);
    phone->send("set_quality", {{"message", "0"}, {"type", 0}});
    // The statuses received so far were made with the old values, so the checks look at one that
    // arrives after the changes.
    const qsizetype seen = phone->statuses().size();
    ASSERT_TRUE(phone->waitStatuses(seen + 1));
    EXPECT_EQ(phone->lastStatus()["screen_name"], "Mac OSX");
    EXPECT_EQ(phone->lastStatus()["screen_id"], "OTHER-2");
    EXPECT_EQ(phone->lastStatus()["screen_memory"].toDouble(), 2048);
    EXPECT_EQ(phone->lastStatus()["quality_level"].toInt(), 0);

    gateway.setStatusPaused(true);
    // Lets a status that is already on its way arrive, so that it counts as sent before the pause.
    // The 2300 ms that follow would hold two more at one a second.
    pumpFor(100);
    const qsizetype paused = phone->statuses().size();
    pumpFor(2300);
    EXPECT_EQ(phone->statuses().size(), paused);
    gateway.setStatusPaused(false);
    // The limit of 1500 ms is one interval and a half, so reporting must resume at its normal
    // pace.
    EXPECT_TRUE(phone->waitStatuses(paused + 1, 1500));

    // Once unregistered the phone hears nothing more.
    phone->send("gateway_unregister");
    ASSERT_TRUE(pumpUntil([&] { return gateway.phones().isEmpty(); }));
    // The same order as for the pause: drain what is under way, take the count, then pump for
    // longer than one interval.
    pumpFor(100);
    const qsizetype gone = phone->statuses().size();
    pumpFor(1500);
    EXPECT_EQ(phone->statuses().size(), gone);
}

TEST_F(GatewaySimTest, ConnectAndLogsAreAcknowledgedAndConnectsCanBeRefused) {
    auto phone = registeredPhone();
    GatewaySim& gateway = sim.gatewaySim();
    // Reads an ack by its order of arrival; the index must exist, so each use follows a wait for
    // the count.
    auto ackAt = [&](qsizetype index) { return phone->acks()[index]["payload"].toObject(); };

    phone->send("control_connect", {{"message", "device-1"}, {"type", 0}});
    ASSERT_TRUE(pumpUntil([&] { return phone->acks().size() == 1; }));
    EXPECT_EQ(phone->acks()[0]["status"].toInt(), 200);
    EXPECT_EQ(ackAt(0),
              (QJsonObject{{"command", "control_connect"}, {"success", true}, {"message", ""}}));
    EXPECT_EQ(gateway.controlledBy(), "device-1");

    // Set without a count, the refusal covers one connect only: device-2 is refused and device-3,
    // sent right after it, is accepted. The refused device does not become the controlling one.
    gateway.setConnectReply(GatewaySim::ConnectReply::Refuse);
    phone->send("control_connect", {{"message", "device-2"}});
    phone->send("control_connect", {{"message", "device-3"}});
    ASSERT_TRUE(pumpUntil([&] { return phone->acks().size() == 3; }));
    EXPECT_EQ(
        ackAt(1),
        (QJsonObject{{"command", "control_connect"}, {"success", false}, {"message", "refused"}}));
    EXPECT_EQ(ackAt(2)["success"], true);
    EXPECT_EQ(gateway.controlledBy(), "device-3");

    gateway.setConnectReply(GatewaySim::ConnectReply::Silent, -1);
    phone->send("control_connect", {{"message", "device-4"}});
    // The connect of device-4 goes unanswered, so the fourth ack belongs to this command. Had the
    // connect been acknowledged, it would have taken index 3 and the check of the command name
    // would fail.
    phone->send("send_logs", {{"message", "feedback text"}});
    ASSERT_TRUE(pumpUntil([&] { return phone->acks().size() == 4; }));
    EXPECT_EQ(ackAt(3)["command"], "send_logs");
    EXPECT_EQ(ackAt(3)["success"], true);
    // Withheld: the upload is recorded and never acknowledged.
    gateway.setSendLogsWithheld(true);
    phone->send("send_logs", {{"message", "second text"}});
    // No ack will come, so the wait looks at the gateway's record instead of the phone's.
    ASSERT_TRUE(pumpUntil([&] { return gateway.commands("send_logs").size() == 2; }));
    EXPECT_EQ(gateway.commands("send_logs").last().payload["message"], "second text");

    phone->send("control_ping", {{"message", "device-1"}});
    phone->send("control_disconnect", {{"message", "device-1"}});
    // The ping went first on the same socket, so once the disconnect is recorded the ping is too,
    // and lastCommand can be read without a test of its own.
    ASSERT_TRUE(pumpUntil([&] { return gateway.lastCommand("control_disconnect").has_value(); }));
    EXPECT_EQ(gateway.lastCommand("control_ping")->payload["message"], "device-1");
    EXPECT_EQ(phone->acks().size(), 4);  // pings and disconnects get no answer
}

TEST_F(GatewaySimTest, StartRideEntersTheRoadWithANewRideIdAndEndRideGoesBackToMenu) {
    auto phone = registeredPhone();
    GatewaySim& gateway = sim.gatewaySim();
    // Looks only at the newest status, so a state that lasts for less than one report can be
    // missed. The empty check comes first because lastStatus needs a status.
    auto waitFor = [&](const std::function<bool(const QJsonObject&)>& done, int timeoutMs) {
        return pumpUntil([&] { return !phone->statuses().isEmpty() && done(phone->lastStatus()); },
                         timeoutMs);
    };

    // The workout goes ahead of the ride, and start_ride leaves its workoutId empty. The status
    // still names it, with the number 42 turned into the text "42".
    phone->send("start_ride_workout", {{"workoutInfo", QJsonObject{{"id", 42}, {"name", "W"}}},
                                       {"powerGraphPoints", QJsonArray{}}});
    phone->send("start_ride", {{"roadUUID", "road-a"},
                               {"section", 0},
                               {"reversed", false},
                               {"rideWithUuid", ""},
                               {"spectate", false},
                               {"workoutId", ""}});
    // The stopwatch starts once the gateway has the command, not when the phone sent it, so the
    // time on the wire does not count towards the delay checked below.
    ASSERT_TRUE(pumpUntil([&] { return gateway.lastCommand("start_ride").has_value(); }));
    QElapsedTimer started;
    started.start();
    // Asks for a status at once; waiting for the timer would use up a good part of the delay in
    // which the scene must still be the menu.
    gateway.sendStatusNow();
    ASSERT_TRUE(waitFor([](const QJsonObject&) { return true; }, 1000));
    EXPECT_EQ(phone->lastStatus()["scene"], "menu");  // not at once

    ASSERT_TRUE(waitFor([](const QJsonObject& s) { return s["riding"].toBool(); }, 4000));
    EXPECT_GE(started.elapsed(), 1400);
    EXPECT_EQ(phone->lastStatus()["scene"], "road-a");
    EXPECT_EQ(phone->lastStatus()["ride_id"], "ride-1");
    EXPECT_EQ(phone->lastStatus()["workout_id"], "42");

    phone->send("end_ride", {{"roadUUID", "road-a"}, {"section", 0}, {"reversed", false}});
    ASSERT_TRUE(waitFor([](const QJsonObject& s) { return s["scene"] == "menu"; }, 3000));
    EXPECT_EQ(phone->lastStatus()["riding"], false);

    // A Screen App held on its menu ignores start_ride; a test can still make it ride.
    gateway.setRideStartDelayMs(-1);
    phone->send("start_ride", {{"roadUUID", "road-b"}, {"workoutId", ""}});
    // Nothing is expected to happen, so the whole time has to pass before the scene is checked.
    pumpFor(2500);
    EXPECT_EQ(phone->lastStatus()["scene"], "menu");
    gateway.startRiding("road-b");
    ASSERT_TRUE(waitFor([](const QJsonObject& s) { return s["riding"].toBool(); }, 1500));
    // The second id, not the third: the start_ride that was ignored used none up. The workout of
    // the first ride does not carry over either.
    EXPECT_EQ(phone->lastStatus()["ride_id"], "ride-2");
    EXPECT_EQ(phone->lastStatus()["workout_id"], "");
    gateway.stopRiding();
    ASSERT_TRUE(waitFor([](const QJsonObject& s) { return s["scene"] == "menu"; }, 1500));
}

// The ride starts at the section start_ride names; a section that is no section number starts
// it at the road's start.
TEST_F(GatewaySimTest, StartRideKeepsWhereOnTheRoadTheRideStarts) {
    auto phone = registeredPhone();
    GatewaySim& gateway = sim.gatewaySim();
    // No delay, so the cases follow each other without waiting for the road to load.
    gateway.setRideStartDelayMs(0);
    struct Case {
        const char* what;
        QJsonValue section;
        int startSection;
    };
    // Only a whole number that is not negative counts: 175 is kept, -3 and 2.5 become 0 without
    // rounding, and the text "175" becomes 0 without being parsed.
    const Case cases[] = {
        {"a section", 175, 175},    {"the start", 0, 0},
        {"below the start", -3, 0}, {"between sections", 2.5, 0},
        {"text", "175", 0},         {"none", QJsonValue(QJsonValue::Undefined), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first rides from section 9 and stops. That ends the ride of the case before,
        // so the wait for riding below means this start_ride, and it shows that no old section is
        // left over to pass for the result.
        gateway.startRiding("road-z", {}, 9);
        gateway.stopRiding();
        EXPECT_EQ(gateway.screen().startSection, 0);
        QJsonObject payload{{"roadUUID", "road-a"}, {"reversed", false}, {"workoutId", ""}};
        // The last case sends a payload without the key, not one with a null.
        if (!c.section.isUndefined()) payload["section"] = c.section;
        phone->send("start_ride", payload);
        ASSERT_TRUE(pumpUntil([&] { return gateway.screen().riding; }));
        EXPECT_EQ(gateway.screen().startSection, c.startSection);
    }
}

TEST_F(GatewaySimTest, HooksSendRequestFramesToThePhone) {
    auto phone = registeredPhone();
    GatewaySim& gateway = sim.gatewaySim();
    // Keeps the regular statuses out, so the frames received are those of the hooks.
    gateway.setStatusPaused(true);
    const QJsonArray points{QJsonObject{{"x", 1.5}, {"y", 200}}};
    const QJsonObject workout{{"id", 7}, {"name", "Ramp"}};
    struct Case {
        std::function<int()> hook;
        const char* type;
        const char* request;
        QJsonObject payload;
    };
    // Each case gives the hook, the type and name of the frame it must produce, and the exact
    // payload. The sensor is the one sent as a response instead of a request.
    const QList<Case> cases{
        {[&] { return gateway.sendCameraChange(3); },
         "request",
         "camera_change",
         {{"camera_type", 3}}},
        {[&] { return gateway.sendWorkoutUpdate(workout); },
         "request",
         "workout_update",
         {{"workoutInfo", workout}}},
        {[&] { return gateway.sendWorkoutPowerUpdate(points); },
         "request",
         "workout_power_update",
         {{"graphPoints", points}}},
        {[&] { return gateway.sendNewFtp(265); }, "request", "new_ftp", {{"ftp", 265}}},
        {[&] { return gateway.sendNavInfo(); }, "request", "nav_info", {}},
        {[&] { return gateway.sendBackToMenu(); }, "request", "back_to_menu", {}},
        {[&] { return gateway.sendPing(); }, "request", "ping", {}},
        {[&] { return gateway.sendScreenSensor("HRM 1", "hr", 5, true); },
         "response",
         "add_screen_sensor",
         {{"name", "HRM 1"}, {"type", "hr"}, {"id", 5}, {"connected", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Emptied for each case, so first() below is the frame of this hook and not one from an
        // earlier case.
        phone->received.clear();
        // A hook returns how many phones it sent to: 1 here, and 0 at the end of the test once the
        // phones are closed.
        EXPECT_EQ(c.hook(), 1);
        ASSERT_TRUE(pumpUntil([&] { return !phone->named(c.type, c.request).isEmpty(); }));
        const QJsonObject frame = phone->named(c.type, c.request).first();
        EXPECT_EQ(frame["payload"].toObject(), c.payload);
        EXPECT_TRUE(frame["timestamp"].isDouble());
    }

    EXPECT_EQ(gateway.closePhones(), 1);
    EXPECT_TRUE(
        pumpUntil([&] { return phone->socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(gateway.phones().isEmpty());
    EXPECT_EQ(gateway.sendPing(), 0);
}

TEST_F(GatewaySimTest, BadFramesAreDroppedAndTheLinkGoesOn) {
    auto phone = registeredPhone();
    GatewaySim& gateway = sim.gatewaySim();
    const qsizetype before = gateway.commands().size();
    // A valid command except for the missing "|||" that must end a message. Several of the cases
    // below are built from it, so that each fails for one reason.
    const QByteArray connect = R"({"type":"request","request":"control_connect","payload":{}})";
    // Most entries break the framing or the JSON. Two are well formed but name an unknown command
    // or come as a response. The raw bytes are given with their length, 6, because the text would
    // otherwise end at the zero byte, and the padded one carries 2 << 20 = 2097152 bytes of
    // filler.
    const QList<QByteArray> bad{
        "not json|||",
        connect,                            // no separator
        connect + "|||trailing",            // text after the separator
        connect + " extra|||",              // text after the object
        connect + "|||" + connect + "|||",  // two frames in one message
        "[1,2]|||",                         // not an object
        "|||",                              // empty
        R"({"type":"request","request":"no_such_command","payload":{}}|||)",
        R"({"type":"response","request":"control_connect","payload":{}}|||)",
        QByteArray("\xff\xfe\x00|||", 6),
        "{\"type\":\"request\",\"request\":\"control_connect\",\"pad\":\"" +
            QByteArray(2 << 20, 'x') + "\"}|||",  // too large
    };
    for (const QByteArray& bytes : bad) phone->sendBytes(bytes);
    // Sent last on the same socket, so its ack shows that the gateway is done with the bad frames
    // before it. It must be the one command added to the record.
    phone->send("control_connect", {{"message", "device-9"}});
    ASSERT_TRUE(pumpUntil([&] { return phone->acks().size() == 1; }));
    EXPECT_EQ(gateway.commands().size(), before + 1);
    EXPECT_EQ(gateway.controlledBy(), "device-9");
    EXPECT_EQ(phone->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(gateway.phones().size(), 1);
}

TEST_F(GatewaySimTest, RecordsKeepTheNewestCommandsAndLogEntries) {
    auto phone = registeredPhone();
    GatewaySim& gateway = sim.gatewaySim();
    // With the registration that makes the limit plus 11 commands, so 11 must go: the registration
    // and the pings 0 to 9. The oldest one left is the ping with n = 10.
    const int total = static_cast<int>(GatewaySim::kMaxCommands) + 10;
    // A batch at a time: the endpoint drops the oldest of a backlog beyond its bound.
    for (int sent = 0; sent < total;) {
        const int batch = std::min(total - sent, 500);
        for (int i = 0; i < batch; ++i) phone->send("ping", {{"n", sent + i}});
        sent += batch;
        // The count was raised before this wait, so the last ping of the batch has n = sent - 1:
        // 499 after the first 500. The next batch starts only when the gateway has handled this
        // one.
        ASSERT_TRUE(pumpUntil([&] {
            const auto last = gateway.lastCommand("ping");
            return last && last->payload["n"].toInt() == sent - 1;
        })) << sent;
    }
    // The registration and the first ten pings went.
    const auto commands = gateway.commands();
    ASSERT_EQ(commands.size(), GatewaySim::kMaxCommands);
    EXPECT_EQ(commands.front().name, "ping");
    EXPECT_EQ(commands.front().payload["n"].toInt(), 10);
    EXPECT_FALSE(gateway.lastCommand("gateway_register"));
    EXPECT_EQ(sim.log().size(), TrafficLog::kMaxEntries);
    // The traffic log drops its oldest entries as well, so its last frame must be the last ping
    // sent.
    EXPECT_TRUE(sim.log().frames("gateway").back().body.contains(QByteArray("\"n\":") +
                                                                 QByteArray::number(total - 1)));
}

TEST_F(GatewaySimTest, AFloodingPhoneHoldsBoundedMemoryAndTheOtherPhoneIsStillAnswered) {
    Session calm;
    auto phone = registeredPhone(&calm);
    GatewaySim& gateway = sim.gatewaySim();
    const Session session = login();
    // It writes from a thread of its own. A blocking write on the test's thread would stop the
    // event loop that has to read the other end.
    test::Flooder flooder(sim.gatewayPort());
    ASSERT_TRUE(pumpUntil([&] { return flooder.upgraded() || flooder.failed(); }));
    ASSERT_TRUE(flooder.upgraded());
    // The calm phone connected first, so with two clients present the last in the list is the
    // flooder. Its id is needed later to tell its commands and backlog from the other's.
    ASSERT_TRUE(pumpUntil([&] { return sim.gateway().clients().size() == 2; }));
    const int flooding = sim.gateway().clients().back();

    const auto request = [](const QString& name, const QJsonObject& payload) {
        return test::Flooder::frame(
            QJsonDocument(QJsonObject{{"type", "request"}, {"request", name}, {"payload", payload}})
                .toJson(QJsonDocument::Compact) +
            "|||");
    };
    flooder.send(request("gateway_register", {{"uuid", session.uuid}, {"token", session.token}}));
    ASSERT_TRUE(pumpUntil([&] { return gateway.phones().size() == 2; }));
    const int total = 200000;
    // The frames are built and joined beforehand and handed over as one burst, so the flood is not
    // slowed by making JSON.
    QByteArray burst;
    for (int i = 0; i < total; ++i) burst += request("ping", {{"n", i}});
    flooder.send(burst);

    // The calm phone asks for an acknowledgement again and again while the flood lasts.
    QElapsedTimer probe;
    qint64 slowest = 0;
    int answered = 0;
    // Sends one question and restarts the stopwatch. The next is asked only after the answer, so
    // the time measured belongs to a single question.
    const auto ask = [&] {
        phone->send("send_logs");
        probe.start();
    };
    ask();
    // The condition also does work on each pass: when a new ack is in, it records the time taken
    // and asks again. The slowest answer is kept, as a mean would hide a single long stall.
    const bool drained = pumpUntil(
        [&] {
            if (phone->acks().size() > answered) {
                answered = static_cast<int>(phone->acks().size());
                slowest = std::max(slowest, probe.elapsed());
                ask();
            }
            const auto last = gateway.lastCommand("ping");
            // An idle flooder has only written its bytes to the socket, so the gateway must also
            // have handled the last ping, n = 199999, from that client. Older pings may be dropped
            // from the backlog on the way, which is why they are not counted.
            return flooder.idle() && last && last->client == flooding &&
                   last->payload["n"].toInt() == total - 1;
        },
        60000);
    ASSERT_TRUE(drained);
    EXPECT_GE(answered, 1);
    EXPECT_LT(slowest, 500) << "the calm phone waited behind the flood";

    // The peaks are compared, not the present size, because the backlog may have emptied again by
    // now.
    const auto backlog = sim.gateway().backlog(flooding);
    ASSERT_TRUE(backlog);
    EXPECT_LE(backlog->peakFrames, WsEndpoint::kMaxQueuedFrames);
    EXPECT_LE(backlog->peakBytes, WsEndpoint::kMaxQueuedBytes);
    EXPECT_LE(gateway.commands().size(), GatewaySim::kMaxCommands);
    EXPECT_LE(sim.log().size(), TrafficLog::kMaxEntries);
    // Both phones are still served.
    EXPECT_EQ(gateway.phones().size(), 2);
    // A question from the loop above may still be open, so this looks for more acks than now and
    // not for an exact number.
    const qsizetype acks = phone->acks().size();
    phone->send("send_logs");
    EXPECT_TRUE(pumpUntil([&] { return phone->acks().size() > acks; }, 1000));
}

}  // namespace
}  // namespace nolvi::sim

namespace nolvi::sim {
namespace {

// Pairing by PIN: the unpaired Screen App reports to nobody; the PIN it shows binds it to the
// account that sends it, whose phones alone get its status; a disconnect from one of them
// unbinds it and shows a new PIN.
class GatewayPairingTest : public GatewaySimTest {
protected:
    void SetUp() override {
        // The base set-up starts the simulator in the paired state; the next line takes that back,
        // so the order matters.
        GatewaySimTest::SetUp();
        gateway.setPairedStart(false);
        sim.web().addAccount("other@nolvi.test", "other-secret");
    }
    Session loginAs(const QString& email, const QString& password) {
        return test::login(sim.baseUrl(), email, password);
    }
    std::unique_ptr<Phone> phoneOf(const Session& session) {
        // Counts the phones before registering and waits for one more, so several can be made in
        // one test, which registeredPhone does not allow.
        auto phone = std::make_unique<Phone>(sim.gateway().url());
        EXPECT_TRUE(phone->waitConnected());
        const auto before = gateway.phones().size();
        phone->registerWith(session);
        EXPECT_TRUE(pumpUntil([&] { return gateway.phones().size() == before + 1; }));
        return phone;
    }
    QJsonObject registerPin(const Session& s, const QString& pin) {
        const auto reply = fetch(sim.baseUrl() + "auth/register_pin?pin=" + pin, nullptr,
                                 {{"uuid", s.uuid.toUtf8()}, {"token", s.token.toUtf8()}});
        // The HTTP status is 200 even when the PIN is refused; the caller reads the outcome from
        // the envelope's status field.
        EXPECT_EQ(reply.httpStatus, 200);
        return QJsonDocument::fromJson(reply.body).object();
    }
    // The disconnect of `from` unpairs the Screen App: a new PIN shown, and no more statuses for
    // `watcher`.
    void DisconnectUnpairs(Phone& from, Phone& watcher) {
        from.send("control_disconnect", {{"message", "SIM-SCREEN-1"}});
        ASSERT_TRUE(pumpUntil([&] { return !gateway.paired(); }));
        EXPECT_TRUE(QRegularExpression("^\\d{4}$").match(gateway.pin()).hasMatch());
        // A status sent before the disconnect may still be on its way, so it is let in before
        // counting. The 1300 ms after that are longer than the usual interval of one second.
        pumpFor(200);
        const auto seen = watcher.statuses().size();
        pumpFor(1300);
        EXPECT_EQ(watcher.statuses().size(), seen);
    }
    // A PIN that surely differs and still has four digits: the first digit goes up by one and 9
    // wraps to 0, so 1234 gives 2234 and 9876 gives 0876.
    static QString Other(const QString& pin) {
        QString wrong = pin;
        wrong[0] = QChar('0' + (pin[0].digitValue() + 1) % 10);
        return wrong;
    }

    // Bound while the fixture is constructed, before SetUp starts the simulator. This works
    // because the base class, which holds the simulator, is constructed first.
    GatewaySim& gateway = sim.gatewaySim();
};

TEST_F(GatewayPairingTest, TheShownPinBindsTheScreenAppToOneAccountUntilItsDisconnect) {
    const QString pin = gateway.pin();
    ASSERT_TRUE(QRegularExpression("^\\d{4}$").match(pin).hasMatch()) << pin.toStdString();
    for (const char* code : {"6917", "6394", "8027", "9461"}) {
        EXPECT_NE(pin, code);
    }
    const Session rider = login();
    const Session other = loginAs("other@nolvi.test", "other-secret");
    auto riderPhone = phoneOf(rider);
    auto otherPhone = phoneOf(other);
    pumpFor(1300);
    EXPECT_TRUE(riderPhone->statuses().isEmpty());
    // Two phones are registered, yet a status asked for by hand reaches none of them: being
    // registered is not enough while nothing is paired.
    EXPECT_EQ(gateway.sendStatusNow(), 0);

    // Without a session, and with a PIN it does not show: refused, nothing bound.
    const auto anonymous =
        QJsonDocument::fromJson(fetch(sim.baseUrl() + "auth/register_pin?pin=" + pin).body)
            .object();
    EXPECT_EQ(anonymous["status"].toInt(), 401);
    const QJsonObject wrong = registerPin(rider, Other(pin));
    EXPECT_EQ(wrong["status"].toInt(), 400);
    EXPECT_FALSE(wrong["error_messages"].toObject()["pin"].toArray().isEmpty());
    EXPECT_FALSE(gateway.paired());
    // A wrong try does not change the PIN, so the same one can be used further down.
    EXPECT_EQ(gateway.pin(), pin);

    // The shown PIN: bound to the rider, whose phone has its status at once (not only with
    // the next report of the timer, slowed down here).
    gateway.setStatusIntervalMs(5000);
    QElapsedTimer took;
    took.start();
    const QJsonObject paired = registerPin(rider, pin);
    EXPECT_EQ(paired["status"].toInt(), 200);
    EXPECT_TRUE(paired["data"].isString());
    ASSERT_TRUE(riderPhone->waitStatuses(1, 1000));
    EXPECT_LT(took.elapsed(), 1000);
    // Back to one second, or the 1300 ms waits that follow would be too short to show that a phone
    // gets no status.
    gateway.setStatusIntervalMs(1000);
    EXPECT_EQ(gateway.boundUuid(), rider.uuid);
    EXPECT_TRUE(gateway.pin().isEmpty());
    // The PIN was right a moment ago, so this shows that it works for one pairing only and cannot
    // move the Screen App to another account.
    EXPECT_EQ(registerPin(other, pin)["status"].toInt(), 400);  // taken
    pumpFor(1300);
    EXPECT_TRUE(otherPhone->statuses().isEmpty());

    // Another account's disconnect changes nothing; the console lines are kept.
    otherPhone->send("control_disconnect", {{"message", "SIM-SCREEN-1"}});
    riderPhone->send("exe_console", {{"message", "dev showgear 2 3"}});
    ASSERT_TRUE(pumpUntil([&] { return !gateway.consoleLines().isEmpty(); }));
    EXPECT_EQ(gateway.consoleLines(), QStringList{"dev showgear 2 3"});
    EXPECT_EQ(gateway.boundUuid(), rider.uuid);

    // The rider's: unbound, a new PIN shown, no more statuses.
    DisconnectUnpairs(*riderPhone, *riderPhone);
}

// The fixture of the tests that do not pair: every account's phones get the status, no PIN is
// shown, and a disconnect unpairs it as it would a bound one.
TEST_F(GatewayPairingTest, ThePairedStartReportsToEveryAccountUntilADisconnect) {
    gateway.setPairedStart(true);
    EXPECT_TRUE(gateway.paired());
    EXPECT_TRUE(gateway.pin().isEmpty());
    auto riderPhone = phoneOf(login());
    auto otherPhone = phoneOf(loginAs("other@nolvi.test", "other-secret"));
    EXPECT_TRUE(riderPhone->waitStatuses(1, 2000));
    EXPECT_TRUE(otherPhone->waitStatuses(1, 2000));
    // The disconnect comes from one account and the watch is on the other's phone, so the reports
    // must stop for both and not just for the sender.
    DisconnectUnpairs(*otherPhone, *riderPhone);
}

TEST_F(GatewayPairingTest, TheFirstStatusAfterAPairingCanComeLateOrNever) {
    const Session rider = login();
    auto phone = phoneOf(rider);
    // With -1 the pairing succeeds but no status follows, not even from the regular timer, as the
    // 1500 ms wait covers more than one of its intervals.
    gateway.setPairStatusDelayMs(-1);
    gateway.setPin("1357");
    ASSERT_EQ(registerPin(rider, "1357")["status"].toInt(), 200);
    pumpFor(1500);
    EXPECT_TRUE(phone->statuses().isEmpty());

    phone->send("control_disconnect", {{"message", "SIM-SCREEN-1"}});
    ASSERT_TRUE(pumpUntil([&] { return !gateway.paired(); }));
    gateway.setPairStatusDelayMs(1200);
    // Set after the unpairing has been seen, because a disconnect makes the Screen App show a new
    // PIN that would replace one set earlier.
    gateway.setPin("2468");
    QElapsedTimer took;
    took.start();
    ASSERT_EQ(registerPin(rider, "2468")["status"].toInt(), 200);
    ASSERT_TRUE(phone->waitStatuses(1, 3000));
    // The delay is 1200 ms; the check allows 100 ms less for the coarseness of the timers.
    EXPECT_GE(took.elapsed(), 1100);

    // A late first status belongs to its own pairing: one that ended before it was due
    // releases nothing of the next.
    phone->send("control_disconnect", {{"message", "SIM-SCREEN-1"}});
    ASSERT_TRUE(pumpUntil([&] { return !gateway.paired(); }));
    // The first pairing would release its status after 500 ms but is ended at once, and the next
    // is set never to release one. If the old timer acted on the new pairing, a status would
    // arrive within the 1200 ms pumped at the end.
    gateway.setPairStatusDelayMs(500);
    gateway.setPin("1122");
    ASSERT_EQ(registerPin(rider, "1122")["status"].toInt(), 200);
    phone->send("control_disconnect", {{"message", "SIM-SCREEN-1"}});
    ASSERT_TRUE(pumpUntil([&] { return !gateway.paired(); }));
    gateway.setPairStatusDelayMs(-1);
    gateway.setPin("3344");
    ASSERT_EQ(registerPin(rider, "3344")["status"].toInt(), 200);
    const auto seen = phone->statuses().size();
    pumpFor(1200);
    EXPECT_EQ(phone->statuses().size(), seen);
}

}  // namespace
}  // namespace nolvi::sim
