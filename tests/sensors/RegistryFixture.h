#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "link/MobileGateway.h"
#include "platform/Base64.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "support/Harness.h"

namespace nolvi::testing {

inline std::string Full(const std::string& id) {
    return "0000" + id + "-0000-1000-8000-00805F9B34FB";
}

inline std::string LowerText(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The plug-in played as a small radio: devices that advertise, answer a connect with their
// services and characteristics (or drop it), and confirm subscriptions. Answers arrive on the
// next frame, as the plug-in's messages do.
class FakeRadio {
public:
    struct Device {
        Device(std::string a, std::string n, std::vector<std::string> t,
               std::vector<std::pair<std::string, std::string>> c = {})
            : address(std::move(a)),
              name(std::move(n)),
              tags(std::move(t)),
              characteristics(std::move(c)) {}
        std::string address;
        std::string name;
        std::vector<std::string> tags;
        std::vector<std::pair<std::string, std::string>> characteristics;  // (service, char)
        int drops = 0;                      // connects dropped before one succeeds
        bool answerConnect = true;          // false: a connect gets no answer at all
        std::vector<std::string> withheld;  // characteristics whose subscription is not confirmed
    };

    explicit FakeRadio(TestBle& ble) : ble_(ble) {
        ble_.SetCallHook(
            [this](const std::string& m, const std::vector<std::string>& a) { OnCall(m, a); });
    }

    Device& Add(Device d) {
        const std::string address = d.address;
        devices_.insert_or_assign(address, std::move(d));
        return devices_.at(address);
    }
    Device& operator[](const std::string& address) { return devices_.at(address); }

    static Device Strap(const std::string& address) {
        return {address, "HRM Strap", {"hr"}, {{Full("180D"), Full("2A37")}}};
    }
    static Device PowerMeter(const std::string& address, const std::string& name = "Assioma") {
        return {
            address, name, {"power"}, {{Full("1818"), Full("2A65")}, {Full("1818"), Full("2A63")}}};
    }

private:
    void OnCall(const std::string& method, const std::vector<std::string>& args) {
        if (method == "androidBluetoothInitialize") ble_.Post("Initialized");
        if (method == "androidBluetoothScanForPeripheralsWithServices")
            for (const auto& [address, d] : devices_)
                for (const auto& tag : d.tags)
                    ble_.Post("DiscoveredPeripheral~" + address + "~" + d.name + "~" + tag);
        if (method == "androidBluetoothConnectToPeripheral" && !args.empty()) {
            auto it = devices_.find(args[0]);
            if (it == devices_.end() || !it->second.answerConnect) return;
            Device& d = it->second;
            if (d.drops > 0) {
                --d.drops;
                ble_.Post("DisconnectedPeripheral~" + d.address);
                return;
            }
            ble_.Post("ConnectedPeripheral~" + d.address);
            for (const auto& [service, charac] : d.characteristics) {
                ble_.Post("DiscoveredService~" + d.address + "~" + service);
                ble_.Post("DiscoveredCharacteristic~" + d.address + "~" + service + "~" + charac);
            }
        }
        // Reads (the power feature) answer with four zero bytes: no distributed system.
        if (method == "androidReadCharacteristic" && args.size() == 3)
            ble_.Post("DidUpdateValueForCharacteristic~" + args[0] + "~" + LowerText(args[2]) +
                      "~AAAAAA==");
        if (method == "androidSubscribeCharacteristic" && args.size() == 3) {
            auto it = devices_.find(args[0]);
            if (it == devices_.end()) return;
            const auto& w = it->second.withheld;
            if (std::find(w.begin(), w.end(), args[2]) != w.end()) return;
            ble_.Post("DidUpdateNotificationStateForCharacteristic~" + args[0] + "~" +
                      LowerText(args[2]));
        }
    }

    TestBle& ble_;
    std::map<std::string, Device> devices_;
};

// The whole app on the test platform, with the radio in place of the plug-in.
class RegistryFixture : public ::testing::Test {
protected:
    using State = SensorMenuItem::State;

    AppHarness h;
    FakeRadio radio{h.platform().ble()};

    SensorManager& sm() { return *SensorManager::instance; }

    // A scan, long enough for the hits to become rows.
    void Scan() {
        sm().ScanAndConnect();
        h.Advance(1);
    }

    SensorMenuItem* Row(const std::string& address, const std::string& service) {
        SensorMenuItem* found = nullptr;
        for (SensorMenuItem* r : sm().Rows())
            if (r->ble_Address == address && SensorMenuItem::UuidMatch(r->service, service))
                found = r;
        return found;
    }
    // A row's child shown (the sensor panel itself may be off screen).
    static bool Shows(SensorMenuItem* row, const char* child) {
        Node* n = row->GetNode().Find(child);
        return n && n->ActiveSelf();
    }
    // The plug-in reports a device once per scan, under its first service; a device's further
    // services reach the registry as hits of their own.
    void Hit(const std::string& address, const std::string& name, const std::string& tag) {
        sm().AddDevice(address, name, tag);
    }

    SensorMenuItem* RowNamed(const std::string& name) {
        for (SensorMenuItem* r : sm().Rows())
            if (r->ble_Name == name) return r;
        return nullptr;
    }

    void Notify(const std::string& address, const std::string& charac,
                const std::vector<std::uint8_t>& bytes) {
        h.platform().ble().Post("DidUpdateValueForCharacteristic~" + address + "~" + charac + "~" +
                                EncodeBase64(bytes));
    }

    void LogIn(int superUser = 0) {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->super_user = superUser;
        LoginManager::instance->loggedInUserInfo = user;
        // These tests read the gateway's queue with no link running: the keep-alive restart
        // (nothing sent for 10 s) would empty it.
        MobileGateway::instance->CancelInvoke("KeepAlive");
    }

    // The set_remote_sensor / use_screen_* / set_feedback_intensity messages queued for the Screen
    // App, in order.
    std::vector<std::string> ScreenAppFrames() const {
        std::vector<std::string> out;
        for (const auto& frame : MobileGateway::instance->PendingPackets()) {
            const auto json = nlohmann::json::parse(frame.substr(0, frame.size() - 3));
            const std::string request = json.value("request", "");
            if (request == "set_remote_sensor" || request.rfind("use_screen_", 0) == 0 ||
                request == "set_feedback_intensity")
                out.push_back(request + ":" + json["payload"].value("message", ""));
        }
        return out;
    }
    void ClearFrames() { MobileGateway::instance->ClearSendQueue(); }

    std::string Pref(const char* key) { return h.platform().settings().GetString(key, "<none>"); }

    // The riding page shown, as a rider opens it; its sensor lists lie below its first screen.
    void OpenRidingPage() {
        h.Advance(3);  // the start-up's own page first
        // This fixture serves no web API: the start-up's server popup would cover the page.
        h.Find("MobileAPP/CustomPopup")->SetActive(false);
        PageManager::instance->JumpToPage("10", "0");
        h.Advance(2);
    }
    // A row's child ("ConnectButton", "Status"); rows share their names, so not by path.
    static Node* Child(SensorMenuItem* row, const char* child) {
        return row->GetNode().Find(child);
    }
};

}  // namespace nolvi::testing
