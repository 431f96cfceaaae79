/*
 * Receives activated links and passes their event codes to the events pages. Start subscribes to
 * the platform's links, and Instance_LinkActivated checks the code and starts one HandOver
 * coroutine for each accepted link. The handles in waiting_ let it bound how many are pending.
 * HandOver polls until a rider is logged in and the jump home is over.
 */
#include "app/DeepLinkingManager.h"

#include <utility>

#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "roads_events/Cat6Manager.h"

namespace nolvi {

namespace {

bool LoggedIn() {
    const auto* login = LoginManager::instance;
    return login && login->loggedInUserInfo;
}

// The login page leads home a second after the login; a linked event opened before that would
// be covered by the home page.
bool LoginLeadsHome() {
    PageManager* pm = PageManager::instance;
    const Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    return account && account->IsInvoking("GotoHomePage");
}

}  // namespace

void DeepLinkingManager::SetClipboard(const std::string& text) {
    Engine* engine = Engine::Current();
    const auto& clipboard = engine ? engine->GetPlatform().clipboard : nullptr;
    if (!clipboard) {
        Log::Warning("DeepLinkingManager: no clipboard");
        return;
    }
    clipboard->SetText(text);
}

// A missing engine or clipboard reads as an empty string, without the warning that SetClipboard
// logs.
std::string DeepLinkingManager::ClipboardText() {
    Engine* engine = Engine::Current();
    const auto& clipboard = engine ? engine->GetPlatform().clipboard : nullptr;
    return clipboard ? clipboard->Text() : std::string();
}

void DeepLinkingManager::Start() {
    const auto& links = GetEngine().GetPlatform().deepLinks;
    if (!links) return;
    // The callback holds a Ref and tests it before use, so it does not rely on this component
    // still being there.
    subscription_ = links->Subscribe(
        [self = Ref<DeepLinkingManager>(this)](const std::string&, const Query& query) {
            if (DeepLinkingManager* me = self.Get()) me->Instance_LinkActivated(query);
        });
}

void DeepLinkingManager::OnDestroy() {
    const auto& links = GetEngine().GetPlatform().deepLinks;
    if (links && subscription_) links->Unsubscribe(*subscription_);
    subscription_.reset();
}

void DeepLinkingManager::Instance_LinkActivated(const Query& query) {
    const auto code = query.find("code");
    if (code == query.end()) {
        // Home is only for a rider: before the login it would pass the account page by.
        MobileGateway::WaitAndDoCo(1.0f, [] {
            // The login is tested when the callback runs, not when the link arrives, so a login
            // made in between counts.
            if (!LoggedIn()) {
                Log::Info("DeepLinkingManager: link without a code while logged out; stays");
                return;
            }
            if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "0");
        });
        return;
    }
    // An empty code stays the events search's to answer; any other text that is no event code
    // would reach a request path, so it goes no further.
    if (!code->second.empty() && !Cat6Manager::IsEventCode(code->second)) {
        Log::Warning("DeepLinkingManager: dropped a link whose code is not an event code (" +
                     std::to_string(code->second.size()) + " bytes)");
        return;
    }
    // Finished coroutines keep their handles in the queue until this call. Without it they would
    // count towards the limit and push out links that still wait.
    PruneWaiting();
    if (waiting_.size() >= kMaxWaiting) {
        Log::Warning("DeepLinkingManager: " + std::to_string(kMaxWaiting) +
                     " links wait for a login; dropped the oldest");
        // With 16 links waiting, a 17th stops the first, so that its code is not handed over
        // later.
        waiting_.front().Stop();
        waiting_.pop_front();
    }
    waiting_.push_back(StartCoroutine(HandOver(code->second), "DeepLinkHandOver"));
}

std::size_t DeepLinkingManager::WaitingCount() {
    PruneWaiting();
    return waiting_.size();
}

void DeepLinkingManager::PruneWaiting() {
    std::erase_if(waiting_, [](const RoutineHandle& h) { return !h.Running(); });
}

// The code is taken by value because the coroutine runs on after the caller returns; a reference
// into the link's query could dangle across the waits.
Routine DeepLinkingManager::HandOver(std::string code) {
    co_await Wait(0.5);
    Log::Info("CODE: " + code);
    while (!LoggedIn()) co_await Wait(1.0);
    while (LoginLeadsHome()) co_await Wait(0.1);
    // Looked up after the waits, since a pointer taken before them could be out of date by now.
    PageManager* pm = PageManager::instance;
    ::nolvi::Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr;
    if (!events) {
        Log::Warning("DeepLinkingManager: no events pages for the link's code");
        co_return;
    }
    events->DeepLinkCode(code);
}

}  // namespace nolvi
