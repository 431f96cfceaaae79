#include "QtTestApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "TestDispatcher.h"

namespace nolvi::qttest {

namespace {

// One application object for the whole test program (widgets: the window's text field).
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QCoreApplication::setApplicationName(QStringLiteral("nolvi-qt-tests"));
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[9] = "qt_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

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
    PumpUntil([&] { return timer.elapsed() >= ms; }, ms + 1000, dispatcher);
}

}  // namespace nolvi::qttest
