/*
 * Saves a PNG of each listed page and then of each tutorial screen. StartTakingScreenShots checks
 * the settings and starts the page coroutine, which starts the tutorial coroutine once its list is
 * done. A folder or capture that fails in either one ends the run through Finish(false); the end
 * of the tutorial list reports Finish(true).
 */
#include "app/ScreenShotTaker.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

namespace {

void ShowTutorialScreen(int nr) {
    if (LoginManager* login = LoginManager::instance) login->ShowTutorialScreen(nr);
}

bool EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // The return value is also false for a folder that already exists, so the error code decides.
    std::filesystem::create_directories(folder, ec);
    if (!ec) return true;  // made, or there already (a file in its place is an error)
    Log::Error("ScreenShotTaker: cannot create the folder " + folder.string() +
               (ec ? " (" + ec.message() + ")" : std::string()));
    return false;
}

}  // namespace

// Shortest text that reads back as the same double: 2 gives "2" and 2.5 gives "2.5". Page keys and
// file names both use it, so they match.
std::string ScreenShotTaker::Number(double value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

Vec2 ScreenShotTaker::GetMainGameViewSize() {
    return {Engine::kCanvasWidth, Engine::kCanvasHeight};
}

std::string ScreenShotTaker::SizeFolder() const {
    const Vec2 size = GetMainGameViewSize();
    return FolderPath + "/" + Number(size.x) + "x" + Number(size.y);
}

std::string ScreenShotTaker::ScreenFile(const std::pair<double, double>& screen) const {
    return SizeFolder() + "/Screen " + Number(screen.first) + "-" + Number(screen.second) + ".png";
}

std::string ScreenShotTaker::TutorialFile(int nr) const {
    return SizeFolder() + "/Screen Tutorial " + Number(nr) + ".png";
}

void ScreenShotTaker::StartTakingScreenShots() {
    if (Screens.empty()) {
        Log::Error("Please fill in at least one screen");
        return;
    }
    if (FolderPath.empty()) {
        Log::Error("Please fill a folder path");
        return;
    }
    StartCoroutine(TakeScreenshots(), "TakeScreenshots");
}

bool ScreenShotTaker::TakeScreenShot(const std::string& filePath) {
    Log::Info(filePath);
    // A platform without screen capture counts as a failed shot.
    const auto& capture = GetEngine().GetPlatform().screenCapture;
    if (capture && capture->CaptureToPng(filePath)) return true;
    Log::Error("ScreenShotTaker: could not capture the screen into " + filePath);
    return false;
}

bool ScreenShotTaker::CreateFolders() {
    return EnsureFolder(FolderPath) && EnsureFolder(SizeFolder());
}

void ScreenShotTaker::Finish(bool ok) {
    if (onFinished) onFinished(ok);
}

Routine ScreenShotTaker::TakeScreenshots() {
    ShowTutorialScreen(-1);
    if (!CreateFolders()) {
        Finish(false);
        co_return;
    }
    // A copy: the list may be changed while the run waits.
    const auto screens = Screens;
    for (const auto& screen : screens) {
        if (PageManager* pm = PageManager::instance)
            pm->JumpToPage(Number(screen.first), Number(screen.second));
        // The page gets two seconds to appear before the capture; shortening this risks pictures
        // of a page still changing.
        co_await Wait(2.0);
        if (!TakeScreenShot(ScreenFile(screen))) {
            Finish(false);
            co_return;
        }
        co_await Wait(0.5);
    }
    // Finish is left to the tutorial coroutine, so success is reported once, after both lists.
    StartCoroutine(TakeScreenshotsTutorial(), "TakeScreenshotsTutorial");
}

Routine ScreenShotTaker::TakeScreenshotsTutorial() {
    if (!CreateFolders()) {
        Finish(false);
        co_return;
    }
    // Copied for the same reason as the page list; an empty list goes straight to Finish(true).
    const auto tutorials = TutorialScreens;
    for (int nr : tutorials) {
        ShowTutorialScreen(nr);
        co_await Wait(0.5);
        if (!TakeScreenShot(TutorialFile(nr))) {
            Finish(false);
            co_return;
        }
        co_await Wait(0.5);
    }
    ShowTutorialScreen(-1);
    Finish(true);
}

}  // namespace nolvi
