/*
 * Drives the riding pages of group "10" through taps, drags and stepped time, then checks both the
 * screen and what leaves the app. Commands to the Screen App are read from the gateway socket, and
 * ride messages such as "/wave" or a turn from the road server's sockets. A test usually joins a
 * road with Ride(), takes SentCount() as a starting mark, acts, and passes that mark to a filter
 * that returns just the later commands. Time moves when a test steps it, so waits are checked just
 * before and just after they end. Sensor values held in statics are put back by the tests that
 * change them.
 */
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/LoginManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/RidingFixture.h"
#include "sensors/SensorManager.h"

namespace nolvi::testing {
namespace {

// The four prefixes end in a slash so that a child's name can be appended directly. To name the
// node itself, the layout test cuts the last character off again.
constexpr const char* kCameraPage = "MobileAPP/Pages/10-2/Cameras/";
constexpr const char* kDisplay = "MobileAPP/Pages/10-3/Display/";
constexpr const char* kMore = "MobileAPP/Pages/10-0/Content/RideExtras/MoreControls/";
constexpr const char* kControls = "MobileAPP/Pages/10-0/Content/Ride/RidingArea/Controls/";

// Adds the steps and readers shared by the tests below to the riding fixture. Readers that take a
// from index look at gateway frames sent since that index, while RoadFrames counts from the start
// of the test.
class RideControlsTest : public RidingFixture {
protected:
    // A ride on a road of the given name and type, joined.
    void Ride(const std::string& name = "alps", const std::string& genScene = "") {
        // The road is built as JSON so that gen_scene can be set on it. It stays empty unless a
        // test asks for a scene, and the scene affects which buttons the ride's controls row
        // offers.
        nlohmann::json road = Road(kRoadUuid, name);
        road["gen_scene"] = genScene;
        h.platform().http().Route("GET", "roads/started", Roads({road}));
        // Every call reports a new ride id, "ride-1" first and then "ride-2", so a second call in
        // one test is not taken for the same ride.
        Report(kRoadUuid, true, "ride-" + std::to_string(++rides_));
        // A failed ASSERT leaves this helper only, not the test that called it. The camera reset
        // below is then skipped and the test goes on without a ride.
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        ResetCameraRequest();
    }
    // The camera asked for when the ride was entered goes with the next report.
    void ResetCameraRequest() {
        // Entering a ride leaves a camera request waiting for a report. This report lets it go
        // out, and the 3.1 s outlast the 3 s a request can wait or a glance can run, so the tests
        // start with no request pending and marks taken afterwards do not see it.
        Report("menu", false, "");
        h.Advance(3.1);
    }
    // Frames the road server received that contain text, over every link of the ride.
    int RoadFrames(const std::string& text) {
        // The result is a running total for the whole test, so callers compare it with a known
        // earlier count. A frame that contains the text twice still counts once.
        int n = 0;
        for (const auto& s : h.platform().sockets().WebSockets()) {
            // The gateway socket is left out by identity and other servers by their address, so a
            // text that also passes through the gateway is not counted as road traffic.
            if (s == gatewaySocket || s->url().find("7100") == std::string::npos) continue;
            for (const auto& f : s->sent())
                if (f.data.find(text) != std::string::npos) ++n;
        }
        return n;
    }
    // The gateway frames of one request since from, as "payload member" values.
    std::vector<std::string> Sent(const std::string& request, const std::string& member,
                                  std::size_t from) {
        // Values come back in the order they were sent, one for each matching frame, so comparing
        // with a one-element vector proves both the value and that it was sent once.
        std::vector<std::string> out;
        const auto frames = gatewaySocket->sent();
        for (std::size_t i = from; i < frames.size(); ++i) {
            const std::string& text = frames[i].data;
            // The last three characters of a frame are not part of its JSON and are cut off before
            // parsing. With exceptions turned off, a frame that does not parse comes back as
            // discarded and is skipped on the next line.
            auto json = nlohmann::json::parse(text.substr(0, text.size() - 3), nullptr, false);
            if (json.is_discarded() || json.value("request", "") != request) continue;
            // A payload without the member gives an empty string instead of dropping the frame, so
            // the length of the result still equals the number of requests. A member that is
            // present has to be a JSON string, since value() throws on another type.
            out.push_back(json["payload"].value(member, ""));
        }
        return out;
    }
    // The prefix is 19 characters long, so "toggle_gui_element:2-" becomes "2-": the Screen App's
    // element number followed by + for shown or - for hidden.
    std::vector<std::string> Toggled(std::size_t from) {
        std::vector<std::string> out;
        for (const auto& c : RideCommands(from))
            if (c.starts_with("toggle_gui_element:")) out.push_back(c.substr(19));
        return out;
    }
    // Works as Toggled does with a prefix of 14 characters: "camera_change:3" becomes "3".
    std::vector<std::string> Cameras(std::size_t from) {
        std::vector<std::string> out;
        for (const auto& c : RideCommands(from))
            if (c.starts_with("camera_change:")) out.push_back(c.substr(14));
        return out;
    }
    static std::string Camera(int i) {
        return std::string(kCameraPage) + "Camera" + std::to_string(i);
    }
    // Reads the mark's own active flag, so it can be asked before the camera page has been opened.
    bool CameraMarked(int i) { return h.Find(Camera(i) + "/Selected")->ActiveSelf(); }
    // Gives the camera's index only when exactly one is marked. Otherwise the result is negative
    // and tells how many were: -1 for none, -3 for two. It can therefore never equal a camera
    // index by accident.
    int MarkedCamera() {
        int marked = -1, count = 0;
        for (int i = 0; i < CatXRiding::kCameraCount; ++i)
            if (CameraMarked(i)) marked = i, ++count;
        return count == 1 ? marked : -1 - count;
    }
    // One missing or disabled button makes this false, so a true result means that the whole set
    // can be tapped.
    bool CamerasInteractable() {
        for (const auto& b : riding().cameraButtons)
            if (!b.Get() || !b.Get()->interactable) return false;
        return true;
    }
    // Scrolls the riding page until the node is on screen below the top bar.
    void ScrollToShow(const std::string& path) {
        // Position 1 is the top of the page and 0 the bottom. Twenty steps of 0.05 collect
        // rounding error, and the limit of -0.001 keeps the bottom position from being missed when
        // the sum ends slightly under zero.
        ScrollRect& scroll = *riding().pageScroll.Get();
        for (float v = 1; v >= -0.001f; v -= 0.05f) {
            scroll.SetVerticalNormalizedPosition(v);
            // The new position needs frames to reach the layout before the node's rectangle is
            // read.
            h.StepFrames(2);
            const Rect r = h.Find(path)->WorldRect();
            // The node has to be visible in full, since a press on a part hidden under the top bar
            // would not reach it. The page stays scrolled where the node was found.
            if (r.y >= theme::kTopBarHeight && r.y + r.h <= Engine::kCanvasHeight) return;
        }
        // This failure is not fatal, so the test carries on with the page scrolled to the bottom.
        ADD_FAILURE() << path << " is never on screen";
    }
    // Time in a ride whose road server keeps showing it is alive.
    void RideOn(double seconds) {
        // Time passes in quarter seconds with a sign of life before each one. RideOn(0.6) makes
        // two such steps and then advances the remaining 0.1 s without another sign, which is
        // never more than a quarter second.
        for (; seconds > 0.25; seconds -= 0.25) {
            KeepRoadAlive();
            h.Advance(0.25);
        }
        h.Advance(seconds);
    }
    // Gives an empty string when the stack has no current page, so a comparison fails cleanly
    // instead of following a null pointer.
    std::string CurrentPage() {
        MAPage* page = PageManager::instance->PageStackManagement->CurrentPage();
        return page ? page->Key() : "";
    }
    // The second that follows the jump lets the page change finish before anything on the new page
    // is read or pressed.
    void Open(const std::string& id) {
        PageManager::instance->JumpToPage("10", id);
        h.Advance(1.0);
    }
    Toggle& GuiToggle(int i) { return *riding().guiToggles[static_cast<std::size_t>(i)].Get(); }

    // Number of rides reported so far in this test, used to make each ride id different.
    int rides_ = 0;
};

// Taps while a camera request waits are not sent; the request goes with the next report, and
// without one in 3 s nothing is sent and the stored camera's button is marked again.
TEST_F(RideControlsTest, ACameraTapIsSentWithTheNextReportOneAtATime) {
    EXPECT_EQ(MarkedCamera(), 2) << "nothing stored: the orbit camera";
    // Written straight to the settings and not tapped, so the mark on camera 4 further down can
    // come only from the stored value.
    settings().SetInt("camera", 4);
    Ride();
    ScrollToShow(std::string(kMore) + "CamerasButton");
    h.Press(std::string(kMore) + "CamerasButton");
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "10-2");
    EXPECT_EQ(MarkedCamera(), 4);
    EXPECT_EQ(h.TextOf(Camera(3) + "/Label"), "TV MOTORBIKE");

    // Taken after the page has opened, so commands sent on the way here do not count.
    std::size_t from = SentCount();
    h.Press(Camera(3));
    EXPECT_FALSE(CamerasInteractable()) << "one request at a time";
    // Calls the handler directly because the buttons are disabled by now. The refusal must
    // therefore come from the handler itself, and the single "3" below shows that 5 neither
    // replaced the first request nor queued behind it.
    riding().ClickCameraButton(5);  // a second tap in the same second
    h.StepFrames(2);
    EXPECT_TRUE(Cameras(from).empty()) << "nothing before the report";
    // A report from the Screen App is what releases the waiting request. The choice is marked and
    // stored, and the buttons can be tapped again.
    Report("menu", false, "");
    h.StepFrames(2);
    EXPECT_EQ(Cameras(from), std::vector<std::string>{"3"});
    EXPECT_EQ(MarkedCamera(), 3);
    EXPECT_EQ(settings().GetInt("camera", -1), 3);
    EXPECT_TRUE(CamerasInteractable());

    // No report: button 6 goes, the stored camera's comes back, and nothing is sent.
    from = SentCount();
    h.Press(Camera(6));
    // 2.9 s and then 0.2 s more stand on either side of the 3 s limit: still waiting at 2.9, given
    // up by 3.1.
    h.Advance(2.9);
    EXPECT_FALSE(CamerasInteractable());
    h.Advance(0.2);
    EXPECT_TRUE(CamerasInteractable());
    EXPECT_EQ(MarkedCamera(), 3);
    // A report that comes after the limit must not release the dropped request, or the camera
    // would change long after the tap.
    Report("menu", false, "");
    h.StepFrames(2);
    EXPECT_TRUE(Cameras(from).empty());
    EXPECT_EQ(settings().GetInt("camera", -1), 3);

    // The Screen App switching the camera itself marks and stores its choice.
    gatewaySocket->ServerSend(nlohmann::json{{"type", "request"},
                                             {"timestamp", 1700000000},
                                             {"request", "camera_change"},
                                             {"payload", {{"camera_type", 7}}}}
                                  .dump(),
                              true);
    // A camera chosen on the Screen App is stored like a tapped one. Camera 9 of the look behind
    // is the exception: it is marked but leaves the stored choice alone.
    h.Advance(0.05);
    EXPECT_EQ(MarkedCamera(), 7);
    EXPECT_EQ(settings().GetInt("camera", -1), 7);
}

// The look behind from the ride's controls row: "/look" only for Screen Apps after
// 2021.02.11, a glance of 3 s after which the stored camera is marked again.
TEST_F(RideControlsTest, TheLookBehindIsAGlanceAndAsksNewScreenAppsToLook) {
    settings().SetInt("camera", 1);
    Ride("alps", "forest");  // a rider's own road: look behind, no turning
    ASSERT_TRUE(h.IsShown(std::string(kControls) + "LookBehindButton"));
    // Accepted are two or three whole numbers that come after 2021.02.11. So "2022.1" passes and
    // "2021.2.12" is just one past the limit, while the limit itself does not pass. A single
    // number, four parts, letters, a minus sign or an empty part all count as an old Screen App.
    const struct {
        const char* version;
        bool look;
    } versions[] = {{"2021.03.01", true}, {"2021.02.11", false}, {"0", false},
                    {"", false},          {"2022.1", true},      {"2022", false},
                    {"2021.3.x", false},  {"v2022.1.1", false},  {"2022.1.1.1", false},
                    {"2021.2.12", true},  {"2021.-3.1", false},  {"2021..1", false}};
    // RoadFrames never starts again from zero, so the expected number is kept as a running total.
    // It rises for the three versions marked true and must stand still for the others.
    int looks = 0;
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        LoginManager::instance->loggedInUserInfo->control_min_version = v.version;
        // Each round lasts longer than 3 s, so the road server shows it is alive at the start and
        // again before the long wait, which keeps the ride from ending between rounds.
        KeepRoadAlive();
        const std::size_t from = SentCount();
        h.Press(std::string(kControls) + "LookBehindButton");
        h.StepFrames(2);
        looks += v.look ? 1 : 0;
        // "/look" goes out at once, before any report, while the camera command for 9 has to wait
        // for the report below.
        EXPECT_EQ(RoadFrames("/look"), looks);
        Report("menu", false, "");
        h.StepFrames(2);
        EXPECT_EQ(Cameras(from), std::vector<std::string>{"9"});
        EXPECT_EQ(MarkedCamera(), 9);
        EXPECT_FALSE(CamerasInteractable()) << "the glance runs";
        KeepRoadAlive();
        // The glance is timed from the report that released the camera. At 2.9 s camera 9 is still
        // marked, and 0.2 s later the stored camera 1 is back.
        h.Advance(2.9);
        EXPECT_EQ(MarkedCamera(), 9);
        h.Advance(0.2);
        EXPECT_EQ(MarkedCamera(), 1) << "the stored camera again";
        EXPECT_TRUE(CamerasInteractable());
        // The glance never writes the setting. If it did, there would be no earlier camera to
        // return to.
        EXPECT_EQ(settings().GetInt("camera", -1), 1);
    }
    EXPECT_TRUE(h.Logged("control_min_version 2021.03.01"));
}

// Toggle 0 hides all six elements; off again, each element goes by its own stored setting.
// What the page sets from code (opening it, a resynchronisation) sends nothing.
TEST_F(RideControlsTest, TheDisplayTogglesSendTheScreenAppsElements) {
    settings().SetInt("gui_set3", 0);  // the chat element was hidden before
    settings().SetInt("nametag", 2);
    Ride();
    ScrollToShow(std::string(kMore) + "DisplayButton");
    std::size_t from = SentCount();
    h.Press(std::string(kMore) + "DisplayButton");
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "10-3");
    // Opening the page sets the toggles and the dropdown from the settings, and those changes must
    // not go back out as if the rider had made them.
    EXPECT_TRUE(Toggled(from).empty());
    EXPECT_TRUE(Sent("set_nametags", "message", from).empty());
    EXPECT_EQ(riding().nameTagDropdown.Get()->Value(), 2);
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "NameTags/Caption"), "All riders");
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "Gui1/Caption"), "Segments");
    // Toggle 0 means "hide everything" and is off here, so for it off is the normal state. Toggle
    // 3 is off because of the stored 0, and the rest come up as shown.
    for (int i = 0; i < CatXRiding::kGuiToggleCount; ++i)
        EXPECT_EQ(GuiToggle(i).IsOn(), i != 0 && i != 3) << i;

    h.Press(std::string(kDisplay) + "Gui0/Toggle");
    h.StepFrames(2);
    // The list runs in the order of toggles 1 to 6, which is not the order of the Screen App's
    // numbers: toggle 2 is element 0, toggle 3 is element 4 and toggle 6 is element 5. Toggle 3's
    // element is sent as hidden although it was hidden already.
    EXPECT_EQ(Toggled(from), (std::vector<std::string>{"2-", "0-", "4-", "1-", "3-", "5-"}));
    EXPECT_EQ(settings().GetInt("gui_set0", -1), 1);
    for (int i = 1; i < CatXRiding::kGuiToggleCount; ++i) EXPECT_FALSE(GuiToggle(i).IsOn()) << i;

    from = SentCount();
    h.Press(std::string(kDisplay) + "Gui0/Toggle");
    h.StepFrames(2);
    // Element 4 stays hidden because gui_set3 holds 0. This works only because hiding everything
    // leaves the six stored settings as they were.
    EXPECT_EQ(Toggled(from), (std::vector<std::string>{"2+", "0+", "4-", "1+", "3+", "5+"}));
    EXPECT_EQ(settings().GetInt("gui_set0", -1), 0);

    // One element: toggle 2 is the Screen App's element 0.
    from = SentCount();
    h.Press(std::string(kDisplay) + "Gui2/Toggle");
    h.StepFrames(2);
    EXPECT_EQ(Toggled(from), std::vector<std::string>{"0-"});
    EXPECT_EQ(settings().GetInt("gui_set2", -1), 0);
    // With everything hidden, one element shown takes toggle 0 off.
    h.Press(std::string(kDisplay) + "Gui0/Toggle");
    h.StepFrames(2);
    // The mark is taken after the batch that hid everything, so the list below holds just what the
    // single tap sent.
    from = SentCount();
    h.Press(std::string(kDisplay) + "Gui6/Toggle");
    h.StepFrames(2);
    EXPECT_EQ(Toggled(from), std::vector<std::string>{"5+"}) << "only the element tapped";
    EXPECT_FALSE(GuiToggle(0).IsOn());
    // Toggle 1 still shows off although its setting says on. Taking toggle 0 off in this way does
    // not bring the other elements back.
    EXPECT_FALSE(GuiToggle(1).IsOn());
    EXPECT_EQ(settings().GetInt("gui_set0", -1), 0);
    EXPECT_EQ(settings().GetInt("gui_set6", -1), 1);

    // A refresh from code puts the toggles to the settings and sends nothing.
    from = SentCount();
    // Screen and settings differ at this point. With gui_set0 at 0 again, the refresh turns toggle
    // 1 on from its setting and leaves toggle 2 off because gui_set2 holds 0.
    riding().RefreshGuiSettings();
    h.StepFrames(2);
    EXPECT_TRUE(Toggled(from).empty());
    EXPECT_TRUE(GuiToggle(1).IsOn());
    EXPECT_FALSE(GuiToggle(2).IsOn());
    EXPECT_FALSE(settings().HasKey("gui_set7")) << "seven toggles, seven settings";

    // The name tags: the rider's pick is stored and sent.
    riding().nameTagDropdown.Get()->SetValue(0);
    h.StepFrames(2);
    // The mark is still the one taken before the refresh, so this also shows that the refresh sent
    // no name tag request.
    EXPECT_EQ(Sent("set_nametags", "message", from), std::vector<std::string>{"0"});
    EXPECT_EQ(settings().GetInt("nametag", -1), 0);
}

// A drag of the trainer slider sends one intensity, 1 s after the rider let go.
TEST_F(RideControlsTest, TheTrainerSliderSendsOneIntensityAfterTheLastMove) {
    Open("3");
    Slider& slider = *riding().trainerSlider.Get();
    EXPECT_EQ(slider.Value(), 100) << "the stored intensity";
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "TrainerIntensity/Value"), "100 %");
    const std::size_t from = SentCount();
    // Ten moves, from 96 down to 60, 0.09 s apart. Each one starts the 1 s wait again, so none of
    // the values on the way is sent.
    for (int v = 96; v >= 60; v -= 4) {
        slider.SetValue(static_cast<float>(v));  // as the rider's drag moves it
        h.Advance(0.09);
    }
    // The sensors, the stored setting and the label follow the slider at once. Only the message to
    // the Screen App waits.
    EXPECT_EQ(SensorManager::feedbackIntensity.load(), 60);
    EXPECT_EQ(settings().GetFloat("trainerintensity", 0), 60);
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "TrainerIntensity/Value"), "60 %");
    // The last move already has 0.09 s behind it, so this reaches 0.99 s, just short of the wait.
    // The next 0.2 s pass it.
    h.Advance(0.9);
    EXPECT_TRUE(Sent("set_feedback_intensity", "message", from).empty());
    h.Advance(0.2);
    EXPECT_EQ(Sent("set_feedback_intensity", "message", from), std::vector<std::string>{"60"});
    // A wait that has run out must not start again by itself, so three more seconds add no
    // message.
    h.Advance(3);
    EXPECT_EQ(Sent("set_feedback_intensity", "message", from).size(), 1u);

    // Rounded to a whole percent; nothing without a user.
    riding().SetTrainerSlider(72.6f);
    h.Advance(1.1);
    // 72.6 is rounded and not cut off, which gives 73 both in the message and on the label.
    EXPECT_EQ(Sent("set_feedback_intensity", "message", from).back(), "73");
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "TrainerIntensity/Value"), "73 %");
    // Without a user the slider can still be moved, but the count stays at the two messages sent
    // before.
    LoginManager::instance->loggedInUserInfo.reset();
    riding().SetTrainerSlider(50);
    h.Advance(1.1);
    EXPECT_EQ(Sent("set_feedback_intensity", "message", from).size(), 2u);
    SensorManager::feedbackIntensity = 100;

    // The far left is no pull from the slope at all.
    h.Drag(std::string(kDisplay) + "TrainerIntensity/Slider", {-2000, 0});
    // The drag is far longer than the track, so the value stops at the lower end instead of
    // passing it.
    EXPECT_EQ(riding().trainerSlider.Get()->Value(), 0);
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "TrainerIntensity/Value"), "0 %");
    // A drag stops on whole percents and on the three smoothing steps.
    for (const char* row : {"TrainerIntensity", "PowerSmoothing"}) {
        SCOPED_TRACE(row);
        h.Drag(std::string(kDisplay) + row + "/Slider", {-123, 0});
        const float v = (std::string(row) == "TrainerIntensity" ? riding().trainerSlider
                                                                : riding().guiSmoothSlider)
                            .Get()
                            ->Value();
        // A value equal to its own rounding has landed on a whole step and not between two.
        EXPECT_EQ(v, std::round(v));
    }
    riding().SetPowerSmoothSlider(0);
    // The display page's smoothing follows the first screen's.
    riding().guiSmoothSlider.Get()->SetValue(2);
    // Both sliders and the static stand for the same setting. They hold a step and not a number of
    // seconds: step 2 reads "3 SEC AVG" and step 1 reads "1 SEC AVG".
    EXPECT_EQ(SensorManager::powerSmooth, 2);
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "PowerSmoothing/Value"), "3 SEC AVG");
    EXPECT_EQ(riding().powerSmoothSlider.Get()->Value(), 2);
    riding().SetPowerSmoothSlider(1);
    Open("3");
    // The slider of the first screen was moved in the meantime. Opening the display menu brings
    // this page's slider and its label up to date.
    riding().OpenGuiMenu();
    h.Advance(0.5);
    EXPECT_EQ(riding().guiSmoothSlider.Get()->Value(), 1);
    EXPECT_EQ(h.TextOf(std::string(kDisplay) + "PowerSmoothing/Value"), "1 SEC AVG");
    // powerSmooth is static and would carry its value into the next test, so it goes back to 0.
    riding().SetPowerSmoothSlider(0);
}

// A turn waits 2 s, then takes the first report of a registered Screen App within 3 s as
// proof: one turn per tap, none without such a report.
TEST_F(RideControlsTest, OneTurnPerTapOnARegisteredScreenAppsReport) {
    Ride();
    ASSERT_TRUE(h.IsShown(std::string(kControls) + "TurnAroundButton"));
    // The count is taken before the tap, because frames sent earlier in the ride may already carry
    // the user's uuid.
    const int uuidFrames = RoadFrames(LoginManager::instance->loggedInUserInfo->uuid);
    h.ClearLogs();
    h.Press(std::string(kControls) + "TurnAroundButton");
    EXPECT_TRUE(riding().TurnInProgress());
    // Counted from the tap, the report below comes at 1.0 s, the second tap at 1.5 s and the next
    // report at 2.1 s, just inside the window that opens at 2 s.
    RideOn(1.0);
    Report("menu", false, "");  // before the window: no proof
    RideOn(0.5);
    h.Press(std::string(kControls) + "TurnAroundButton");  // a second tap while it runs
    RideOn(0.6);
    EXPECT_EQ(RoadFrames("\"turn\""), 0);
    Report("menu", false, "");
    h.StepFrames(2);
    EXPECT_EQ(RoadFrames("\"turn\""), 1);
    EXPECT_TRUE(h.Logged("Turning around!"));
    EXPECT_EQ(RoadFrames(LoginManager::instance->loggedInUserInfo->uuid), uuidFrames + 1)
        << "the turn names the user";
    // A second report inside the same window. The first one was taken as proof, so this one must
    // not send another turn.
    Report("menu", false, "");
    h.StepFrames(2);
    EXPECT_EQ(RoadFrames("\"turn\""), 1) << "one turn per tap";
    EXPECT_EQ(h.CountLogged("received screen app connection proof!"), 1);
    EXPECT_EQ(h.CountLogged("Start turning!"), 1);
    // The turn ends 5 s after the tap, 2 s of waiting and 3 s of window, however early the proof
    // came. This stops at about 4.7 s and the next step goes just past 5 s.
    RideOn(2.6);
    EXPECT_FALSE(h.Logged("Finished turning!"));
    RideOn(0.3);
    EXPECT_TRUE(h.Logged("Finished turning!"));
    EXPECT_FALSE(riding().TurnInProgress());

    // No report in the window: no turn.
    h.Press(std::string(kControls) + "TurnAroundButton");
    // 5.5 s cover the wait and the whole window. The log line about finishing appears here too, so
    // it marks the end of the sequence and does not prove that a turn was sent.
    RideOn(5.5);
    EXPECT_EQ(RoadFrames("\"turn\""), 1);
    EXPECT_EQ(h.CountLogged("Finished turning!"), 2);

    // The page going away ends a turn in its window.
    h.Press(std::string(kControls) + "TurnAroundButton");
    // 2.2 s after the tap the window is open, so the report further down would count as proof if
    // switching the page off had not ended the sequence.
    RideOn(2.2);
    riding().GetNode().SetActive(false);
    riding().GetNode().SetActive(true);
    EXPECT_FALSE(riding().TurnInProgress());
    Report("menu", false, "");
    RideOn(3.0);
    EXPECT_EQ(RoadFrames("\"turn\""), 1);
    // A sequence cut short does not log that it finished, so the count stays at two.
    EXPECT_EQ(h.CountLogged("Finished turning!"), 2);
}

// A road that cannot be turned on takes no turn, whatever calls it.
TEST_F(RideControlsTest, NoTurnWhereTheRoadHasNoWayBack) {
    Ride("berlin");
    // Calls the method directly instead of pressing a button, so the refusal has to come from the
    // method itself.
    riding().TurnAround();
    EXPECT_FALSE(riding().TurnInProgress());
    // A turn wrongly started would be inside its window at 2.5 s, so the report that follows would
    // set it off.
    h.Advance(2.5);
    Report("menu", false, "");
    h.Advance(3);
    EXPECT_EQ(RoadFrames("\"turn\""), 0);
    EXPECT_FALSE(h.Logged("Start turning!"));
}

// The remote controls: wave, the elimination view, the chat and feedback pages, the help
// pages (only web addresses open).
TEST_F(RideControlsTest, TheRemoteControlsSendAndOpenWhatTheySay) {
    riding().OpenChat();
    h.Advance(1.0);
    EXPECT_NE(CurrentPage(), "10-4") << "no chat before a road is joined";
    Ride();
    ScrollToShow(std::string(kMore) + "WaveButton");
    h.Press(std::string(kMore) + "WaveButton");
    h.StepFrames(2);
    EXPECT_EQ(RoadFrames("/wave"), 1);
    h.Press(std::string(kMore) + "ChatButton");
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "10-4");
    Open("0");
    ScrollToShow(std::string(kMore) + "FeedbackButton");
    // Questions taller than the page, scrolled down.
    riding().feedbackScroll.Get()->content.lock()->sizeDelta.y = 5000;
    h.StepFrames(1);
    // The list is left at its bottom on purpose. Position 1 after the press then proves that
    // opening the page scrolls back to the top.
    riding().feedbackScroll.Get()->SetVerticalNormalizedPosition(0);
    h.Press(std::string(kMore) + "FeedbackButton");
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "10-5");
    EXPECT_EQ(riding().feedbackScroll.Get()->VerticalNormalizedPosition(), 1.f);

    // The elimination view follows the user, then the race again.
    std::size_t from = SentCount();
    Node& elimination = *riding().eliminationButton.lock();
    EXPECT_EQ(h.TextOf(std::string(kControls) + "EliminationButton"), "FOLLOW RACE");
    Open("0");
    elimination.SetActive(true);  // shown in elimination races
    h.Press(&elimination);
    // The label and the flag change together: "FOLLOW ME" goes with followLast set, "FOLLOW RACE"
    // with it cleared.
    EXPECT_EQ(h.TextOf(std::string(kControls) + "EliminationButton"), "FOLLOW ME");
    EXPECT_TRUE(riding().followLast);
    h.Press(&elimination);
    EXPECT_EQ(h.TextOf(std::string(kControls) + "EliminationButton"), "FOLLOW RACE");
    EXPECT_FALSE(riding().followLast);
    h.StepFrames(2);
    std::vector<std::string> navs;
    // Opening pages sends nav_info commands as well, so the two toggles are picked out by name
    // before they are counted.
    for (const auto& c : Sent("nav_info", "command", from))
        if (c == "ToggleEliminationView") navs.push_back(c);
    EXPECT_EQ(navs.size(), 2u);

    // Help pages 0 to 13 by their settings' defaults; others nothing; a stored address that is
    // no web page is refused.
    ScrollToShow(std::string(kMore) + "HelpButton");
    h.Press(std::string(kMore) + "HelpButton");
    // The feedback page's questions open the others, each scrolled into view and tapped.
    Open("5");
    ScrollRect& questions = *riding().feedbackScroll.Get();
    // Starts at 1 because the help button has just opened page 0. The browser's list is therefore
    // in page order, and opened[n] is page n.
    for (int nr = 1; nr < CatXRiding::kHelpPageCount; ++nr) {
        const std::string row = std::string("MobileAPP/Pages/10-5/FeedbackList/Content/") +
                                "Question" + std::to_string(nr);
        const Rect view = questions.GetNode().WorldRect();
        for (float v = 1; v >= -0.001f; v -= 0.05f) {
            questions.SetVerticalNormalizedPosition(v);
            h.StepFrames(1);
            const Rect r = h.Find(row)->WorldRect();
            // The row is compared with the list's own rectangle and not the screen, since a row
            // scrolled out of the list can still lie within the screen.
            if (r.y >= view.y && r.y + r.h <= view.y + view.h) break;
        }
        h.Press(row);
    }
    // 14 and -1 lie just outside the range at either end. Neither adds to the fourteen addresses
    // opened so far.
    riding().OpenFeedbackWeb(14);
    riding().OpenFeedbackWeb(-1);
    auto opened = h.platform().browser().opened();
    ASSERT_EQ(opened.size(), 14u);
    EXPECT_EQ(opened[0], "https://support.nolvi.app/hc/en-us");
    EXPECT_EQ(opened[1], "https://support.nolvi.app/hc/en-us/articles/1");
    EXPECT_EQ(opened[9], "https://support.nolvi.app/hc/en-us/topics/9");
    EXPECT_EQ(opened[12], "https://support.nolvi.app/hc/en-us/articles/12");
    EXPECT_EQ(opened[13], "https://support.nolvi.app/hc/en-us/topics/13");
    settings().SetString("helpurl4", "javascript:alert(1)");
    settings().SetString("helpurl5", "https://help.example.org/a?b=1");
    riding().OpenFeedbackWeb(4);
    riding().OpenFeedbackWeb(5);
    opened = h.platform().browser().opened();
    // A stored address takes the place of the default. Page 4 is refused for its scheme and page 5
    // opens, so the list grows by one and not by two.
    EXPECT_EQ(opened.size(), 15u);
    EXPECT_EQ(opened.back(), "https://help.example.org/a?b=1");
    EXPECT_TRUE(h.platform().browser().refused().empty()) << "refused before the browser";
    EXPECT_TRUE(h.Logged("help page 4 is no web address"));
}

// Each live figure is the button of its sensors: it marks itself, names the panel and opens
// its list alone; a second tap closes it back to every list.
TEST_F(RideControlsTest, TheSensorButtonsOpenTheirListsUnderTheirTitles) {
    Open("0");
    const std::string values = std::string(kRide) + "LiveValues/";
    const std::string heading = std::string(kSensorPanel) + "Header/Heading";
    // n is the card's place in cards below. The four flags say which lists and settings the tap
    // should leave visible.
    struct Case {
        const char* card;
        int n;
        const char* title;
        const char* scan;
        bool power, cadence, hr, trainer;
    };
    // Power and Slope open the same list with the same "power" scan. They differ in the title, in
    // trainerActive and in the settings button shown, PowerSettings for one and TrainerSettings
    // for the other.
    const Case cases[] = {
        {"Power", 0, "POWER METERS / TRAINERS", "power", true, false, false, false},
        {"Cadence", 1, "CADENCE SENSORS", "cadence", false, true, false, false},
        {"HeartRate", 2, "HEART RATE MONITORS", "hr", false, false, true, false},
        {"Slope", 3, "SMART TRAINERS", "power", true, false, false, true},
    };
    const char* cards[] = {"Power", "Cadence", "HeartRate", "Slope"};
    EXPECT_EQ(h.TextOf(heading), "Sensors");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // A tap scrolls the page down to the opened list, which can take the cards off the screen,
        // so each round goes back to the top before it presses one.
        riding().pageScroll.Get()->SetVerticalNormalizedPosition(1);
        h.StepFrames(2);
        const std::size_t from = SentCount();
        h.Press(values + c.card);
        h.StepFrames(2);
        EXPECT_EQ(h.TextOf(heading), c.title);
        EXPECT_EQ(Sent("scan_sensors", "message", from), std::vector<std::string>{c.scan});
        EXPECT_EQ(riding().trainerActive, c.trainer);
        EXPECT_EQ(h.IsShown(std::string(kSensorPanel) + "PowerList"), c.power);
        EXPECT_EQ(h.IsShown(std::string(kSensorPanel) + "PowerListTitle"), c.power);
        EXPECT_EQ(h.IsShown(std::string(kSensorPanel) + "CadenceList"), c.cadence);
        EXPECT_EQ(h.IsShown(std::string(kSensorPanel) + "HrList"), c.hr);
        EXPECT_EQ(h.IsShown(std::string(kSensorPanel) + "TrainerSettings"), c.trainer);
        EXPECT_EQ(h.IsShown(std::string(kSensorPanel) + "PowerSettings"), c.n == 0);
        // All four cards are checked each time, so a mark or accent colour left on the card of the
        // round before would show up.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(h.IsShown(values + cards[i] + "/Selected"), i == c.n) << cards[i];
            EXPECT_EQ(h.Find(values + cards[i] + "/Value")->GetComponent<Text>()->color,
                      i == c.n ? theme::kAccentText : theme::kText)
                << cards[i];
        }
        EXPECT_LT(riding().pageScroll.Get()->VerticalNormalizedPosition(), 0.01f)
            << "the list is brought up";

        riding().pageScroll.Get()->SetVerticalNormalizedPosition(1);
        h.StepFrames(2);
        h.Press(values + c.card);
        h.StepFrames(2);
        EXPECT_EQ(h.TextOf(heading), "Sensors");
        EXPECT_FALSE(riding().trainerActive);
        // Closing brings back every list and not the one that was open before. Both settings
        // buttons go away again.
        for (const char* list : {"PowerList", "CadenceList", "HrList", "HrListTitle"})
            EXPECT_TRUE(h.IsShown(std::string(kSensorPanel) + list)) << list;
        EXPECT_FALSE(h.IsShown(std::string(kSensorPanel) + "TrainerSettings"));
        EXPECT_FALSE(h.IsShown(std::string(kSensorPanel) + "PowerSettings"));
        EXPECT_FALSE(h.IsShown(values + c.card + "/Selected"));
        EXPECT_EQ(h.TextOf(std::string(kSensorPanel) + "Header/ScanLabel"), "SCAN COMPLETED");
    }

    // From one list straight to another; the trainer's power list opens as the power meters'.
    h.Press(values + "Slope");
    h.Press(values + "Power");
    // The trainer's list was open until now. Going straight to the power meters must clear the
    // flag, or the shared list would still behave as the trainer's.
    EXPECT_FALSE(riding().trainerActive);
    EXPECT_EQ(h.TextOf(heading), "POWER METERS / TRAINERS");
    riding().pageScroll.Get()->SetVerticalNormalizedPosition(1);
    h.StepFrames(2);
    h.Press(values + "Cadence");
    EXPECT_EQ(h.TextOf(heading), "CADENCE SENSORS");

    // The settings buttons lead to the display page.
    h.Press(values + "Power");
    ScrollToShow(std::string(kSensorPanel) + "PowerSettings");
    h.Press(std::string(kSensorPanel) + "PowerSettings");
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "10-3");
    // Leaving the page closes the lists.
    EXPECT_EQ(h.TextOf(heading), "POWER METERS / TRAINERS");
    // Moving to the display page has left the opened list as it was, as the heading above shows.
    // It is switching the riding node off and on that resets the panel.
    riding().GetNode().SetActive(false);
    riding().GetNode().SetActive(true);
    EXPECT_EQ(h.TextOf(heading), "Sensors");
    EXPECT_TRUE(riding().cadenceList[0].lock()->ActiveSelf());
    EXPECT_FALSE(riding().powerSettings.lock()->ActiveSelf());
}

// The scan status: its text in the label, the spinner only with the spinner asked for; an
// empty text hides both.
TEST_F(RideControlsTest, TheScanStatusShowsItsTextAndTheSpinnerWhenAsked) {
    const std::string label = std::string(kSensorPanel) + "Header/ScanLabel";
    const std::string spinner = std::string(kSensorPanel) + "Header/ScanSpinner";
    const struct {
        const char* text;
        bool spinner;
        bool labelShown, spinnerShown;
    } cases[] = {{"SCANNING", true, true, true},
                 {"SCAN COMPLETED", false, true, false},
                 {"Bluetooth is not enable", false, true, false},
                 {"", true, false, false}};
    Open("0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        riding().SetScanMsg(c.text, c.spinner);
        EXPECT_EQ(h.IsShown(label), c.labelShown);
        EXPECT_EQ(h.IsShown(spinner), c.spinnerShown);
        // With an empty text the label is hidden, so there is nothing to compare.
        if (c.labelShown) {
            EXPECT_EQ(h.TextOf(label), c.text);
        }
    }
}

// Opening the riding page: the sensor buttons back in their place, "Riding" to the Screen
// App, and the hint only for a rider with no sensor yet.
TEST_F(RideControlsTest, OpeningTheRidingPageBringsBackTheSensorButtonsAndTheHint) {
    const std::string hint = std::string(kRide) + "LiveValues/SensorHint";
    std::size_t from = SentCount();
    Open("0");
    h.StepFrames(2);
    // A one-element list: opening the page announces "Riding" once and not again in the frames
    // that follow.
    EXPECT_EQ(Sent("nav_info", "command", from), std::vector<std::string>{"Riding"});
    EXPECT_TRUE(h.IsShown(hint));
    EXPECT_EQ(h.TextOf(hint), "TAP A FIGURE FOR ITS SENSORS");
    h.Press(std::string(kRide) + "LiveValues/Power");
    EXPECT_FALSE(h.IsShown(hint)) << "a sensor button hides it";

    // Any one of these is enough to keep the hint away: one of the two stored keys, or the user's
    // own id in the list of riders. The rider case is last because the loop does not take it back.
    const struct {
        const char* key;
        bool rider;
    } known[] = {{"prefpm", false}, {"preftrainer", false}, {nullptr, true}};
    for (const auto& k : known) {
        SCOPED_TRACE(k.key ? k.key : "own rider");
        if (k.key) settings().SetString(k.key, "AA:BB");
        if (k.rider) {
            std::vector<CoreCommunicator::RiderData> riders(1);
            riders[0].id = std::to_string(kShortId);
            RideManager::instance->SetRiderList(riders);
        }
        // The hint is decided when the riding page opens, so the test has to leave the page and
        // return after each change.
        Open("1");
        Open("0");
        EXPECT_FALSE(h.IsShown(hint));
        // Without this the key would still hide the hint in the next round, and that round would
        // prove nothing about its own case.
        if (k.key) settings().DeleteKey(k.key);
    }

    // The home page borrows the sensor buttons; the riding page takes them back, behind the
    // smoothing slider as before.
    Node& ride = *h.Find(std::string(kRide).substr(0, std::string(kRide).size() - 1));
    // The path without its last slash, which names the ride node itself as the expected parent.
    Node& values = *h.Find(std::string(kRide) + "LiveValues");
    // The place among the siblings matters as well as the parent. Put back at the end, the cards
    // would lie in front of the smoothing slider and take its touches.
    const int index = values.SiblingIndex();
    auto holder = h.app().Root().AddChild("HomeSensorHolder");
    riding().homeSensorHolder = holder->Weak();
    riding().MoveSensorsBtnToHome();
    EXPECT_EQ(values.Parent(), holder.get());
    Open("1");
    Open("0");
    EXPECT_EQ(values.Parent(), &ride);
    EXPECT_EQ(values.SiblingIndex(), index);
    h.Drag(std::string(kRide) + "Smoothing/PowerSmoothSlider", {600, 0});
    EXPECT_EQ(SensorManager::powerSmooth, 2) << "the slider is still in front";
    riding().SetPowerSmoothSlider(0);
}

// ShowSensorUI opens the riding page on the power list with a full scan.
TEST_F(RideControlsTest, ShowSensorUIOpensThePowerList) {
    Open("1");
    const std::size_t from = SentCount();
    // Set beforehand so that the check below sees it being cleared and not merely never set.
    riding().trainerActive = true;
    riding().ShowSensorUI();
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "10-0");
    EXPECT_EQ(Sent("scan_sensors", "message", from), std::vector<std::string>{"power"});
    EXPECT_FALSE(riding().trainerActive);
    EXPECT_TRUE(h.IsShown(std::string(kSensorPanel) + "PowerList"));
    EXPECT_FALSE(h.IsShown(std::string(kSensorPanel) + "HrList"));
    EXPECT_TRUE(h.IsShown(std::string(kSensorPanel) + "PowerSettings"));
    EXPECT_FALSE(h.IsShown(std::string(kSensorPanel) + "TrainerSettings"));
    EXPECT_TRUE(sensors().scanning);
    EXPECT_EQ(h.TextOf(std::string(kSensorPanel) + "Header/Heading"), "POWER METERS / TRAINERS");
    EXPECT_TRUE(h.IsShown(std::string(kRide) + "LiveValues/Power/Selected"));
}

// While the on-screen keyboard is up on the chat page, the spacer lifts the list and the input
// is see-through; when it goes, both come back.
TEST_F(RideControlsTest, TheChatMakesRoomForTheKeyboard) {
    Open("4");
    Node& spacer = *riding().keyboardSpacer.lock();
    const CanvasGroup& input = *riding().chatInput.lock()->GetComponent<CanvasGroup>();
    ScrollRect& list = *riding().chatScroll.Get();
    h.platform().device().SetKeyboardVisible(true);
    h.StepFrames(2);
    EXPECT_TRUE(riding().typing);
    EXPECT_EQ(spacer.sizeDelta.y, CatXRiding::kKeyboardSpacerHeight);
    EXPECT_EQ(input.alpha, 0);
    EXPECT_EQ(list.VerticalNormalizedPosition(), 0.f) << "at the bottom";
    // Lines that arrive while typing: the list stays at the bottom.
    riding().keyboardSpacer.lock()->Parent()->sizeDelta.y = 6000;
    // The list is moved to the top by hand. One frame later it has to be at the bottom again, so
    // the page pulls it down while the rider types and not only when the keyboard appears.
    list.SetVerticalNormalizedPosition(1);
    h.StepFrames(1);
    EXPECT_EQ(list.VerticalNormalizedPosition(), 0.f);
    list.SetVerticalNormalizedPosition(1);
    h.platform().device().SetKeyboardVisible(false);
    // One frame is enough for the last scroll to the bottom. The end of typing, the spacer and the
    // input's alpha are checked after two more.
    h.StepFrames(1);
    EXPECT_EQ(list.VerticalNormalizedPosition(), 0.f) << "at the bottom when the keyboard goes";
    h.StepFrames(2);
    EXPECT_FALSE(riding().typing);
    EXPECT_EQ(spacer.sizeDelta.y, 0);
    EXPECT_EQ(input.alpha, 1);

    // The chat scrolls up and down only.
    const float x = riding().keyboardSpacer.lock()->Parent()->WorldRect().x;
    h.Drag("MobileAPP/Pages/10-4/ChatList", {-300, 0});
    // Thirty frames give a sideways movement time to run on after the drag, so a list that drifts
    // late would be noticed too.
    h.StepFrames(30);
    EXPECT_EQ(riding().keyboardSpacer.lock()->Parent()->WorldRect().x, x);

    // Outside the riding pages the keyboard is another page's.
    PageManager::instance->JumpToPage("5", "0");
    h.Advance(1.0);
    h.platform().device().SetKeyboardVisible(true);
    h.StepFrames(2);
    EXPECT_FALSE(riding().typing);
    // The spacer and the typing flag belong to the riding pages, so a keyboard opened for page 5
    // must leave both alone.
    EXPECT_EQ(spacer.sizeDelta.y, 0);
    h.platform().device().SetKeyboardVisible(false);
}

// The comparisons are strict, so two boxes that share an edge do not overlap: one from 0 to 10 and
// one from 10 to 20 pass.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// Here shared edges count as inside, so a box as large as its frame passes. There is no tolerance
// for rounding.
bool Inside(const Rect& in, const Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w &&
           in.y + in.h <= out.y + out.h;
}

// The controls' pages as a thumb meets them: every control a touch high, side by side without
// overlapping, within the page's margins and on one screen; the cameras each with a glyph.
TEST_F(RideControlsTest, TheControlsAreLaidOutForATouch) {
    // The side margins are taken off but no lower one, so a control may reach down to the edge of
    // the canvas.
    const Rect screen{theme::kMargin, theme::kTopBarHeight,
                      Engine::kCanvasWidth - 2 * theme::kMargin,
                      Engine::kCanvasHeight - theme::kTopBarHeight};
    // Checks a group of controls together and returns their boxes in the order of the paths. A
    // missing node is reported and left out, which shifts the boxes after it. With touch set, each
    // height must also reach the touch minimum.
    const auto check = [&](const std::vector<std::string>& paths, bool touch) {
        std::vector<Rect> rects;
        for (const auto& path : paths) {
            SCOPED_TRACE(path);
            Node* node = h.Find(path);
            if (!node) {
                ADD_FAILURE() << "missing";
                continue;
            }
            const Rect r = node->WorldRect();
            if (touch) {
                EXPECT_GE(r.h, theme::kTouchMin);
            }
            EXPECT_TRUE(Inside(r, screen));
            // Each box is compared with those before it, so every pair in the group is checked
            // once.
            for (const Rect& other : rects) EXPECT_FALSE(Overlap(r, other));
            rects.push_back(r);
        }
        return rects;
    };

    Open("2");
    std::vector<std::string> cameras;
    std::set<std::string> glyphs;
    for (int i = 0; i < CatXRiding::kCameraCount; ++i) {
        cameras.push_back(Camera(i));
        const Rect button = h.Find(Camera(i))->WorldRect();
        for (const char* part : {"/Icon", "/Label", "/Selected"})
            EXPECT_TRUE(Inside(h.Find(Camera(i) + part)->WorldRect(), button)) << i << part;
        // A set keeps equal names once, so two cameras with the same glyph would bring the size
        // below ten.
        glyphs.insert(h.Find(Camera(i) + "/Icon")->GetComponent<Image>()->sprite);
        const Rect icon = h.Find(Camera(i) + "/Icon")->WorldRect();
        const Rect label = h.Find(Camera(i) + "/Label")->WorldRect();
        // The space above the icon equals the space under the label, so the two are centred as one
        // block and not each by itself.
        EXPECT_EQ(icon.y - button.y, button.y + button.h - label.y - label.h) << "centred " << i;
        EXPECT_EQ(icon.x - button.x, button.x + button.w - icon.x - icon.w) << "centred " << i;
        EXPECT_EQ(label.x - button.x, button.x + button.w - label.x - label.w) << "centred " << i;
        EXPECT_EQ(h.Find(Camera(i) + "/Selected")->WorldRect().x, button.x) << "on its edge";
    }
    check(cameras, true);
    EXPECT_EQ(glyphs.size(), 10u) << "a glyph of its own for each camera";
    EXPECT_EQ(glyphs.count(""), 0u);
    EXPECT_EQ(h.Find(Camera(0))->WorldRect().x, theme::kMargin);
    // Two cameras stand side by side, so the one above camera i is i - 2: camera 2 is under 0 and
    // camera 3 under 1.
    for (int i = 2; i < CatXRiding::kCameraCount; ++i) {
        const Rect above = h.Find(Camera(i - 2))->WorldRect();
        EXPECT_EQ(h.Find(Camera(i))->WorldRect().y, above.y + above.h + theme::kGap) << i;
    }
    const Rect lastCamera = h.Find(Camera(9))->WorldRect();
    EXPECT_EQ(lastCamera.y + lastCamera.h, Engine::kCanvasHeight - theme::kMargin)
        << "down to the page's foot";
    EXPECT_EQ(h.Find(Camera(1))->WorldRect().x + h.Find(Camera(1))->WorldRect().w,
              Engine::kCanvasWidth - theme::kMargin);

    Open("3");
    std::vector<std::string> rows;
    for (int i = 0; i < CatXRiding::kGuiToggleCount; ++i) {
        const std::string row = std::string(kDisplay) + "Gui" + std::to_string(i);
        rows.push_back(row);
        // The touch height is asked of the toggle and not of its row, which is why the rows go
        // through check with touch off.
        EXPECT_GE(h.Find(row + "/Toggle")->WorldRect().h, theme::kTouchMin);
        EXPECT_TRUE(Inside(h.Find(row + "/Toggle")->WorldRect(), h.Find(row)->WorldRect()));
    }
    rows.push_back(std::string(kDisplay) + "NameTags");
    rows.push_back(std::string(kDisplay) + "TrainerIntensity");
    rows.push_back(std::string(kDisplay) + "PowerSmoothing");
    check(rows, false);
    // The rows follow one another in the order they were added, each exactly one gap below the
    // last, from the toggles through the name tags to the two sliders.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Rect above = h.Find(rows[i - 1])->WorldRect();
        EXPECT_EQ(h.Find(rows[i])->WorldRect().y, above.y + above.h + theme::kGap) << rows[i];
    }
    EXPECT_GT(h.Find(std::string(kDisplay) + "Gui0/Caption")->GetComponent<Text>()->fontSize,
              h.Find(std::string(kDisplay) + "Gui1/Caption")->GetComponent<Text>()->fontSize)
        << "hiding everything stands above the six";
    for (int i = 0; i < CatXRiding::kGuiToggleCount; ++i) {
        const std::string row = std::string(kDisplay) + "Gui" + std::to_string(i);
        const Rect caption = h.Find(row + "/Caption")->WorldRect();
        EXPECT_EQ(caption.x + caption.w + theme::kGap, h.Find(row + "/Toggle")->WorldRect().x);
    }
    for (const char* caption : {"Gui0/Caption", "Gui6/Caption", "NameTagCaption",
                                "TrainerIntensity/Caption", "PowerSmoothing/Caption"})
        EXPECT_EQ(h.Find(std::string(kDisplay) + caption)->WorldRect().x, theme::kMargin)
            << caption;
    const Rect tags = h.Find(std::string(kDisplay) + "NameTags")->WorldRect();
    const Rect arrow = h.Find(std::string(kDisplay) + "NameTags/Arrow")->WorldRect();
    EXPECT_EQ(arrow.x + arrow.w, tags.x + tags.w - theme::kGap);
    EXPECT_TRUE(Inside(h.Find(std::string(kDisplay) + "NameTags/Caption")->WorldRect(), tags));
    EXPECT_FALSE(
        h.Find(std::string(kDisplay) + "NameTags/Arrow")->GetComponent<Image>()->sprite.empty())
        << "the dropdown shows its arrow";
    EXPECT_EQ(arrow.y - tags.y, tags.y + tags.h - arrow.y - arrow.h) << "centred";
    check({std::string(kDisplay) + "NameTagCaption", std::string(kDisplay) + "NameTags"}, true);
    EXPECT_TRUE(Inside(h.Find(std::string(kDisplay) + "NameTags/Arrow")->WorldRect(),
                       h.Find(std::string(kDisplay) + "NameTags")->WorldRect()));
    for (const char* slider : {"TrainerIntensity", "PowerSmoothing"}) {
        const std::string row = std::string(kDisplay) + slider;
        // The caption and the value are each checked against the slider but not against each
        // other, since both are only required to keep clear of the track.
        check({row + "/Caption", row + "/Slider"}, false);
        check({row + "/Value", row + "/Slider"}, false);
        EXPECT_TRUE(Inside(h.Find(row + "/Value")->WorldRect(), h.Find(row)->WorldRect()));
        EXPECT_GE(h.Find(row + "/Slider")->WorldRect().h, theme::kTouchMin);
        EXPECT_TRUE(Inside(h.Find(row + "/Slider")->WorldRect(), h.Find(row)->WorldRect()));
    }

    Ride();
    // The help button is in the last row, so once it is in view the six buttons can be measured
    // against the screen together.
    ScrollToShow(std::string(kMore) + "HelpButton");
    const Rect card =
        h.Find(std::string(kMore).substr(0, std::string(kMore).size() - 1))->WorldRect();
    std::vector<std::string> buttons;
    for (const char* b : {"WaveButton", "ChatButton", "FeedbackButton", "CamerasButton",
                          "DisplayButton", "HelpButton"})
        buttons.push_back(std::string(kMore) + b);
    // check has already tested the buttons against the screen and each other. Its boxes are used
    // again to see that none reaches out of the card.
    for (const Rect& r : check(buttons, true)) EXPECT_TRUE(Inside(r, card));
    const Rect first = h.Find(buttons[0])->WorldRect();
    const Rect last = h.Find(buttons[5])->WorldRect();
    // The first button touches the left padding and the sixth the right one, with the sixth
    // entirely below the first, so the rows fill the width of the card.
    EXPECT_EQ(first.x, card.x + theme::kPadding);
    EXPECT_EQ(last.x + last.w, card.x + card.w - theme::kPadding) << "three to a row, edge to edge";
    EXPECT_GT(last.y, first.y + first.h) << "two rows";
    EXPECT_TRUE(Inside(h.Find(std::string(kMore) + "Heading")->WorldRect(), card));
}

}  // namespace
}  // namespace nolvi::testing
