/*
 * Runs the program as a separate process with temporary data and picture folders, then checks its
 * exit and what it left behind. One test expects a full set of pictures from the demo, the other a
 * refusal of unsuitable options.
 */
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "QtTestApp.h"
#include "TempFolder.h"

namespace nolvi::qttest {
namespace {

TEST(ScreenshotsProgramTest, TheDemoWritesAPictureOfEachMainPageAndTutorialScreen) {
    TempFolder data, shots;
    // A folder inside the temporary one that does not exist yet, so the program has to create it.
    const QString dir = QString::fromStdString((shots.Path() / "shots").string());
    const Outcome r = RunProgram(
        {"--demo", "--screenshots", dir, "--data", QString::fromStdString(data.Path().string())},
        90000);
    // Checked first, since the exit code means something only after a normal exit.
    ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("screenshots: done"));
    const auto size = shots.Path() / "shots" / "1080x1920";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(size))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting compares characters, which puts "Screen 10-0.png"
    // before "Screen 2-0.png" in the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Screen 1-0.png", "Screen 10-0.png", "Screen 2-0.png",
                                        "Screen 3-0.png", "Screen 4-0.png", "Screen 5-0.png",
                                        "Screen 6-0.png", "Screen 9-0.png", "Screen Tutorial 0.png",
                                        "Screen Tutorial 1.png", "Screen Tutorial 2.png"}));
    for (const auto& name : names) EXPECT_GT(std::filesystem::file_size(size / name), 1000u);
}

TEST(ScreenshotsProgramTest, TheOptionNeedsTheDemo) {
    TempFolder data, shots;
    const QString dir = QString::fromStdString(shots.Path().string());
    const QString dataDir = QString::fromStdString(data.Path().string());
    // Pictures are refused both without the demo and when the demo is combined with --walk; either
    // way the exit code is 2.
    for (const QStringList& args :
         {QStringList{"--screenshots", dir, "--data", dataDir},
          QStringList{"--demo", "--walk", "--screenshots", dir, "--data", dataDir}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome r = RunProgram(args, 20000);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("--screenshots takes the pictures of the demo"));
    }
}

}  // namespace
}  // namespace nolvi::qttest
