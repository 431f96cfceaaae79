#include "walk/Walk.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "platform/Redact.h"

namespace nolvi::walk {

void PrintLine(const std::string& line) {
    const std::string shown = PrintableLine(line);
    std::fputs(shown.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Walk::Walk(std::string serversUrl, Finish finish)
    : serversUrl_(std::move(serversUrl)), finish_(std::move(finish)) {}

void Walk::Start() {
    Step("start");
    Step("server list " + serversUrl_);
    waitingForList_ = true;
    // Steady time, not frames: the app may lower its frame rate while it waits.
    listDeadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    ListServers();
}

void Walk::Frame() {
    if (waitingForList_ && !ended_) ListServers();
}

// The web API client fetches the list as it is read, once a frame here.
void Walk::ListServers() {
    auto* api = APIManager::instance;
    auto servers = api ? api->Servers() : nullptr;
    if (!servers && api && api->ServerListAddressRefused()) {
        Step("the server list address " + api->ServerJsonUrl() +
             " was refused: it must be https, or http to this computer");
        End(1);
        return;
    }
    if (!servers) {
        if (std::chrono::steady_clock::now() > listDeadline_) {
            Step("no server list after 15 s");
            End(1);
            return;
        }
        return;
    }
    waitingForList_ = false;
    for (const auto& s : *servers) Step("  server " + s.name + " " + s.api);
    const auto chosen = api->CurrentAPI();
    if (!chosen) {
        // No later fetch will change that: the list is in.
        Step("the server list has no server named \"" + api->_currentAPIName().value_or("public") +
             "\"");
        End(1);
        return;
    }
    Step("chosen API " + *chosen);
    api->Call<std::shared_ptr<APIDef::ServerStatus>>(
        "server/status", std::nullopt,
        [this](std::shared_ptr<APIDef::ServerStatus> status) {
            Step("server status " +
                 (status ? std::to_string(static_cast<int>(status->status)) : "(none)"));
            Step("done");
            End(0);
        },
        [this](const std::string& error, const std::string&) {
            Step("server status failed: " + error);
            End(1);
        });
}

void Walk::Step(const std::string& text) {
    PrintLine("walk: " + text);
}

void Walk::End(int code) {
    waitingForList_ = false;
    if (ended_) return;
    ended_ = true;
    if (finish_) finish_(code);
}

}  // namespace nolvi::walk
