// What an unchanged page costs in a window. The app runs against the simulator in this process,
// in an offscreen window driven by the real frame loop at 120 frames a second, three ways in one
// run: without a window (the floor), repainting only when the picture changed, and repainting
// every frame (the reference). It prints the CPU time of each and the window's share above the
// floor; the check passes when repainting on change costs at most a tenth of the reference.
//
//   QT_QPA_PLATFORM=offscreen window_idle_bench [SECONDS per way, default 5]

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/App.h"
#include "backend/APIManager.h"
#include "platform/qt/QtAppWindow.h"
#include "platform/qt/QtBleNative.h"
#include "platform/qt/QtFrameLoop.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtSettings.h"
#include "sim/Simulator.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Figure {
    double cpu = 0;  // seconds of CPU
    double wall = 0;
    long long frames = 0;
    long long paints = 0;
};

// Runs the frame loop for a while; the window (when given) is told of every frame.
Figure Run(nolvi::App& app, nolvi::QtAppWindow* window, double seconds) {
    Figure f;
    const long long paints0 = window ? window->Paints() : 0;
    nolvi::QtFrameLoop loop([&](double dt) {
        app.Tick(dt);
        if (window) window->Frame();
    });
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    loop.Start();
    QTimer::singleShot(int(seconds * 1000), [] { QCoreApplication::exit(0); });
    QApplication::exec();
    loop.Stop();
    f.cpu = CpuSeconds() - cpu0;
    f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    f.frames = loop.Frames();
    f.paints = window ? window->Paints() - paints0 : 0;
    return f;
}

void Print(const char* way, const Figure& f) {
    std::printf("%-28s cpu %.3f s in %.2f s (%5.2f %% of a core), %lld frames, %lld paints\n", way,
                f.cpu, f.wall, 100 * f.cpu / f.wall, f.frames, f.paints);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir data;
    nolvi::sim::Simulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "window_idle_bench: the simulator did not start\n");
        return 1;
    }
    nolvi::QtPlatform::Options options;
    options.dataFolder = data.path().toStdString();
    nolvi::QtPlatform platform(options);
    platform.GetBle().SetBackend(sim.radio());
    platform.GetSettings().SetString(nolvi::APIManager::kServersUrlKey,
                                     sim.serversUrl().toStdString());
    int code = 0;
    {
        nolvi::App app(platform.Make());
        nolvi::QtRenderer renderer(app);
        nolvi::QtAppWindow window(app, renderer);
        window.resize(450, 800);
        window.show();
        // The start page settles: the server list comes in, the first page slides in.
        Run(app, &window, 2);

        const Figure floor = Run(app, nullptr, seconds);
        const Figure onChange = Run(app, &window, seconds);
        window.repaintEveryFrame = true;
        const Figure everyFrame = Run(app, &window, seconds);
        window.repaintEveryFrame = false;

        Print("no window", floor);
        Print("window, repaint on change", onChange);
        Print("window, repaint every frame", everyFrame);
        const double base = floor.cpu / floor.wall;
        const double changeCost = onChange.cpu / onChange.wall - base;
        const double everyCost = everyFrame.cpu / everyFrame.wall - base;
        std::printf(
            "the window above the floor: %.2f %% of a core on change, %.2f %% every frame\n",
            100 * changeCost, 100 * everyCost);
        const bool ok = changeCost <= everyCost / 10;
        std::printf("repaint on change %s a tenth of repainting every frame\n",
                    ok ? "costs at most" : "costs MORE than");
        code = ok ? 0 : 1;
    }
    return code;
}
