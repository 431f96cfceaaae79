#pragma once

#include <filesystem>
#include <string>

namespace nolvi {

class QtRenderer;

// Numbered PNG files of the screen in a folder, named by what they show: 0001-login.png,
// 0004-home-side-panel.png, 0007-riding-in-ride.png ... A new one is written whenever what the
// screen shows changes in a way a rider would notice, at most one a second, and one a few
// seconds into a ride.
class QtSnapshots {
public:
    // What the screen shows, as far as a rider tells two screens apart; read from the scene.
    struct View {
        std::string page;     // the page's name ("home", "riding"); empty before the first page
        std::string overlay;  // what covers the page ("side-panel", "popup", ...); empty: none
        bool riding = false;  // riding mode
        int sensors = 0;      // connected sensors
        bool operator==(const View&) const = default;
    };
    static constexpr double kMinGap = 1.0;
    static constexpr double kIntoTheRide = 5.0;

    QtSnapshots(QtRenderer& renderer, std::filesystem::path folder);

    // Writes the current screen; the label becomes part of the file name, reduced to
    // [a-z0-9-]. Returns the file written, or an empty path when writing failed.
    std::filesystem::path Take(const std::string& label);
    // Each frame the screen is at rest, with the view and the seconds of a steady clock. A
    // change within kMinGap of the last snapshot waits for the gap to end and is then taken as
    // the screen is by then, so the last state is never lost.
    void Observe(const View& view, double now);
    // At the end of a run: a change still waiting for its gap is taken now.
    void Flush(const View& view);

    int Count() const { return count_; }
    const std::filesystem::path& Folder() const { return folder_; }

    static std::string FileLabel(const std::string& label);
    // The file label of a view; the sensor count is named when it differs from `before`.
    static std::string Label(const View& view, const View& before);

private:
    void Write(const View& view, double now, const std::string& suffix);

    QtRenderer& renderer_;
    std::filesystem::path folder_;
    int count_ = 0;
    bool taken_ = false;
    View last_;  // the view of the last snapshot
    double lastAt_ = 0;
    bool wasRiding_ = false;
    double ridingSince_ = 0;
    bool rideShotDue_ = false;
};

}  // namespace nolvi
