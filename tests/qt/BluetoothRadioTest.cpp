#include "platform/qt/QtBluetoothRadio.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QtTestApp.h"
#include "TempFolder.h"
#include "platform/Log.h"

namespace nolvi::qttest {
namespace {

constexpr const char* kNotEnabled = "Error~Bluetooth LE Not Enabled";

bool HasAdapter() {
    return QtBluetoothRadio::FindAdapter().state == QtBluetoothRadio::Adapter::State::Ready;
}

// Messages and log lines of one radio; the log sink may be called from any thread.
struct Capture {
    std::mutex mutex;
    std::vector<std::string> messages;
    std::vector<std::string> logged;

    explicit Capture(QtBluetoothRadio& radio) {
        radio.SetReceiver([this](const std::string& m) {
            std::lock_guard lock(mutex);
            messages.push_back(m);
        });
        Log::SetSink([this](LogKind, const std::string& m) {
            std::lock_guard lock(mutex);
            logged.push_back(m);
        });
    }
    ~Capture() { Log::SetSink(nullptr); }
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex);
        return messages;
    }
    bool Logged(const std::string& part) {
        std::lock_guard lock(mutex);
        return std::any_of(logged.begin(), logged.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Pumps until `count` messages came, then a little longer to see that no more follow.
    std::vector<std::string> Await(std::size_t count) {
        PumpUntil([&] { return Messages().size() >= count; }, 5000);
        PumpFor(100);
        return Messages();
    }
};

// This machine has no adapter: every radio call that needs one is answered with the error the
// registry resets on, and the app's answer to it (an enable, a de-initialise) starts no loop.
TEST(BluetoothRadioTest, WithoutAnAdapterCallsAreRefusedClearly) {
    if (HasAdapter()) GTEST_SKIP() << "this machine has a powered Bluetooth adapter";
    QtBluetoothRadio radio;
    Capture capture(radio);

    radio.Call("androidBluetoothInitialize", {"true", "false"});
    EXPECT_EQ(capture.Await(1), (std::vector<std::string>{kNotEnabled}));
    EXPECT_TRUE(capture.Logged("BLE: no powered Bluetooth adapter; initialising refused"));

    radio.Call("androidBluetoothEnable", {"true"});
    radio.Call("androidBluetoothDeInitialize", {});
    EXPECT_EQ(capture.Await(2), (std::vector<std::string>{kNotEnabled, "DeInitialized"}));

    radio.Call("androidBluetoothScanForPeripheralsWithServices", {"180D|1818", "false", "0"});
    radio.Call("androidBluetoothConnectToPeripheral", {"AA:BB:CC:DD:EE:FF"});
    EXPECT_EQ(capture.Await(4),
              (std::vector<std::string>{kNotEnabled, "DeInitialized", kNotEnabled, kNotEnabled}));
    // A disconnect of a device never connected is answered at once, as the app waits for it.
    radio.Call("androidBluetoothDisconnectPeripheral", {"aa:bb:cc:dd:ee:ff"});
    EXPECT_EQ(capture.Await(5).back(), "DisconnectedPeripheral~AA:BB:CC:DD:EE:FF");
}

// Bad calls and the background relay are logged and dropped: nothing comes back, no crash,
// and the relay's update (from the road server's thread, many times a second) is said once.
TEST(BluetoothRadioTest, BadCallsAndTheRelayAreLoggedAndDropped) {
    QtBluetoothRadio radio;
    Capture capture(radio);

    radio.Call("androidWriteCharacteristic",
               {"AA:BB:CC:DD:EE:FF", "1818", "2A66", "AA=A", "1", "true"});
    radio.Call("androidBluetoothConnectToPeripheral", {});
    radio.Call("NolviStartBackground", std::vector<std::string>(20, ""));
    std::thread road([&] {
        for (int i = 0; i < 50; ++i) radio.Call("NolviUpdate", {"1.5", "200"});
    });
    road.join();
    radio.Call("androidBluetoothLog", {"hello~there"});
    EXPECT_TRUE(capture.Await(0).empty());

    EXPECT_TRUE(
        capture.Logged("BLE: refused a call: androidWriteCharacteristic: argument 4 "
                       "(base64 data) is not valid"));
    EXPECT_TRUE(capture.Logged(
        "BLE: refused a call: androidBluetoothConnectToPeripheral: takes 1 arguments, got 0"));
    EXPECT_TRUE(capture.Logged("NolviStartBackground ignored"));
    EXPECT_TRUE(capture.Logged("BLE plug-in log: hello-there"));
    std::lock_guard lock(capture.mutex);
    EXPECT_EQ(std::count_if(capture.logged.begin(), capture.logged.end(),
                            [](const std::string& l) {
                                return l.find("NolviUpdate ignored") != std::string::npos;
                            }),
              1);
}

// The program says which radio it took: the virtual one is the demo's only, and a plain run
// without an adapter stays without sensors.
TEST(BluetoothRadioTest, TheProgramSaysWhichRadioItTook) {
    const struct {
        QStringList args;
        QString says;
    } runs[] = {
        {{"--headless", "--quit-after", "0.5"},
         HasAdapter() ? QString("BLE: Qt Bluetooth on adapter ")
                      : QString("BLE: no Bluetooth adapter here")},
        {{"--demo", "--headless", "--quit-after", "0.5"}, "BLE: demo, using the virtual radio"},
    };
    for (const auto& run : runs) {
        TempFolder data;
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral(NOLVI_PROGRAM),
                run.args + QStringList{"--data", QString::fromStdString(data.Path().string())});
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(PumpUntil([&] { return p.state() == QProcess::NotRunning; }, 30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        // One line for the choice.
        EXPECT_EQ(err.count("using the virtual radio") + err.count("BLE: Qt Bluetooth on adapter") +
                      err.count("BLE: no Bluetooth adapter here"),
                  1)
            << err.toStdString();
        EXPECT_EQ(err.contains("using the virtual radio"), run.args.contains("--demo"))
            << err.toStdString();
        EXPECT_TRUE(err.contains(run.says)) << err.toStdString();
    }
}

}  // namespace
}  // namespace nolvi::qttest
