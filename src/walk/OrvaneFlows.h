#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace nolvi::walk {

// The Orvane pages' names in the snapshots and status ("Orvane library", "Orvane detail",
// "Orvane edit"); nothing for any other page.
std::optional<std::string> OrvanePageName(const std::string& key);
// Whether the library page shows its upload section.
bool OrvaneUploadShown();

// The Orvane roads as a rider uses them: opened from the side panel, sorted by length, the
// rider's own road `roadId` opened, its description edited and saved, its share code fetched
// (popup answered), a friend's road imported by `importCode` in the upload section, back in the
// library where the imported road shows, and the own road's detail page opened again (where it
// ends). The library, the edit page, the upload section and the library with the imported road
// stay `hold` seconds, the rest a glance. Reports once, with the error text on failure.
class OrvaneRoadsTour {
public:
    using Done = std::function<void(const std::string& error)>;
    static constexpr int kDemoRoad = 901;
    static constexpr const char* kImportCode = "PAT-903-SHARE";

    // Each stage is given this long (seconds) before the tour counts as failed.
    static constexpr double kStageSeconds = 15;

    OrvaneRoadsTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5,
                    int roadId = kDemoRoad, std::string importCode = kImportCode,
                    double stageSeconds = kStageSeconds);

    void Start();
    void Frame();
    // "Orvane roads: 2 own, shared DEMO-901, imported PAT-903-SHARE"
    const std::string& Fact() const { return fact_; }

private:
    enum class Stage {
        Idle,
        WaitHome,
        WaitPanel,
        WaitLibrary,
        HoldLibrary,
        WaitSorted,
        HoldSorted,
        WaitDetail,
        HoldDetail,
        WaitEditTab,
        WaitEdit,
        HoldEdit,
        WaitSaved,
        HoldSaved,
        WaitShare,
        HoldShare,
        WaitShareClosed,
        WaitLibraryAgain,
        WaitUpload,
        HoldUpload,
        WaitImported,
        HoldImported,
        WaitImportedRow,
        HoldImportedRow,
        WaitFinal,
        HoldFinal,
        Done
    };
    void Finish(const std::string& error);
    void Next(Stage stage);
    // Taps the library row of the road with that id; false while it is not there.
    bool TapRow(int id);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    int roadId_;
    std::string importCode_;
    double stageSeconds_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string description_, code_, fact_;
    int ownRoads_ = 0;
    int libraryBefore_ = 0;
};

}  // namespace nolvi::walk
