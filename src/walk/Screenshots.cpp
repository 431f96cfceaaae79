/*
 * Logs in through AutoLogin, then has a ScreenShotTaker component capture a fixed list of pages
 * and tutorial screens, and passes its result on. The login callback just raises loggedIn_; Frame
 * sees the flag after login_->Frame() has returned and starts the capture. Start has to come
 * first, because AutoLogin ignores frames while it is idle.
 */
#include "walk/Screenshots.h"

#include <utility>

#include "app/ScreenShotTaker.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi::walk {

Screenshots::Screenshots(Account account, std::string folder, Done done)
    : folder_(std::move(folder)), done_(std::move(done)) {
    login_ = std::make_unique<AutoLogin>(std::move(account), [this](const std::string& error) {
        if (!error.empty()) {
            PrintLine("screenshots: the login failed: " + error);
            Finish(false);
            return;
        }
        loggedIn_ = true;
    });
}

Screenshots::~Screenshots() = default;

void Screenshots::Start() {
    login_->Start();
}

void Screenshots::Frame() {
    if (finished_) return;
    login_->Frame();
    if (!loggedIn_) return;
    // Cleared so that TakeThem runs once; later frames reach a finished login, which ignores them.
    loggedIn_ = false;
    TakeThem();
}

void Screenshots::TakeThem() {
    Node* app = Engine::Get().Root().Find("MobileAPP");
    if (!app) {
        Finish(false);
        return;
    }
    // The tutorial screens are built before the pages: over them, or their pictures would show
    // the page below.
    if (Node* tutorials = app->Find("TutorialScreens")) tutorials->SetAsLastSibling();
    auto& taker = app->AddChild("ScreenShotTaker")->AddComponent<ScreenShotTaker>();
    taker.FolderPath = folder_;
    // Home, the Screen Apps, the profile, equipment, roads, events, workouts, riding.
    taker.Screens = {{2, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {9, 0}, {10, 0}};
    taker.TutorialScreens = {0, 1, 2};
    // The callback holds a bare this, so this object has to outlive the capture.
    taker.onFinished = [this](bool ok) { Finish(ok); };
    PrintLine("screenshots: logged in; capturing " + std::to_string(taker.Screens.size()) +
              " pages and " + std::to_string(taker.TutorialScreens.size()) +
              " tutorial screens into " + taker.SizeFolder());
    taker.StartTakingScreenShots();
}

void Screenshots::Finish(bool ok) {
    // A failed login, a missing app node and the taker's callback all end here; the first result
    // wins.
    if (finished_) return;
    finished_ = true;
    PrintLine(ok ? "screenshots: done" : "screenshots: failed");
    if (done_) done_(ok);
}

}  // namespace nolvi::walk
