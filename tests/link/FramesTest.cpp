/*
 * Pins down, as exact text, the frames this app writes and the packets it reads. The request
 * builders take their credentials, device id and time from app-wide singletons, so their tests run
 * inside a harness-backed fixture, and a test that wants a user puts one into LoginManager before
 * it calls a builder. What a builder returns is cut at its "|||" separator, parsed, and compared
 * with an expected envelope as dumped text. The command names, the packet reader and the redaction
 * work on plain input, so those tests use no harness.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/NolviUtils.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "link/CommandRequest.h"
#include "link/CoreCommunicator.h"
#include "platform/Record.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

using CR = CommandRequest;
using CoreCommunicator::ReadCorePacket;
using CoreCommunicator::ReadOutcome;

// Differs from the "U-pass" and "T-pass" arguments used below, so a builder that mixes up the
// session's credentials with its own parameters gives the wrong text.
constexpr const char* kUserUuid = "u-4711";
constexpr const char* kUserToken = "tok-5c0ffee";

class FramesTest : public ::testing::Test {
protected:
    // No account start means loggedInUserInfo is empty until a test fills it; the test without a
    // user depends on that.
    FramesTest() : h({}, testing::WithoutAccountStart()) {}

    // Stands in for a login without sending any request. Call it before the builder under test,
    // since a frame takes its credentials when it is built.
    void LogInDirectly() {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->uuid = kUserUuid;
        user->token = kUserToken;
        LoginManager::instance->loggedInUserInfo = user;
        LoginManager::instance->isLoggedIn = true;
    }
    // The id that the builders put into controlID. It is read from the harness platform, so a
    // changed test device needs no change here.
    std::string Device() { return h.platform().device().uniqueId; }

    // The frame's JSON (the separator checked and cut off).
    static Json Frame(const std::string& bytes) {
        // A function that returns a value cannot use ASSERT_*, so a failure here does not stop it.
        // With fewer than three bytes, size() - 3 wraps round and substr throws std::out_of_range,
        // so an empty builder result must not be passed in.
        EXPECT_GE(bytes.size(), 3u);
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "|||") << bytes;
        return Json::parse(bytes.substr(0, bytes.size() - 3));
    }

    // gtest constructs a new fixture for each TEST_F, so every test gets its own harness.
    testing::AppHarness h;
};

// Runs a table of builder calls. The expected payload is put together from a row's own members
// followed by the four base members, then wrapped in the envelope and compared as one string.
TEST_F(FramesTest, BuildersWriteTheirNamePayloadAndCredentials) {
    LogInDirectly();
    const std::string dev = Device();
    // A default-constructed Json is the JSON value null. The frames must show such members as
    // null, not leave them out.
    const Json null;
    // The four base members, in order, after the payload's own ones.
    struct Base {
        // Held as Json and not as strings, so that a row can tell null from an empty text.
        Json uuid, token, clientUUID, controlID;
    };
    // The usual credential sets: user alone, user with device, and nothing. Rows whose builder
    // takes ids as arguments spell out their own set; mind the order there, as
    // TurnAround("T-pass", "U-pass") takes the token first while Base starts with the uuid.
    const Base user{kUserUuid, kUserToken, null, null};
    const Base userDevice{kUserUuid, kUserToken, null, dev};
    const Base none{null, null, null, null};

    // Two fields are set and the rest keep their defaults, so the row also pins those defaults and
    // their number type: climbed prints as 0, max_power as 0.0.
    APIDef::SummaryRideInfo summary;
    summary.distance = 12000;
    summary.avg_power = 180.5f;
    const Json workout = Json::parse(R"({"id":7,"name":"Over-unders"})");
    // Values such as 1.5 and 180.5 are exact in binary, so going from float to JSON text cannot
    // change their digits.
    const std::vector<CR::GraphPoint> points = {{0, 100}, {1.5f, 200}};
    const char* points_json = R"([{"x":0.0,"y":100.0},{"x":1.5,"y":200.0}])";
    // RequestClientStatus sends a full status object with nothing filled in. Note that
    // target_power starts at -1, not 0, and that 0.0 against 0 matters because the comparison is
    // textual.
    const char* status_defaults =
        R"({"gui":false,"camera":0,"scene":"","screen_version":"","short_id":0,)"
        R"("screen_name":"","screen_id":"","screen_memory":0.0,"quality_level":0,)"
        R"("riding":false,"ride_id":"","workout_id":"","target_power":-1,"disp_power":"",)"
        R"("disp_cadence":"","disp_hr":""})";

    // One builder call with what its frame must hold. The builder text is just a label for failure
    // messages.
    struct Case {
        const char* builder;
        // Deferred so that the frame is built inside the loop, after the clock has moved. Calling
        // the builder while the table is filled would stamp the earlier time. The lambdas that
        // capture by reference use locals that outlive the loop.
        std::function<std::string()> build;
        const char* request;
        Json own;  // the payload's own members, in order
        Base base;
    };
    // Pastes the text into JSON without escaping, so it suits text free of quotes, backslashes and
    // line breaks. The SendLogs row has a line break and therefore builds its Json directly.
    const auto msg = [](const char* m) {
        return Json::parse(std::string(R"({"message":")") + m + R"(","type":0})");
    };
    // StopClient and SendSummaryDetails share the request name "stop_client" and differ in their
    // payload. In the change_graph_FTP row the frame must read 1.05, although 1.05f widened to
    // double would print as 1.0499999523162842. RequestChangeFTPVal(250) must print 250.0, as a
    // floating-point member does.
    const Case cases[] = {
        {"StopClient", [] { return CR::TCP::StopClient(false, true); }, "stop_client",
         Json::parse(R"({"saveStrava":false,"saveTrainingPeaks":true})"), user},
        {"TurnAround",
         [] { return CR::TCP::TurnAround("T-pass", "U-pass"); },
         "turn",
         Json::object(),
         {"U-pass", "T-pass", null, null}},
        {"Chat",
         [] { return CR::TCP::Chat("hello all", "U-sender"); },
         "message",
         msg("hello all"),
         {"U-sender", kUserToken, null, null}},
        {"UsersInfo",
         [] {
             // The ids look like numbers but must stay JSON strings in the frame.
             return CR::TCP::UsersInfo("T-pass", "U-pass", {"12", "34"});
         },
         "users_info",
         Json::parse(R"({"ids":["12","34"]})"),
         {"U-pass", "T-pass", null, null}},
        {"Ping", [] { return CR::TCP::Ping(); }, "ping", Json::object(), none},
        {"SpectateUser",
         [] { return CR::TCP::SpectateUser("T-pass", "U-pass", "C-pass"); },
         "spectate",
         Json::object(),
         {"U-pass", "T-pass", "C-pass", null}},
        {"GetSegmentsTimes", [] { return CR::TCP::GetSegmentsTimes(); }, "get_segments_times",
         Json::object(), user},
        {"GatewayRegister", [] { return CR::TCP::GatewayRegister(); }, "gateway_register",
         Json::parse(R"({"type":0})"), user},
        {"GatewayUnregister", [] { return CR::TCP::GatewayUnregister(); }, "gateway_unregister",
         Json::parse(R"({"type":0})"), userDevice},
        {"CameraChange", [] { return CR::TCP::CameraChange(3); }, "camera_change",
         Json::parse(R"({"camera_type":3})"), userDevice},
        {"SkipCurrentInterval", [] { return CR::TCP::SkipCurrentInterval(); },
         "skip_current_interval", Json::object(), userDevice},
        {"ChangeIntervalsTargets up", [] { return CR::TCP::ChangeIntervalsTargets(true); },
         "change_intervals_target", Json::parse(R"({"isEnabled":true})"), userDevice},
        {"ChangeIntervalsTargets down", [] { return CR::TCP::ChangeIntervalsTargets(false); },
         "change_intervals_target", Json::parse(R"({"isEnabled":false})"), userDevice},
        {"GuiElementVisibility", [] { return CR::TCP::GuiElementVisibility(4, true); },
         "toggle_gui_element", Json::parse(R"({"gui_element":4,"visible":true})"), userDevice},
        {"GuiVisibility", [] { return CR::TCP::GuiVisibility(false); }, "toggle_gui",
         Json::parse(R"({"visible":false})"), userDevice},
        {"RequestChangeGraphFTPVal", [] { return CR::TCP::RequestChangeGraphFTPVal(1.05f); },
         "change_graph_FTP", Json::parse(R"({"val":1.05})"), userDevice},
        {"RequestChangeFTPVal", [] { return CR::TCP::RequestChangeFTPVal(250); }, "change_FTP_val",
         Json::parse(R"({"val":250.0})"), userDevice},
        {"RequestChangeERGMode", [] { return CR::TCP::RequestChangeERGMode(true); },
         "change_ERG_mode", Json::parse(R"({"isEnabled":true})"), userDevice},
        {"SendSummaryDetails", [&] { return CR::TCP::SendSummaryDetails(summary); }, "stop_client",
         Json::parse(R"({"summary":{"distance":12000,"climbed":0,"ride_time":0,"max_power":0.0,)"
                     R"("avg_power":180.5,"max_speed":0.0,"avg_speed":0.0,"avg_cadence":0.0,)"
                     R"("max_cadence":0.0,"avg_heart_rate":0.0,"max_heart_rate":0.0,"ifs":0.0,)"
                     R"("tss":0.0}})"),
         userDevice},
        {"SendBackToMenu", [] { return CR::TCP::SendBackToMenu(); }, "back_to_menu",
         Json::parse(R"({"type":0})"), userDevice},
        {"RequestClientStatus", [] { return CR::TCP::RequestClientStatus(); },
         "desktop_client_status", Json::parse(status_defaults), userDevice},
        {"SendStartRideWorkout", [&] { return CR::TCP::SendStartRideWorkout(workout, points); },
         "start_ride_workout",
         Json{{"workoutInfo", workout}, {"powerGraphPoints", Json::parse(points_json)}},
         userDevice},
        {"SendEndRideWorkout", [&] { return CR::TCP::SendEndRideWorkout(workout, points); },
         "end_ride_workout",
         Json{{"workoutInfo", workout}, {"powerGraphPoints", Json::parse(points_json)}},
         userDevice},
        {"RequestStartRide",
         [] { return CR::TCP::RequestStartRide("road-1", 2, true, "u-77", false, "w-9"); },
         "start_ride",
         Json::parse(R"({"roadUUID":"road-1","section":2,"reversed":true,)"
                     R"("rideWithUuid":"u-77","spectate":false,"workoutId":"w-9"})"),
         userDevice},
        {"RequestEndRide", [] { return CR::TCP::RequestEndRide("road-1", 3, false, ""); },
         "end_ride",
         Json::parse(R"({"roadUUID":"road-1","section":3,"reversed":false,"rideWithUuid":""})"),
         userDevice},
        {"RequestAddRemoteSensor", [] { return CR::TCP::RequestAddRemoteSensor("power"); },
         "set_remote_sensor", msg("power"), userDevice},
        {"SendLogs", [] { return CR::TCP::SendLogs("line 1\nline 2"); }, "send_logs",
         Json{{"message", "line 1\nline 2"}, {"type", 0}}, userDevice},
        // Numbers travel as decimal text.
        {"SetQuality", [] { return CR::TCP::SetQuality(3); }, "set_quality", msg("3"), userDevice},
        {"SetFeedBackIntensity", [] { return CR::TCP::SetFeedBackIntensity(75); },
         "set_feedback_intensity", msg("75"), userDevice},
        {"SetNameTag", [] { return CR::TCP::SetNameTag(-1); }, "set_nametags", msg("-1"),
         userDevice},
        {"SetUnits", [] { return CR::TCP::SetUnits(0); }, "set_units", msg("0"), userDevice},
        // The device id rides in the message; controlID stays null.
        {"SendConnect", [&] { return CR::TCP::SendConnect(dev); }, "control_connect",
         msg(dev.c_str()), user},
        {"SendControlPing", [&] { return CR::TCP::SendControlPing(dev); }, "control_ping",
         msg(dev.c_str()), user},
        {"SendDisconnect", [] { return CR::TCP::SendDisconnect("other-id"); }, "control_disconnect",
         msg("other-id"), userDevice},
        {"SendNav", [] { return CR::TCP::SendNav("open_road", "r-5"); }, "nav_info",
         Json::parse(R"({"command":"open_road","param":"r-5"})"), userDevice},
        {"SendConsoleCom", [] { return CR::TCP::SendConsoleCom("fps 1"); }, "exe_console",
         Json::parse(R"({"command":"fps 1"})"), userDevice},
        {"RefreshGears", [] { return CR::TCP::RefreshGears(); }, "refresh_gears",
         Json::parse(R"({"message":null,"type":0})"), userDevice},
        {"RequestUseScreenPowerSensor", [] { return CR::TCP::RequestUseScreenPowerSensor("P1"); },
         "use_screen_power_sensor", msg("P1"), userDevice},
        {"RequestUseScreenCadenceSensor",
         [] { return CR::TCP::RequestUseScreenCadenceSensor("C1"); }, "use_screen_cadence_sensor",
         msg("C1"), userDevice},
        {"RequestUseScreenHRSensor", [] { return CR::TCP::RequestUseScreenHRSensor("H1"); },
         "use_screen_hr_sensor", msg("H1"), userDevice},
        {"RequestUseScreenTrainerSensor",
         [] { return CR::TCP::RequestUseScreenTrainerSensor("T1"); }, "use_screen_trainer_sensor",
         msg("T1"), userDevice},
        {"RequestLocalSensorScan", [] { return CR::TCP::RequestLocalSensorScan("hr"); },
         "scan_sensors", msg("hr"), userDevice},
    };

    h.Advance(2.5);  // a timestamp that is not the clock's start
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so several rows can fail in one run; the
        // trace tells them apart.
        SCOPED_TRACE(c.builder);
        const Json frame = Frame(c.build());
        // Assigning new keys to this copy appends them, which puts the base members last.
        // CameraChange(3) thus expects camera_type 3, uuid "u-4711", token "tok-5c0ffee",
        // clientUUID null and then the device id as controlID.
        Json expected = c.own;
        expected["uuid"] = c.base.uuid;
        expected["token"] = c.base.token;
        expected["clientUUID"] = c.base.clientUUID;
        expected["controlID"] = c.base.controlID;
        // GetTimestamp() is read here after the builder has already run, so the match relies on
        // the harness clock standing still between the two calls.
        const Json envelope = {{"type", "request"},
                               {"request", c.request},
                               {"timestamp", NolviUtils::GetTimestamp()},
                               {"payload", expected}};
        // Compared as text: member order is part of the frame.
        EXPECT_EQ(frame.dump(), envelope.dump());
    }
}

// The checks without a user have to come before LogInDirectly(). A missing user does not stop
// CameraChange, which still writes a frame with null credentials, but it makes RequestEndRide
// return an empty string.
TEST_F(FramesTest, BuildersWithoutAUserLeaveTheCredentialsNullAndEndRideSendsNothing) {
    const Json frame = Frame(CR::TCP::CameraChange(1));
    EXPECT_TRUE(frame["payload"]["uuid"].is_null());
    EXPECT_TRUE(frame["payload"]["token"].is_null());
    EXPECT_EQ(frame["payload"]["controlID"], Device());
    // Chat gets the sender's uuid as an argument but takes the token from the session, so the
    // token alone is null here.
    EXPECT_TRUE(Frame(CR::TCP::Chat("hi", "me"))["payload"]["token"].is_null());

    // Compared directly and not through Frame(), which needs at least the separator.
    EXPECT_EQ(CR::TCP::RequestEndRide("road-1", 0, false, ""), "");
    LogInDirectly();
    EXPECT_NE(CR::TCP::RequestEndRide("road-1", 0, false, ""), "");
}

// The frames are dropped; what counts is the log line left by the call. The texts are matched as
// written, so a changed log message needs the same change here.
TEST_F(FramesTest, BuildersLogTheirLines) {
    LogInDirectly();
    CR::TCP::RequestStartRide("road-1", 0, false, "", false, "w-42");
    EXPECT_TRUE(h.Logged("SENDING SPAWN COMMAND WITH WORKOUT ID: w-42"));
    CR::TCP::SetQuality(2);
    EXPECT_TRUE(h.Logged("set q requesrt"));
}

// The bytes FF and FE cannot occur in UTF-8, and a strict JSON writer would throw on them. Each
// one becomes its own U+FFFD (EF BF BD), so two bad bytes give two replacements while the text
// around them stays.
TEST_F(FramesTest, TextThatIsNoUtf8IsWrittenWithReplacementCharacters) {
    LogInDirectly();
    std::string frame;
    ASSERT_NO_THROW(frame = CR::TCP::RequestUseScreenHRSensor("Belt \xff\xfe 2"));
    EXPECT_EQ(Frame(frame)["payload"]["message"], "Belt \xEF\xBF\xBD\xEF\xBF\xBD 2");
}

// A user is logged in on purpose: the nulls show that Ping leaves out session and device id even
// when they exist, on a thread other than the one that set them.
TEST_F(FramesTest, PingOnAnotherThreadCarriesNoCredentials) {
    LogInDirectly();
    std::string frame;
    std::thread pool([&] { frame = CR::TCP::Ping(); });
    // Joining first makes sure that the other thread has finished writing frame before it is read.
    pool.join();
    const Json payload = Frame(frame)["payload"];
    EXPECT_EQ(payload.dump(), R"({"uuid":null,"token":null,"clientUUID":null,"controlID":null})");
}

// Neither type nor payload is set, so "request" and null are their defaults. The timestamp given
// by hand must come through unchanged, and both methods must return the same text, separator
// included.
TEST_F(FramesTest, ShowStringIsThePreparedText) {
    CR request;
    request.request = "ping";
    request.timestamp = 17;
    EXPECT_EQ(request.ShowString(),
              R"({"type":"request","request":"ping","timestamp":17,"payload":null}|||)");
    EXPECT_EQ(request.Prepare(), request.ShowString());
}

// Casting each index to Commands requires the values to run from 0 to kCommandCount - 1 without
// gaps.
TEST(CommandNamesTest, EveryNameParsesBackExactlyAndIgnoringCase) {
    for (int i = 0; i < CR::kCommandCount; ++i) {
        const auto command = static_cast<CR::Commands>(i);
        const std::string name(CR::Name(command));
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(CR::Parse(name), command);
        // Folds ASCII letters by hand, independent of the locale. Parse must refuse the result, so
        // each name needs at least one lower-case letter; and since ParseIgnoreCase must give back
        // this very command, no two names may differ in case alone.
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(CR::Parse(upper), std::nullopt);
        EXPECT_EQ(CR::ParseIgnoreCase(upper), command);
    }
    // A shifted table would still round-trip: pin a few numbers to their names.
    EXPECT_EQ(CR::Name(CR::Commands::server_down), "server_down");
    // A command inserted at 30 would leave this line true but break the two below, which helps to
    // find where the table moved.
    EXPECT_EQ(CR::Name(static_cast<CR::Commands>(27)), "change_ERG_mode");
    EXPECT_EQ(CR::Name(static_cast<CR::Commands>(37)), "desktop_client_status");
    EXPECT_EQ(CR::Name(static_cast<CR::Commands>(62)), "exe_console");
    // Near misses: an empty text, a trailing space, a mere prefix, a name with its separator still
    // on, and wrong case. Parse neither trims nor completes.
    for (const char* other : {"", "start_ride ", "start", "start_ride|||", "change_erg_mode"})
        EXPECT_EQ(CR::Parse(other), std::nullopt) << other;
    // The real name has capitals in the middle, so ignoring case has to fold the table's side as
    // well as the input.
    EXPECT_EQ(CR::ParseIgnoreCase("change_erg_mode"), CR::Commands::change_ERG_mode);
    // One extra letter must fail, so the whole length counts and not just a matching start.
    EXPECT_EQ(CR::ParseIgnoreCase("start_ridex"), std::nullopt);
}

// Sorts input into four outcomes: a packet, nothing but padding, a JSON null, or something
// unreadable. Padding here covers NUL bytes as well as white space, at both ends.
TEST(CorePacketReaderTest, ReadsTrimsAndRefusesAsTheReaderSays) {
    using namespace std::string_literals;
    struct Case {
        const char* label;
        // Must be a std::string, as some rows contain NUL bytes. Their s suffix keeps the full
        // length, where a plain literal would end at its first NUL.
        std::string bytes;
        ReadOutcome outcome;
        std::string text;  // the trimmed text (Read and Null)
    };
    // Used alone it is a good packet; followed by "|||" or by itself again it is refused. The
    // reader wants exactly one JSON object, so the separator has to be cut off beforehand.
    const std::string ok = R"({"type":"response","timestamp":17,"request":"ping","status":200})";
    const Case cases[] = {
        {"trimmed of white space and NULs", "\0 \r\n\t"s + ok + "\n\0\0"s, ReadOutcome::Read, ok},
        {"empty", "", ReadOutcome::Empty, ""},
        {"only white space and NULs", " \0\t\0\n"s, ReadOutcome::Empty, ""},
        {"JSON null", " null ", ReadOutcome::Null, "null"},
        {"separator after the object", ok + "|||", ReadOutcome::Unreadable, ""},
        {"two objects", ok + ok, ReadOutcome::Unreadable, ""},
        {"an array", "[1,2]", ReadOutcome::Unreadable, ""},
        {"text", R"("ping")", ReadOutcome::Unreadable, ""},
        {"status as a word", R"({"type":"response","status":"ok"})", ReadOutcome::Unreadable, ""},
        {"type as an object", R"({"type":{}})", ReadOutcome::Unreadable, ""},
        {"timestamp as a fraction", R"({"timestamp":1.5})", ReadOutcome::Unreadable, ""},
        {"cut short", R"({"type":"req)", ReadOutcome::Unreadable, ""},
        {"nested too deep", std::string(100000, '['), ReadOutcome::Unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An unreadable frame must come with some reason, whose wording is left open; its text is
        // not checked. The other outcomes must return the trimmed text, which is empty for Empty.
        const auto result = ReadCorePacket(c.bytes);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == ReadOutcome::Unreadable)
            EXPECT_FALSE(result.why.empty());
        else
            EXPECT_EQ(result.text, c.text);
    }
}

// A member that is null counts as absent and keeps its default, and the unknown member "extra" is
// ignored. Neither makes the packet unreadable.
TEST(CorePacketReaderTest, KeepsDefaultsForNullsAndReadsRefusedStatuses) {
    auto r =
        ReadCorePacket(R"({"type":"response","timestamp":null,"request":"desktop_client_status",)"
                       R"("status":404,"message":null,"extra":[1]})");
    // ASSERT stops the test here, since the packet's fields say nothing useful after a failed
    // read.
    ASSERT_EQ(r.outcome, ReadOutcome::Read) << r.why;
    EXPECT_EQ(r.packet.type, "response");
    EXPECT_EQ(r.packet.request, "desktop_client_status");
    EXPECT_EQ(r.packet.status, 404);  // refusing it is the link's business
    EXPECT_EQ(r.packet.timestamp, 0);
    EXPECT_EQ(r.packet.message, "");

    // A request needs no status.
    r = ReadCorePacket(R"({"type":"request","request":"camera_change","timestamp":1700000000123})");
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_EQ(r.packet.status, 0);
    // This value does not fit into 32 bits, so the timestamp has to stay a 64-bit number on its
    // way from JSON to the packet.
    EXPECT_EQ(r.packet.timestamp, 1700000000123);

    // Bytes that are no UTF-8 are decoded as replacement characters, not refused.
    r = ReadCorePacket(
        "{\"type\":\"request\",\"message\":\"a\xff"
        "b\"}");
    ASSERT_EQ(r.outcome, ReadOutcome::Read) << r.why;
    // The literals are split because a hex escape swallows all hex digits that follow, and b is
    // one: "\xBDb" would be a single escape. The "\xff" in the input above is split for the same
    // reason.
    EXPECT_EQ(r.packet.message,
              "a\xEF\xBF\xBD"
              "b");
}

// The number of replacements matters as well as their place. E2 82 is a valid start that breaks
// off, so it gives one; in ED A0 80 the second byte may not follow ED, so each of the three bytes
// is replaced by itself.
TEST(CorePacketReaderTest, DecodesUtf8KeepingGoodSequencesAndReplacingBadOnes) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string bad = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"caf\xC3\xA9 \xF0\x9F\x9A\xB4", "caf\xC3\xA9 \xF0\x9F\x9A\xB4"},  // kept
        {"a\xC3", "a" + bad},                                              // cut short
        {"\xE2\x82z", bad + "z"},                                          // cut short before ASCII
        {"\xC0\xAF", bad + bad},                                           // overlong
        {"\xED\xA0\x80", bad + bad + bad},                                 // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},                       // above U+10FFFF
        {"\x80\xBF", bad + bad},  // lone continuation bytes
    };
    for (const auto& c : cases) {
        // The bytes go straight in front of the closing quote. For the input ending in C3, the
        // decoder must not take that quote as the missing second byte, or the JSON string would
        // never end.
        const auto r = ReadCorePacket(R"({"message":")" + c.in + R"("})");
        ASSERT_EQ(r.outcome, ReadOutcome::Read) << r.why;
        EXPECT_EQ(r.packet.message, c.out) << c.in;
    }
}

// A parser's error message often quotes the text it read last, here the unfinished token. Passing
// such a message on as the reason would carry the token into wherever reasons are shown.
TEST(CorePacketReaderTest, ReasonsNeverQuoteTheFrame) {
    const auto r = ReadCorePacket(R"({"token":"sekrit-123)");
    ASSERT_EQ(r.outcome, ReadOutcome::Unreadable);
    EXPECT_EQ(r.why.find("sekrit"), std::string::npos) << r.why;
}

TEST(CorePacketReaderTest, LargeMessagesAreReadOrRefusedWithoutHarm) {
    // The message alone is 10 << 20, that is 10,485,760 bytes. It must arrive whole, with no limit
    // on size cutting it short.
    const std::string big = R"({"type":"request","message":")" + std::string(10 << 20, 'x') + "\"}";
    const auto r = ReadCorePacket(big);
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_EQ(r.packet.message.size(), std::size_t{10 << 20});

    // Brackets that balance, 5,242,880 levels deep, so this is well-formed JSON, unlike the
    // unclosed run in the table above. Code that recurses once per level could run out of stack
    // here instead of returning Unreadable.
    std::string deep(5 << 20, '[');
    deep += std::string(5 << 20, ']');
    EXPECT_EQ(ReadCorePacket(deep).outcome, ReadOutcome::Unreadable);
}

// The type name in brackets comes first, then "name: value" lines in a fixed order, with no line
// break after the last one.
TEST(CorePacketReaderTest, PacketTextIsOneMemberPerLine) {
    CoreCommunicator::CorePacket p;
    p.type = "response";
    p.timestamp = 1700000000;
    p.request = "desktop_client_status";
    p.status = 404;
    p.message = "no screen";
    EXPECT_EQ(CoreCommunicator::ToString(p),
              "[CoreCommunicator.CorePacket]\ntype: response\ntimestamp: 1700000000\n"
              "request: desktop_client_status\nstatus: 404\nmessage: no screen");
}

// The redaction has to work on text that does not parse, because the last two rows are cut short
// or still carry the separator. It must also find tokens at any depth and with spaces around the
// colon.
TEST(CorePacketReaderTest, RedactedHidesEveryTokenValue) {
    struct Case {
        const char* text;
        // Pieces that must be gone. The first row lists "abc" and "def" apart because its token
        // holds an escaped quote: ending the value at that quote would leave "def" in the output.
        std::vector<const char*> hidden;
        // Pieces that must survive, so blanking the whole text would not pass. In the row cut
        // short, "spectate" stands before the token, whose value has no closing quote.
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        {R"({"type":"request","request":"ping","payload":{"token":"abc\"def","uuid":null}})",
         {"abc", "def"},
         {R"("request":"ping")"}},
        {R"({"list":[{"a":{"token" : "deep-1"}}],"token":"top-2","status":200})",
         {"deep-1", "top-2"},
         {R"("status":200)"}},
        // Not JSON (cut short, or with the separator): still hidden.
        {R"({"request":"spectate","payload":{"token":"cut-3)", {"cut-3"}, {"spectate"}},
        {R"({"token":"sep-4"}|||)", {"sep-4"}, {"|||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string out = CoreCommunicator::Redacted(c.text);
        // The mask has to appear at least once; that all tokens are covered follows from the
        // hidden list, not from this line.
        EXPECT_NE(out.find("***"), std::string::npos) << out;
        for (const char* s : c.hidden) EXPECT_EQ(out.find(s), std::string::npos) << out;
        for (const char* s : c.kept) EXPECT_NE(out.find(s), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace nolvi
