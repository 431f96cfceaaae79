#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace nolvi {

// A developer's tool: walks through pages and tutorial screens and saves a PNG of each in a
// folder named after the view size ("<FolderPath>/1080x1920/Screen 2-0.png"), so one run
// captures every screen at that size. Not part of the app on a phone.
class ScreenShotTaker : public Component {
public:
    std::string FolderPath;
    // Pages as (category, id).
    std::vector<std::pair<double, double>> Screens;
    std::vector<int> TutorialScreens;
    // When given: told once how a started run ended (false: a folder or a capture failed).
    std::function<void(bool ok)> onFinished;

    // Checks the settings and starts the run.
    void StartTakingScreenShots();
    // Logs the path and captures the screen into that PNG file; false when it could not.
    bool TakeScreenShot(const std::string& filePath);
    // The width and height of the view the app draws.
    static Vec2 GetMainGameViewSize();

    // The run's files.
    std::string SizeFolder() const;
    std::string ScreenFile(const std::pair<double, double>& screen) const;
    std::string TutorialFile(int nr) const;

    // A number in its shortest decimal form: 2 as "2", 2.5 as "2.5".
    static std::string Number(double value);

private:
    Routine TakeScreenshots();
    Routine TakeScreenshotsTutorial();
    bool CreateFolders();
    void Finish(bool ok);
};

}  // namespace nolvi
