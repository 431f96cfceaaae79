#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {

// The whole app on the test platform, logged in against a scripted web API whose "gateway"
// names ws://127.0.0.1:7070/; the test plays the gateway and its Screen Apps on the socket.
class GatewayFixture : public ::testing::Test {
protected:
    static constexpr const char* kToken = "tok-5c0ffee";
    static constexpr const char* kUuid = "u-4711";
    static constexpr const char* kDevice = "test-device-0001";  // the test device's unique id
    static constexpr int kShortId = 321;

    GatewayFixture()
        : h(
              [](TestPlatform& p) {
                  RouteServers(p);
                  p.http().Route(
                      "GET", "gateway",
                      TestHttp::Reply{200, Envelope(200, R"({"ip":"127.0.0.1",)"
                                                         R"("tcp_port":7000,"ws_port":7070})")});
                  p.http().Route(
                      "POST", "auth/login",
                      TestHttp::Reply{200, Envelope(200, std::string(R"({"uuid":")") + kUuid +
                                                             R"(","token":")" + kToken +
                                                             R"(","shortId":321,"units":1})")});
              },
              WithoutAccountStart()) {}

    void SetUp() override {
        ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }, 1.0));
    }

    MobileGateway& gateway() { return *MobileGateway::instance; }
    ScreenManager& screens() { return *ScreenManager::instance; }

    // Logs in through the login component and lets the reply arrive (the gateway lookup starts).
    void LogIn() {
        LoginManager::instance->userLogin.Get()->Login("rider@example.com", "secret");
        h.Advance(0.1);
        // The account page, left out of this scene, is what marks the session logged in.
        if (LoginManager::instance->loggedInUserInfo) LoginManager::instance->SetLoggedIn();
        ASSERT_TRUE(LoginManager::instance->isLoggedIn);
    }
    // Logs in and waits until the gateway socket is open (lookup, its 1 s read delay, open).
    void LogInAndOpen() {
        LogIn();
        ASSERT_TRUE(h.RunUntil([&] { return gateway().IsConnected(); }, 3.0));
    }

    // The web socket the app made last; nullptr before the first.
    std::shared_ptr<TestWebSocket> Socket() { return h.platform().sockets().LastWebSocket(); }
    // The gateway socket the app made last (not a road server's); nullptr before the first.
    std::shared_ptr<TestWebSocket> GatewaySocket() {
        const auto all = h.platform().sockets().WebSockets();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->url().find(":7070") != std::string::npos) return *it;
        return nullptr;
    }

    // The gateway sends one message (a JSON object), as it arrives on the next frame.
    void Receive(const nlohmann::json& frame) { Socket()->ServerSend(frame.dump(), true); }
    // A Screen App's status report as a response of the gateway.
    static nlohmann::json Status(const std::string& screenId, const std::string& scene = "menu",
                                 bool riding = false, const std::string& name = "Windows",
                                 float memory = 8000) {
        return {{"type", "response"},
                {"timestamp", 1700000000},
                {"request", "desktop_client_status"},
                {"status", 200},
                {"payload",
                 {{"scene", scene},
                  {"riding", riding},
                  {"ride_id", riding ? "ride-1" : ""},
                  {"short_id", kShortId},
                  {"screen_name", name},
                  {"screen_id", screenId},
                  {"screen_memory", memory},
                  {"quality_level", 2},
                  {"target_power", -1}}}};
    }
    static nlohmann::json Ack(const std::string& command, bool success = true) {
        return {{"type", "response"},
                {"timestamp", 1700000000},
                {"request", "mobile_command_received"},
                {"status", 200},
                {"payload", {{"command", command}, {"success", success}, {"message", ""}}}};
    }

    // The frames the app sent on the socket, parsed (the "|||" cut off); only those of one
    // command when a name is given.
    std::vector<nlohmann::json> Sent(const std::string& request = "") {
        std::vector<nlohmann::json> out;
        auto socket = GatewaySocket();
        if (!socket) return out;
        for (const auto& frame : socket->sent()) {
            const std::string& text = frame.data;
            if (!text.ends_with("|||")) {
                ADD_FAILURE() << "a frame without its separator: " << text;
                continue;
            }
            auto json = nlohmann::json::parse(text.substr(0, text.size() - 3), nullptr, false);
            if (json.is_discarded()) {
                ADD_FAILURE() << "a frame that is no JSON: " << text;
                continue;
            }
            if (request.empty() || json.value("request", "") == request)
                out.push_back(std::move(json));
        }
        return out;
    }

    AppHarness h;
};

}  // namespace nolvi::testing
