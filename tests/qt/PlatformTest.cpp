/*
 * Tests the Qt services behind the app's platform interfaces, singly and wired together by an
 * Engine. Requests and outside events are queued first and reach their callbacks when Engine::Tick
 * or a test dispatcher runs, so many tests check that nothing arrives before that and then what
 * arrives and in which order. Building a second QtPlatform on the same folder shows what survives
 * a restart, including file permissions and leftover temporary files. Time zones are checked in
 * child processes, and the frame loop against real time.
 */
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "QtTestApp.h"
#include "TempFolder.h"
#include "TestDispatcher.h"
#include "platform/Engine.h"
#include "platform/qt/QtBleNative.h"
#include "platform/qt/QtBrowser.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDataFolder.h"
#include "platform/qt/QtDeepLinks.h"
#include "platform/qt/QtDevice.h"
#include "platform/qt/QtFrameLoop.h"
#include "platform/qt/QtPickers.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSecureStore.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtWallClock.h"

namespace nolvi::qttest {
namespace {

// The version matters to one test; the others leave it empty. The keyring is off, so stored
// secrets do not end up in the one of the desktop session.
QtPlatform::Options Options(const std::filesystem::path& data, std::string version = "") {
    QtPlatform::Options o;
    o.dataFolder = data;
    o.appVersion = std::move(version);
    o.useKeyring = false;
    return o;
}

TEST(QtPlatformTest, MakesEveryServiceAndTheEngineWiresItsDispatcher) {
    TempFolder dir;
    QtPlatform platform(Options(dir.Path(), "9.8.7"));
    const Platform p = platform.Make();
    // One condition for the whole set: a failure says that some service is missing, but not which.
    EXPECT_TRUE(p.wallClock && p.http && p.sockets && p.settings && p.secureStore && p.dataFolder &&
                p.ble && p.notifications && p.push && p.deepLinks && p.clipboard && p.browser &&
                p.device && p.analytics && p.pickers && p.permissions && p.screenCapture);
    EXPECT_EQ(p.dataFolder->Root(), dir.Path());
    EXPECT_EQ(p.device->AppVersion(), "9.8.7");

    // Make is called a second time, and the test goes on using the services of the first result.
    // The engine's tick delivers their answers, so both results have to lead to the same services.
    Engine engine(platform.Make());
    std::vector<std::string> order;
    p.permissions->Request("fine location", [&](bool granted) {
        order.push_back(granted ? "permission" : "refused");
    });
    // With no window and no queued answer the initial date comes back; a leap day checks that it
    // passes through unchanged.
    p.pickers->PickDate({2024, 2, 29}, [&](bool ok, Pickers::Date d) {
        if (ok && d.year == 2024 && d.month == 2 && d.day == 29) order.push_back("date");
    });
    p.pickers->PickFromList("none", {}, -1,
                            [&](bool ok, int) { order.push_back(ok ? "list" : "cancel"); });
    p.notifications->RequestAuthorization([&](bool granted, const std::string&) {
        if (granted) order.push_back("notifications");
    });
    // The link arrives before anybody subscribes and must be kept for the later subscriber. Its
    // query is decoded on the way: a%20b becomes "a b".
    platform.GetDeepLinks().Activate("https://app.example.org/event?code=ABCDE12345&x=a%20b");
    p.deepLinks->Subscribe([&](const std::string&, const std::map<std::string, std::string>& q) {
        if (q.at("code") == "ABCDE12345" && q.at("x") == "a b") order.push_back("link");
    });
    EXPECT_TRUE(order.empty()) << "answers wait for the next frame";
    engine.Tick(0.01);
    // One tick delivers all five, in the order in which they were asked for, although they come
    // from different services.
    EXPECT_EQ(order,
              (std::vector<std::string>{"permission", "date", "cancel", "notifications", "link"}));
    // Answered at once, without a tick, and for a permission that was not requested above.
    EXPECT_TRUE(p.permissions->Has("bluetooth"));
}

TEST(QtPlatformTest, DeviceIdIsStableForTheInstallationOnly) {
    TempFolder a, b;
    std::string first;
    {
        QtPlatform platform(Options(a.Path()));
        first = platform.GetDevice().UniqueId();
        EXPECT_EQ(first.size(), 32u);
        // Clearing the app's settings keeps the installation's id.
        platform.GetSettings().DeleteAll();
    }
    QtPlatform again(Options(a.Path()));
    // The settings were wiped before the first platform closed, so the id must be stored apart
    // from them.
    EXPECT_EQ(again.GetDevice().UniqueId(), first);
    QtPlatform other(Options(b.Path()));
    // Same machine but another folder: an id derived from the hardware alone would be equal here.
    EXPECT_NE(other.GetDevice().UniqueId(), first);
    EXPECT_FALSE(again.GetDevice().Model().empty());
    EXPECT_FALSE(again.GetDevice().OperatingSystem().empty());
    EXPECT_TRUE(again.GetDevice().InternetReachable());
}

// Keeps the read, write and execute bits of owner, group and others. Bits such as set-group-id,
// which a new folder can inherit from its parent, would otherwise upset the comparisons.
std::filesystem::perms Mode(const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
}

TEST(QtPlatformTest, DataAtRestIsOwnerOnlyAndNoCopyOfTheSecretsIsLeft) {
    using std::filesystem::perms;
    TempFolder dir;
    // Neither level exists yet, so the platform has to create both, and both must end up open to
    // the owner alone.
    const auto data = dir.Path() / "new" / "data";
    {
        QtPlatform platform(Options(data));
        EXPECT_EQ(Mode(data), perms::owner_all);
        EXPECT_EQ(Mode(dir.Path() / "new"), perms::owner_all) << "a folder made above it";
        platform.GetSettings().SetString("email", "rider@example.org");
        platform.GetSettings().Save();
        platform.GetSecureStore().Set("token", "t-1");
    }
    // Checked after the platform is gone, so writes made while it closes count too.
    for (const char* file : {QtPlatform::kSettingsFile, QtPlatform::kDeviceFile})
        EXPECT_EQ(Mode(data / file), perms::owner_read | perms::owner_write) << file;

    // Loosened behind our back, and the temporary copy of the secrets that a write cut off by a
    // kill leaves beside their file.
    std::filesystem::permissions(data / QtPlatform::kSettingsFile, perms::group_read,
                                 std::filesystem::perm_options::add);
    // Named like the secrets file plus a dot and six characters, the shape of a temporary copy
    // that the next start must recognise.
    const auto orphan = data / (std::string(QtPlatform::kSecretsFile) + ".k3Jq9Z");
    { std::ofstream(orphan) << R"({"token":"dC0x"})"; }
    // The same for the settings, whose copy holds the login e-mail.
    const auto settingsCopy = data / (std::string(QtPlatform::kSettingsFile) + ".Xw81bQ");
    { std::ofstream(settingsCopy) << "[General]\nemail=rider@example.org\n"; }
    // Shares the settings file's name but has a three-letter ending. The clean-up must go by the
    // whole pattern, or it would delete files that are not temporary copies.
    const auto unrelated = data / (std::string(QtPlatform::kSettingsFile) + ".old");
    { std::ofstream(unrelated) << "kept"; }
    // Building the platform is enough to remove the leftovers; no service has been used yet when
    // the files are checked.
    QtPlatform again(Options(data));
    EXPECT_FALSE(std::filesystem::exists(orphan));
    EXPECT_FALSE(std::filesystem::exists(settingsCopy));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
    // The real secrets file must come through the clean-up with its value intact.
    EXPECT_EQ(again.GetSecureStore().Get("token"), "t-1");
    again.GetSettings().SetString("email", "other@example.org");
    again.GetSettings().Save();
    // The group's read bit was added above, making the mode 0640; after this save it must be 0600
    // again.
    EXPECT_EQ(Mode(data / QtPlatform::kSettingsFile), perms::owner_read | perms::owner_write);
}

TEST(QtPlatformTest, ADataFolderThatCannotHoldDataSaysWhy) {
    TempFolder dir;
    const auto file = dir.Path() / "a-file";
    { std::ofstream(file) << "x"; }
    // This folder does not exist yet, which is no problem because it can be created. An empty text
    // means that all is well.
    EXPECT_EQ(QtDataFolder(dir.Path() / "fine").Problem(), "");
    EXPECT_NE(QtDataFolder(file).Problem().find("not a folder"), std::string::npos);
    // The parent is a regular file, so no folder can be made beneath it, a different case from the
    // path itself being a file.
    EXPECT_NE(QtDataFolder(file / "inside").Problem().find("cannot create"), std::string::npos);
}

TEST(QtPlatformTest, DeviceFocusAndLowMemoryReachTheEngineOnTheNextFrame) {
    TempFolder dir;
    QtPlatform platform(Options(dir.Path()));
    Engine engine(platform.Make());
    EXPECT_TRUE(engine.HasFocus());
    std::vector<bool> focus;
    int low = 0;
    engine.onFocusChanged.Add([&](bool f) { focus.push_back(f); });
    engine.onLowMemory.Add([&] { ++low; });
    platform.GetDevice().SetFocused(false);
    // Repeating the same state raises no second event, so one false is expected below.
    platform.GetDevice().SetFocused(false);
    platform.GetDevice().RaiseLowMemory();
    EXPECT_TRUE(focus.empty());
    engine.Tick(0.01);
    EXPECT_EQ(focus, std::vector<bool>{false});
    // The engine's own view of the focus changes with the tick as well, together with the
    // callback.
    EXPECT_FALSE(engine.HasFocus());
    EXPECT_EQ(low, 1);
}

TEST(QtPlatformTest, BrowserOpensOnlyWebAddresses) {
    std::vector<QString> opened;
    // Stands in for the desktop's browser and records what would be opened.
    QtBrowser browser([&](const QUrl& u) {
        opened.push_back(u.toString());
        return true;
    });
    EXPECT_TRUE(browser.Open("https://example.org/path?q=1"));
    // Schemes are compared without regard to case.
    EXPECT_TRUE(browser.Open("HTTP://example.org/"));
    // Refused are other schemes, an address without a host or scheme, one with a user name and
    // password, and raw blanks or tabs. In the backslash case URL parsers disagree on whether the
    // host is example.org or evil.test, so it is not opened at all.
    for (const char* bad :
         {"file:///etc/passwd", "javascript:alert(1)", "intent://x#Intent;end", "mailto:a@b.c",
          "https://", "", "example.org", "https://user:pw@example.org/",
          "https://example.org\\@evil.test/", "https://exa mple.org/", "https://example.org/\tx"})
        EXPECT_FALSE(browser.Open(bad)) << bad;
    // Just the two good addresses reached the opener, so a refusal happens before it is called and
    // not after.
    EXPECT_EQ(opened.size(), 2u);
}

// The zone's offsets run in children with TZ set: comparing with Qt's own zone call in this
// process would only restate the code. Expected offsets are the zones' known 2025 rules.
std::vector<int> OffsetsInZone(const char* zone, const std::vector<std::int64_t>& times) {
    QProcess probe;
    // Starts from the full environment and replaces TZ alone, so the child still finds its
    // libraries and settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", zone);
    probe.setProcessEnvironment(env);
    QStringList args;
    // One argument for each time; the probe prints one offset in seconds per line, in the same
    // order.
    for (auto t : times) args << QString::number(t);
    probe.start(NOLVI_ZONE_PROBE, args);
    // A failure here does not stop the function. It returns the offsets it could read, and the
    // caller's comparison then fails as well.
    EXPECT_TRUE(probe.waitForFinished(30000)) << zone;
    EXPECT_EQ(probe.exitCode(), 0) << zone;
    std::vector<int> offsets;
    // The text ends in a newline, so split leaves an empty last piece; counted, it would add a
    // false offset of 0.
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) offsets.push_back(line.toInt());
    return offsets;
}

TEST(QtPlatformTest, WallClockIsRealAndKnowsTheSystemZone) {
    QtWallClock clock;
    const auto systemNow = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    EXPECT_NEAR(double(clock.UtcMillis()), double(systemNow.count()), 1000);
    const double s0 = clock.SteadySeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The sleep lasts at least 20 ms; the missing millisecond leaves room for rounding.
    EXPECT_GE(clock.SteadySeconds() - s0, 0.019);

    constexpr std::int64_t kSummerStarts = 1743296400;    // 2025-03-30 01:00 UTC
    constexpr std::int64_t kSummerEnds = 1761440400;      // 2025-10-26 01:00 UTC
    // Each change of the clocks is tested at its exact second and one second before, where an
    // error in the comparison would show.
    const std::vector<std::int64_t> times = {1736942400,  // 2025-01-15 12:00 UTC
                                             kSummerStarts - 1, kSummerStarts,
                                             1751371200,  // 2025-07-01 12:00 UTC
                                             kSummerEnds - 1,   kSummerEnds};
    // At 1743296399 Berlin is still at 3600 s and one second later at 7200; at 1761440400 it is
    // back at 3600.
    EXPECT_EQ(OffsetsInZone("Europe/Berlin", times),
              (std::vector<int>{3600, 3600, 7200, 7200, 7200, 3600}));
    // 19800 s are five and a half hours: an offset that is no whole hour, with no summer time.
    EXPECT_EQ(OffsetsInZone("Asia/Kolkata", times), std::vector<int>(times.size(), 19800));
}

TEST(QtPlatformTest, ClipboardRoundTrips) {
    QtClipboard clipboard;
    clipboard.SetText("ABCDE12345");
    EXPECT_EQ(clipboard.Text(), "ABCDE12345");
}

// A radio that answers and sends messages from another thread, as a real one would.
class EchoRadio : public BleNative {
public:
    // The message is sent from a second thread that is joined before returning, so it has been
    // handed over by the time the caller gets "ok" and the test needs no waiting. The thread holds
    // its own copy of the receiver.
    std::string Call(const std::string& method, const std::vector<std::string>&) override {
        if (receiver_) {
            auto r = receiver_;
            std::thread([r, method] { r("called~" + method); }).join();
        }
        return "ok";
    }
    void SetReceiver(Receiver receiver) override { receiver_ = std::move(receiver); }

private:
    Receiver receiver_;
};

TEST(QtPlatformTest, BleRecordsCallsAndPostsARadiosMessagesToTheMainThread) {
    TestDispatcher dispatcher;
    QtBleNative ble;
    ble.SetDispatcher(&dispatcher);
    std::vector<std::string> messages;
    ble.SetReceiver([&](const std::string& m) {
        // True only while the dispatcher is running its queue, so a message passed straight
        // through from the radio's thread would fail here.
        EXPECT_TRUE(dispatcher.Running());
        messages.push_back(m);
    });
    EXPECT_EQ(ble.Call("initialize", {"true"}), "");  // the empty radio answers nothing
    auto radio = std::make_shared<EchoRadio>();
    // The receiver was set before this radio was attached, so it has to be passed on to the new
    // one.
    ble.SetBackend(radio);
    EXPECT_EQ(ble.Call("scan", {"180d", "hr"}), "ok");
    // The radio has already sent its message, but it waits in the dispatcher's queue.
    EXPECT_TRUE(messages.empty());
    dispatcher.Run();
    EXPECT_EQ(messages, std::vector<std::string>{"called~scan"});
    const auto calls = ble.Calls();
    // The call made before a radio was attached is recorded too.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, "scan");
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"180d", "hr"}));
}

TEST(QtPlatformTest, FrameLoopTicksAtItsRateWithClampedDeltas) {
    // A clock that jumps back gives a step of 0, a long pause is cut from 0.25 to 0.1 s, and an
    // ordinary 0.008 s frame passes unchanged.
    EXPECT_EQ(QtFrameLoop::ClampDelta(-1), 0);
    EXPECT_EQ(QtFrameLoop::ClampDelta(0.25), 0.1);
    EXPECT_EQ(QtFrameLoop::ClampDelta(0.008), 0.008);
    std::vector<double> deltas;
    QtFrameLoop loop([&](double dt) { deltas.push_back(dt); }, 120);
    loop.Start();
    PumpFor(500);
    loop.Stop();
    // About 60 frames in half a second; a loaded machine under sanitizers may lose some.
    EXPECT_GE(deltas.size(), 30u);
    // 120 frames a second for 0.5 s make 60, plus a little room; a loop that ignores its rate
    // would go far beyond.
    EXPECT_LE(deltas.size(), 64u);
    double sum = 0;
    for (double d : deltas) {
        EXPECT_GE(d, 0);
        EXPECT_LE(d, QtFrameLoop::kMaxDelta);
        sum += d;
    }
    // Frames may be lost, but the next step then covers the gap, so the steps still add up to
    // about the half second that was pumped.
    EXPECT_NEAR(sum, 0.5, 0.1);
}

}  // namespace
}  // namespace nolvi::qttest
