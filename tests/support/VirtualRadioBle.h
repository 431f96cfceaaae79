#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sim/TrafficLog.h"
#include "sim/VirtualRadio.h"
#include "support/HarnessBase.h"
#include "support/TestBle.h"

namespace nolvi::testing {

// The simulator's virtual radio behind the test platform's plug-in: the app's plug-in calls go
// on to the radio (the test plug-in still records them), and the radio's messages reach the
// app's receiver through the engine's dispatcher. The radio's clock moves only here, by one
// frame before each app tick, so what falls due in a frame is handled in that frame's tick, on
// the main thread. Header-only: only tests that link the simulator include it.
class VirtualRadioBle {
public:
    explicit VirtualRadioBle(HarnessBase& h) : h_(h), radio_(log_) {
        h_.platform().ble().SetCallHook(
            [this](const std::string& method, const std::vector<std::string>& args) {
                radio_.Call(method, args);
            });
        radio_.SetReceiver(
            [this](const std::string& message) { h_.platform().ble().Post(message); });
    }
    ~VirtualRadioBle() {
        h_.platform().ble().SetCallHook(nullptr);
        radio_.SetReceiver(nullptr);
    }
    VirtualRadioBle(const VirtualRadioBle&) = delete;
    VirtualRadioBle& operator=(const VirtualRadioBle&) = delete;

    sim::VirtualRadio& radio() { return radio_; }
    sim::TrafficLog& log() { return log_; }

    // As HarnessBase::Advance, with the radio moved on by each frame before its tick.
    void Advance(double seconds) {
        if (!(seconds > 0)) return;
        auto frames = static_cast<long long>(std::llround(seconds / HarnessBase::kFrame));
        if (static_cast<double>(frames) * HarnessBase::kFrame < seconds - 1e-9) ++frames;
        for (long long i = 0; i < frames; ++i) Frame();
    }
    // Frames until pred holds (checked first) or maxSeconds passed.
    bool RunUntil(const std::function<bool()>& pred, double maxSeconds) {
        for (double t = 0; !pred(); t += HarnessBase::kFrame) {
            if (t >= maxSeconds - 1e-9) return false;
            Frame();
        }
        return true;
    }

    // The plug-in calls the radio logged on its "ble" channel, each as the method and its
    // arguments joined by blanks; only those of `method` when one is given.
    std::vector<std::string> Calls(const std::string& method = {}) const {
        std::vector<std::string> out;
        for (const auto& e : log_.entries(QStringLiteral("ble"))) {
            const std::string kind = e.kind.toStdString();
            if (!method.empty() && kind != method) continue;
            std::string line = kind;
            for (const auto& field : e.form) line += " " + field.second.toStdString();
            out.push_back(line);
        }
        return out;
    }

private:
    void Frame() {
        radio_.Advance(HarnessBase::kFrame);
        h_.StepFrames(1);
    }

    HarnessBase& h_;
    sim::TrafficLog log_;
    sim::VirtualRadio radio_;
};

}  // namespace nolvi::testing
