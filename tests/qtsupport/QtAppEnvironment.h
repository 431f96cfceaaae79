#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolvi::qtsupport {

// One Qt application object (QCoreApplication, QGuiApplication or QApplication) for a whole
// test program: made before the first test, offscreen, and gone after the last one, so that
// Qt's caches are released before the process ends.
template <class QtApp>
class QtAppEnvironment : public ::testing::Environment {
public:
    explicit QtAppEnvironment(std::string name) : name_(std::move(name)) {}
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        argv_[0] = name_.data();
        app_ = std::make_unique<QtApp>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QtApp> app_;
};

// Registers the environment; use at namespace scope:
//   const bool registered = RegisterQtApp<QGuiApplication>("shell_snapshots");
template <class QtApp>
bool RegisterQtApp(const std::string& name) {
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment<QtApp>(name));
    return true;
}

}  // namespace nolvi::qtsupport
