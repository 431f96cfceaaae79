/*
 * Registers the QApplication for the Qt tests and gives them a wait that alternates dispatcher
 * work, a check of the condition and short event loop runs.
 */
#include "QtTestApp.h"
#include "qtsupport/QtAppEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "TestDispatcher.h"

namespace nolvi::qttest {

namespace {

[[maybe_unused]] const bool registered = qtsupport::RegisterQtApp<QApplication>("qt_tests");

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs, TestDispatcher* dispatcher) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (dispatcher) dispatcher->Run();
        if (done()) return true;
        if (timer.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void PumpFor(int ms, TestDispatcher* dispatcher) {
    QElapsedTimer timer;
    timer.start();
    // The condition ends the wait by itself, so the limit sits 1000 ms later: PumpFor(50) stops at
    // 50, well before 1050.
    PumpUntil([&] { return timer.elapsed() >= ms; }, ms + 1000, dispatcher);
}

}  // namespace nolvi::qttest
