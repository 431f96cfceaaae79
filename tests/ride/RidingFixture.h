#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "link/GatewayFixture.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/ScreenSensors.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"

namespace nolvi::testing {

// The riding page's first screen (the ride) and what lies below it (the sensor lists).
inline constexpr const char* kRide = "MobileAPP/Pages/10-0/Content/Ride/";
inline constexpr const char* kSensorPanel = "MobileAPP/Pages/10-0/Content/Sensors/";

inline constexpr const char* kRoadUuid = "srv-road-1";

// One road of "roads/started" as the web API writes it.
inline nlohmann::json Road(const std::string& uuid, const std::string& name, int type = 0,
                           const std::string& tcpPort = "7100") {
    return {{"uuid", uuid},           {"name", name},
            {"label", "Col " + name}, {"ip", "127.0.0.1"},
            {"tcpPort", tcpPort},     {"udpPort", "7101"},
            {"type", type},           {"event_id", 77},
            {"gen_scene", ""},        {"country", {{"code1", "FR"}}}};
}

inline TestHttp::Reply Roads(const std::vector<nlohmann::json>& list) {
    return TestHttp::Reply{200, Envelope(200, nlohmann::json(list).dump())};
}

class RidingFixture : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        h.platform().http().Route("GET", "roads/started", TestHttp::Reply::Never());
        // A road's segments, asked for when a ride finds its road: none unless a test says.
        h.platform().http().Route(
            "GET", "segment/all",
            TestHttp::Reply{200, Envelope(200, R"({"normal":[],"reversed":[]})")});
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        gatewaySocket = Socket();
        // Reports and acknowledgement of the Screen App "sA", on its menu.
        Report("menu", false, "");
        gatewaySocket->ServerSend(Ack("control_connect").dump(), true);
        h.Advance(0.05);
        ASSERT_NE(screens().connectedScreenApp, nullptr);
    }
    void TearDown() override { MyRiderValuesSource() = nullptr; }

    // The Screen App's status report, as the next frame delivers it.
    void Report(const std::string& scene, bool riding, const std::string& rideId,
                const nlohmann::json& extra = nlohmann::json::object()) {
        nlohmann::json frame = Status("sA", scene, riding);
        frame["payload"]["ride_id"] = rideId;
        for (const auto& [k, v] : extra.items()) frame["payload"][k] = v;
        gatewaySocket->ServerSend(frame.dump(), true);
        h.Advance(0.02);
    }

    // "request:value" of each frame sent to the gateway since `from`, for the riding page's
    // commands.
    std::vector<std::string> RideCommands(std::size_t from = 0) {
        std::vector<std::string> out;
        const auto frames = gatewaySocket->sent();
        for (std::size_t i = from; i < frames.size(); ++i) {
            const std::string& text = frames[i].data;
            auto json = nlohmann::json::parse(text.substr(0, text.size() - 3), nullptr, false);
            if (json.is_discarded()) continue;
            const std::string request = json.value("request", "");
            const auto& p = json["payload"];
            if (request == "scan_sensors" || request == "set_nametags" || request == "set_quality")
                out.push_back(request + ":" + p.value("message", ""));
            else if (request == "camera_change")
                out.push_back(request + ":" + std::to_string(p.value("camera_type", -1)));
            else if (request == "toggle_gui_element")
                out.push_back(request + ":" + std::to_string(p.value("gui_element", -1)) +
                              (p.value("visible", false) ? "+" : "-"));
            else if (request == "exe_console")
                out.push_back(request + ":" + p.value("command", ""));
        }
        return out;
    }
    std::size_t SentCount() { return gatewaySocket->sent().size(); }
    // A request of the Screen App, relayed by the gateway.
    void Request(const std::string& name) {
        gatewaySocket->ServerSend(nlohmann::json{{"type", "request"},
                                                 {"timestamp", 1700000000},
                                                 {"request", name},
                                                 {"payload", nlohmann::json::object()}}
                                      .dump(),
                                  true);
        h.Advance(0.05);
    }
    // The road server answers every stop_client it has not answered yet with a summary.
    int AnswerStops() {
        int asked = 0;
        std::shared_ptr<TestWebSocket> last;
        for (const auto& s : h.platform().sockets().WebSockets()) {
            if (s == gatewaySocket || s->url().find("7100") == std::string::npos) continue;
            last = s;
            for (const auto& f : s->sent())
                if (f.data.find("\"stop_client\"") != std::string::npos) ++asked;
        }
        const int fresh = asked - stopsAnswered_;
        for (; stopsAnswered_ < asked; ++stopsAnswered_)
            last->ServerSend(R"({"type":"response","timestamp":1,"request":"stop_client",)"
                             R"("status":200,"payload":{"summary":{"distance":5000}}})",
                             true);
        return fresh;
    }
    int stopsAnswered_ = 0;
    // The joined road server shows it is alive: a ping answer and a rider-data datagram
    // (of a rider that is not the user).
    void KeepRoadAlive() {
        std::shared_ptr<TestWebSocket> road;
        for (const auto& s : h.platform().sockets().WebSockets())
            if (s != gatewaySocket && s->url().find("7100") != std::string::npos) road = s;
        if (!road || road->state() != TestWebSocket::State::Open) return;
        road->ServerSend(
            R"({"type":"response","timestamp":1,"request":"ping","status":200,"payload":{}})",
            true);
        std::vector<std::uint8_t> datagram(11 + 58, 0);
        const std::uint64_t stamp = ++udpStamp_;
        for (int i = 0; i < 8; ++i) datagram[i] = static_cast<std::uint8_t>(stamp >> (8 * i));
        datagram[8] = 1;  // rider data
        datagram[9] = 1;  // one rider
        datagram[11] = 700 & 0xFF;
        datagram[12] = 700 >> 8;
        if (auto udp = h.platform().sockets().LastUdp()) udp->Deliver(datagram);
    }
    std::uint64_t udpStamp_ = 1000;

    // Sockets made after the gateway's: the road server's.
    bool RoadSocketOpened() {
        for (const auto& s : h.platform().sockets().WebSockets())
            if (s != gatewaySocket && s->url().find("7100") != std::string::npos) return true;
        return false;
    }

    // A sensor row of the registry whose driver reads the rider values.
    SensorMenuItem& AddRow(std::shared_ptr<ISensor> sensor, bool onScreenApp) {
        auto node = h.app().Root().AddChild("TestSensorRow" + std::to_string(rows_++));
        auto& row = node->AddComponent<SensorMenuItem>();
        row.sensor = std::move(sensor);
        row.screenSensor = onScreenApp;
        return row;
    }

    CatXRiding& riding() { return *PageManager::instance->CatXRiding.Get(); }
    Cat5Manager& roads() { return *PageManager::instance->cat5Manager.Get(); }
    SensorManager& sensors() { return *SensorManager::instance; }
    Settings& settings() { return h.platform().settings(); }
    std::string Label(const char* tile) {
        return h.TextOf(std::string(kRide) + "LiveValues/" + tile + "/Value");
    }

    std::shared_ptr<TestWebSocket> gatewaySocket;
    int rows_ = 0;
};

}  // namespace nolvi::testing
