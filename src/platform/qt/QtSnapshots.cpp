/*
 * Decides when the screen is worth saving and writes it as a numbered PNG. Observe is fed a view
 * each frame and compares it with the view of the last snapshot; Write builds the name, has Take
 * save the image, and records view and time for the next comparison.
 */
#include "platform/qt/QtSnapshots.h"

#include <cstdio>
#include <system_error>

#include "platform/Log.h"
#include "platform/qt/QtRenderer.h"

namespace nolvi {

QtSnapshots::QtSnapshots(QtRenderer& renderer, std::filesystem::path folder)
    : renderer_(renderer), folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) Log::Error("Snapshots: cannot create " + folder_.string() + ": " + ec.message());
}

std::string QtSnapshots::FileLabel(const std::string& label) {
    // Page names come from scene data; keep the file name plain whatever they hold.
    std::string out;
    // Each run of other characters becomes a single dash, with none at either end: " Side  Panel!"
    // gives "side-panel".
    for (char c : label) {
        if (out.size() >= 48) break;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain)
            out += c;
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "screen" : out;
}

std::string QtSnapshots::Label(const View& view, const View& before) {
    std::string label = view.page.empty() ? "start" : view.page;
    if (!view.overlay.empty()) label += " " + view.overlay;
    if (view.riding) label += " in ride";
    // With page "home", two sensors now and one before, the label is "home 2 sensors"; with no
    // change it is just "home".
    if (view.sensors != before.sensors) label += " " + std::to_string(view.sensors) + " sensors";
    return label;
}

std::filesystem::path QtSnapshots::Take(const std::string& label) {
    char number[16];
    // Counted before saving, so a failed save uses up its number.
    std::snprintf(number, sizeof number, "%04d", ++count_);
    const auto path = folder_ / (std::string(number) + "-" + FileLabel(label) + ".png");
    if (!renderer_.SavePng(path.string())) return {};
    Log::Info("Snapshots: wrote " + path.string());
    return path;
}

void QtSnapshots::Write(const View& view, double now, const std::string& suffix) {
    // The label compares sensors with last_, so it must be built before last_ is replaced below.
    Take(FileLabel(Label(view, last_)) + suffix);
    taken_ = true;
    last_ = view;
    lastAt_ = now;
}

void QtSnapshots::Observe(const View& view, double now) {
    if (view.riding && !wasRiding_) {
        ridingSince_ = now;
        rideShotDue_ = true;
    }
    wasRiding_ = view.riding;
    // A ride that ends early cancels its pending shot.
    if (!view.riding) rideShotDue_ = false;
    if (!taken_) {
        Write(view, now, "");
        return;
    }
    if (now - lastAt_ < kMinGap) return;
    // A changed view goes first and the ride shot stays due. With a ride from 10.0 and a change
    // saved at 14.5, the ride shot comes at 15.5, once the gap is over.
    if (!(view == last_)) {
        Write(view, now, "");
    } else if (rideShotDue_ && now - ridingSince_ >= kIntoTheRide) {
        rideShotDue_ = false;
        Write(view, now, "-after-5-s");
    }
}

void QtSnapshots::Flush(const View& view) {
    if (taken_ && !(view == last_)) Write(view, lastAt_ + kMinGap, "");
}

}  // namespace nolvi
