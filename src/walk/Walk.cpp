#include "walk/Walk.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "platform/Engine.h"
#include "platform/Redact.h"

namespace nolvi::walk {

void PrintLine(const std::string& line) {
    const std::string shown = PrintableLine(line);
    std::fputs(shown.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

AutoLogin::AutoLogin(Account account, Done done)
    : account_(std::move(account)), done_(std::move(done)) {}

AutoLogin::~AutoLogin() {
    Unsubscribe();
}

void AutoLogin::Start() {
    waiting_ = true;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Frame();
}

void AutoLogin::Frame() {
    if (!waiting_) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(sent_ ? "no answer to the login after 20 s" : "no server list after 20 s");
        return;
    }
    if (sent_) return;
    auto* api = APIManager::instance;
    auto* manager = LoginManager::instance;
    UserLogin* login = manager ? manager->userLogin.Get() : nullptr;
    if (!api || !login || !api->Servers()) return;
    if (!api->CurrentAPI()) {
        Finish("the server list has no chosen server");
        return;
    }
    sent_ = true;
    successToken_ = login->loginSuccess.Add([this](const std::string&) {
        auto* m = LoginManager::instance;
        if (auto& settings = Engine::Get().GetPlatform().settings) {
            settings->SetString(
                LoginManager::LoginKey(APIManager::instance ? APIManager::instance->CurrentAppType
                                                            : APIManager::AppType::Normal),
                account_.email);
            settings->Save();
        }
        if (m) m->SetLoggedIn();
        Finish("");
    });
    errorToken_ = login->loginError.Add([this](const std::string& text) { Finish(text); });
    login->Login(account_.email, account_.password);
}

void AutoLogin::Finish(const std::string& error) {
    if (!waiting_) return;
    waiting_ = false;
    Unsubscribe();
    if (done_) done_(error);
}

void AutoLogin::Unsubscribe() {
    auto* manager = LoginManager::instance;
    UserLogin* login = manager ? manager->userLogin.Get() : nullptr;
    if (login) {
        login->loginSuccess.Remove(successToken_);
        login->loginError.Remove(errorToken_);
    }
    successToken_ = errorToken_ = 0;
}

Walk::Walk(std::string serversUrl, Finish finish, std::optional<Account> account)
    : serversUrl_(std::move(serversUrl)),
      finish_(std::move(finish)),
      account_(std::move(account)) {}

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
    if (login_) login_->Frame();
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
            LogIn();
        },
        [this](const std::string& error, const std::string&) {
            Step("server status failed: " + error);
            End(1);
        });
}

// The first flow: log in to the account given (the demo account).
void Walk::LogIn() {
    if (!account_) {
        Step("no demo account: login left out");
        Step("done");
        End(0);
        return;
    }
    Step("log in as " + account_->email);
    login_ = std::make_unique<AutoLogin>(*account_, [this](const std::string& error) {
        if (!error.empty()) {
            Step("login failed: " + error);
            End(1);
            return;
        }
        const auto* manager = LoginManager::instance;
        const auto user = manager ? manager->loggedInUserInfo : nullptr;
        Step("logged in: " + (user ? user->short_name : std::string("(no session)")));
        Step("done");
        End(user ? 0 : 1);
    });
    login_->Start();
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
