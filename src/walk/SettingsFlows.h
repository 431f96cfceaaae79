#pragma once

#include <chrono>
#include <functional>
#include <string>

class QUrl;

namespace nolvi {
class QtDevice;
}  // namespace nolvi

namespace nolvi::walk {

// The browser of the demo and the walk: it visits loopback pages only (a plain HTTP GET on
// 127.0.0.1, as the simulator's link pages expect) and takes the app's focus while it does, so
// the app loses and regains it as after a trip to the system browser. Other addresses are
// logged and not opened.
std::function<bool(const QUrl&)> LoopbackBrowser(QtDevice& device);

// The FTP settings as a rider reaches them after a ride: without a TrainingPeaks link they lead
// to the connected services, where TrainingPeaks is linked through the browser; back on the FTP
// settings the manual source is chosen and an FTP picked through the picker's script; it ends
// on the home page. Reports once, with the error text on failure.
class FtpSettings {
public:
    using Done = std::function<void(const std::string& error)>;
    FtpSettings(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

    // The FTP the picker is answered with.
    static constexpr int kFtp = 262;

private:
    enum class Stage {
        Idle,
        WaitServices,
        WaitLinked,
        HoldLinked,
        WaitFtpPage,
        WaitManual,
        WaitSaved,
        HoldSaved,
        WaitHome,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
};

}  // namespace nolvi::walk
