#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nolvi::walk {

// The demo's virtual trainer: the kind --trainer asked for ("ftms", "kickr-bike") and its
// address. Empty outside the demo.
struct DemoTrainer {
    std::string kind;
    std::string address;
};

// The status line's name of the trainer the power comes from: the demo's trainer by the kind
// asked for, any other by its advertised name (its driver's kind when it has none), blanks as
// "_"; "-" while no trainer gives power.
std::string TrainerField(const std::string& address, const std::string& name,
                         const std::string& typeLabel, const DemoTrainer& demo);

// The power the app reads now (the power meter's, else the trainer's), in watts.
std::optional<int> CurrentPower();

// The road the roads page shows as "NAME k/N" (its place among the started roads), or "-".
std::string RoadShown();

// The line printed once a second in headless mode. Fields the app cannot tell yet read "-".
// While no Screen App is connected, its field shows the PIN the simulated one shows.
std::string StatusLine(const DemoTrainer& demo);
// Where the status line reads the simulated Screen App's PIN (empty while it shows none).
void SetScreenPinSource(std::function<std::string()> pin);

// What the screen shows, as far as a rider tells two screens apart, read from the scene.
struct ScreenView {
    std::string page;     // the page's name ("home", "riding", "login"); empty before any page
    std::string overlay;  // what covers the page ("side-panel", "popup-...", "test-panel")
    bool riding = false;  // the riding page's riding mode
    int sensors = 0;      // connected sensors
    bool atRest = false;  // no page slides, the side panel is still, no road card glides
    std::string road;     // on the roads page: the road shown, "NAME k/N"
};
ScreenView CurrentView();

}  // namespace nolvi::walk
