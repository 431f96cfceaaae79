/*
 * Turns received chat lines into rows, sends typed lines out, and carries feedback to support by
 * one of two routes. Received lines go from OnChatReceive into chatQueue; Update takes them out
 * again and ShowLine clones a template row for them. OnFeedBackSubmit picks the feedback route.
 * Through the Screen App, a timer and a subscription to command results run side by side, and
 * ackToken_ marks that a wait is open: SentFeedback or FeedbackTimeOut, whichever comes first,
 * closes it. Over the web, a coroutine polls one HTTP exchange frame by frame and then reports the
 * outcome.
 */
#include "link/Chat.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "link/ChatMessage.h"
#include "link/CoreCommunicatorTCP.h"
#include "link/ScreenManager.h"
#include "platform/Ascii.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"

namespace nolvi {

namespace {

// The trailing space belongs to the match: a bare "/console" is not taken as a command, and the
// "/con" test in OnChatSubmit then keeps it from the riders.
constexpr std::string_view kConsole = "/console ";

// The platform's name as the support team knows it, from the operating system's.
std::string PlatformName(const std::string& os) {
    if (os.starts_with("Android")) return "Android";
    if (os.starts_with("iOS")) return "iOS";
    // Other systems keep their first word, so "Windows 11" gives "Windows". Without a space find
    // returns npos and the whole string stays.
    return os.substr(0, os.find(' '));
}

// "<role> source: " with the chosen row's device name and where it lives, or None.
std::string SourceLine(const char* role, const SensorMenuItem* row) {
    std::string line = std::string(role) + " source: ";
    if (!row) return line + "None";
    return line + row->ble_Name + " via " + (row->screenSensor ? "ANT+" : "BLE");
}

// The web API answers HTTP 200 with its own status in an envelope.
bool Delivered(const HttpResponse& response) {
    // Both layers must agree: a transport success whose status is missing, is the string "200" or
    // is another number counts as not delivered.
    if (!response.Ok()) return false;
    // A body that is no JSON object has no status member either.
    const auto reply = Json::parse(response.body, nullptr, false);
    const auto status = reply.find("status");
    return status != reply.end() && status->is_number_integer() && status->get<int>() == 200;
}

}  // namespace

void Chat::Awake() {
    ClaimInstance();
    wantsUpdate_ = true;
}

void Chat::OnDestroy() {
    // The event is static and outlives this component, so a subscription still open has to be
    // removed here.
    StopWaitingForAck();
    ReleaseInstance();
}

// --- Received lines -----------------------------------------------------------------------------

void Chat::OnChatReceive(const std::string& message, const std::string& countryCode,
                         const std::string& sender, const std::string& senderId) {
    // Whole-text matches: "/wave hello" is queued like any other line.
    if (message == "/wave" || message == "/console" || message == "/look") return;
    // Keeps the warning to one per overflow. At 200 lines a new one drops the oldest and brings
    // the count back to 200, so the flag stays set until Update has made room before the next
    // arrival.
    if (chatQueue.size() < kMaxChatLines) dropping_ = false;
    while (chatQueue.size() >= kMaxChatLines) {
        if (!dropping_) Log::Warning("Chat: too many unread lines, dropping the oldest");
        dropping_ = true;
        chatQueue.pop_front();
    }
    chatQueue.push_back({message, countryCode, sender, senderId});
}

void Chat::Update() {
    ScrollRect* view = scrollView.Get();
    if (!view || !view->GetNode().ActiveInHierarchy() || chatQueue.empty()) return;
    // Moved out before pop_front, which destroys the element; a reference to the front would
    // dangle in ShowLine.
    const ChatLineData line = std::move(chatQueue.front());
    chatQueue.pop_front();
    ShowLine(line);
}

void Chat::ShowLine(const ChatLineData& line) {
    ChatMessage* templ = chatMessageItemPrefab.Get();
    const NodePtr content = scrollView.Get() ? scrollView.Get()->content.lock() : nullptr;
    // Update has already taken the line off the queue, so without a template or content it is not
    // shown later.
    if (!templ || !content) return;
    const NodePtr node = GetEngine().Instantiate(templ->GetNode(), content.get());
    node->SetName("ChatMessage");
    // The template is inactive and its copy starts out the same way.
    node->SetActive(true);
    ChatMessage* row = node->GetComponent<ChatMessage>();
    row->SetMessage(line.sender, line.country_code, line.message);
    // Room is made before the new row is added: at 11 rows one goes, leaving 10, and the append
    // below restores 11. The entry is erased even when its row no longer resolves, so the list
    // cannot grow past the limit.
    if (ChatMessageItemList.size() >= kMaxRows) {
        if (ChatMessage* oldest = ChatMessageItemList.front().Get())
            GetEngine().Destroy(&oldest->GetNode());
        ChatMessageItemList.erase(ChatMessageItemList.begin());
    }
    ScrollDown();
    ChatMessageItemList.emplace_back(row);
    // Once the new row has its place in the list.
    Invoke("ScrollDown", 0.1, [this] { ScrollDown(); });
}

// Clears the shown rows alone; lines still in chatQueue appear afterwards.
void Chat::ClearChat() {
    for (const Ref<ChatMessage>& row : ChatMessageItemList)
        if (ChatMessage* m = row.Get()) GetEngine().Destroy(&m->GetNode());
    ChatMessageItemList.clear();
}

void Chat::ScrollDown() {
    if (ScrollRect* view = scrollView.Get()) view->SetVerticalNormalizedPosition(0);
}

void Chat::ScrollFeedBackDown() {
    if (ScrollRect* view = feedbackscrollView.Get()) view->SetVerticalNormalizedPosition(0);
}

// --- Typed lines --------------------------------------------------------------------------------

void Chat::OnChatSubmit() {
    InputField* input = chatInput.Get();
    if (!input) return;
    const std::string text = input->GetText();
    if (text.empty()) return;
    // Lower case serves detection only. What is sent comes from the text as typed, so a command's
    // arguments keep their capitals.
    const std::string lower = AsciiLower(text);
    if (lower.find(kConsole) != std::string::npos) {
        // Only the command written in lower case is one: in capitals the line stays typed.
        const std::size_t cut = text.find(kConsole);
        if (cut == std::string::npos) return;
        // The command runs from the first marker to the next one or the end; text before it is
        // ignored. "hi /console a/console b" sends "a", while "/console /console b" yields an
        // empty command, so nothing is sent.
        const std::size_t from = cut + kConsole.size();
        const std::size_t next = text.find(kConsole, from);
        const std::string command =
            text.substr(from, next == std::string::npos ? std::string::npos : next - from);
        if (!command.empty())
            if (MobileGateway* gateway = MobileGateway::instance) gateway->SendConsoleCom(command);
        input->SetText("");
        return;
    }
    // Anything that looks like a command is not for the other riders.
    if (lower.find("/con") == std::string::npos) {
        SensorManager* sensors = SensorManager::instance;
        if (CoreCommunicator::TCP* link = sensors ? sensors->TCP.Get() : nullptr)
            link->SendChat(text);
    }
    // Reached also when the line was held back or no link exists, so the field empties either way.
    input->SetText("");
}

// --- Feedback -----------------------------------------------------------------------------------

void Chat::OnFeedBackSubmit() {
    InputField* input = feedbackInput.Get();
    if (!input) return;
    const std::string text = input->GetText();
    if (text.empty()) return;
    const ScreenManager* screens = ScreenManager::instance;
    const auto& screenApp = screens ? screens->connectedScreenApp : nullptr;
    // A Screen App that is still set as connected but has timed out is treated as absent, and the
    // web route is used.
    if (!screenApp || screenApp->isTimedOut()) {
        const LoginManager* login = LoginManager::instance;
        if (!login || !login->loggedInUserInfo) {
            // Support answers by e-mail: without an account there is no one to answer.
            Log::Warning("Feedback: not logged in, nothing sent");
            // The typed text is left in the field here, unlike on both sending routes, so it can
            // be submitted again after a login.
            ShowFeedbackResult(false);
            return;
        }
        Log::Info("Feedback: Screen app not connected! Shorter feedback sent from the Mobile app!");
        input->SetText("");
        StartCoroutine(SendThroughWeb(text), "SendFeedback");
        return;
    }
    Log::Info("Feedback: Screen app connected! Detailed feedback sent from the Screen app!");
    input->SetText("");
    SendThroughScreenApp(text);
}

void Chat::SendThroughScreenApp(const std::string& typed) {
    if (MobileGateway* gateway = MobileGateway::instance)
        gateway->SendFeedback(DetailedText(typed));
    Invoke("FeedbackTimeOut", kFeedbackTimeOut, [this] { FeedbackTimeOut(); });
    // A second feedback may start while the first still waits. Overwriting the token without
    // removing its handler would leave that handler subscribed with no way to remove it.
    StopWaitingForAck();
    ackToken_ = MobileGateway::OnCommandResult.Add(
        [self = Ref<Chat>(this)](const MobileGateway::ServerResponses::CommandResult& r) {
            if (Chat* me = self.Get()) me->SentFeedback(r);
        });
}

void Chat::StopWaitingForAck() {
    // Can be called with nothing pending; resetting the token keeps a later call from removing it
    // twice.
    if (ackToken_) MobileGateway::OnCommandResult.Remove(*ackToken_);
    ackToken_.reset();
}

// Values that are unavailable leave their labels in place with nothing after them, so the report
// keeps the same layout.
std::string Chat::DetailedText(const std::string& typed) const {
    const auto& device = GetEngine().GetPlatform().device;
    std::string text = typed + "\n\n";
    text += "Device model: " + (device ? device->Model() : std::string()) + "\n";
    text += "Device OS: " + (device ? device->OperatingSystem() : std::string()) + "\n";
    text += "Mobile app Version: " + (device ? device->AppVersion() : std::string()) + "\n\n";
    const SensorManager* sensors = SensorManager::instance;
    const SensorMenuItem* trainer = sensors ? sensors->trainerSource.Get() : nullptr;
    text += SourceLine("Trainer", trainer) + "\n";
    // The protocol line applies to a chosen trainer that SourceLine reports as "BLE".
    if (trainer && !trainer->screenSensor)
        text += "Trainer BLE protocol: " + trainer->typeLabel + "\n";
    text += SourceLine("Power", sensors ? sensors->powerSource.Get() : nullptr) + "\n";
    text += SourceLine("Cadence", sensors ? sensors->cadenceSource.Get() : nullptr) + "\n";
    text += SourceLine("HR", sensors ? sensors->hrSource.Get() : nullptr);
    return text;
}

void Chat::SentFeedback(const MobileGateway::ServerResponses::CommandResult& commandResult) {
    // Other commands are acknowledged on the same event.
    if (AsciiLower(commandResult.payload.command) != "send_logs") return;
    // Without this the timer would still fire after the acknowledgement and log a time-out for a
    // feedback that arrived.
    CancelInvoke("FeedbackTimeOut");
    StopWaitingForAck();
    ShowFeedbackResult(true);
}

// Once the subscription is gone, a late acknowledgement no longer brings up the thank-you popup.
void Chat::FeedbackTimeOut() {
    StopWaitingForAck();
    if (PageManager* pm = PageManager::instance) pm->Wait(false);
    Log::Info("feedback time out");
}

// The text is taken by value because the coroutine goes on after OnFeedBackSubmit, whose local
// string is then gone.
Routine Chat::SendThroughWeb(std::string typed) {
    PageManager* pm = PageManager::instance;
    if (pm) pm->Wait(true);
    const LoginManager* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    std::optional<std::string> base;
    if (auto* api = APIManager::instance) base = api->CurrentAPI();
    // Starting from a failed exchange lets a missing user or API address run through the same
    // ending as a real failure, including the release of the wait state.
    HttpExchange exchange = HttpExchange::Failed("no web API to send to");
    if (user && base) {
        const auto& device = GetEngine().GetPlatform().device;
        const std::string version = device ? device->AppVersion() : std::string();
        const std::string platform = PlatformName(device ? device->OperatingSystem() : "");
        char minutes[32];
        // Decimal minutes, not minutes and seconds: 90 s on the clock gives "1.50".
        std::snprintf(minutes, sizeof minutes, "%.2f", GetEngine().GetClock().Time() / 60);
        HttpRequest request;
        request.method = "POST";
        // Joined without a separator, so the base address has to end with a slash.
        request.url = *base + "support";
        request.headers = {{"uuid", user->uuid}, {"token", user->token}};
        request.form = {
            {"body", typed + "\n Screen app not connected to the mobile app." + "\nClient " +
                         version + ", platform " + platform + "\nTime: " + minutes},
            {"email", user->email},
            {"fname", user->fname},
            {"lname", user->lname},
        };
        // No time-out of the transport's own (the default): the limit below is ours.
        exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(request));
    }
    double waited = 0;
    while (!exchange.Done() && waited < kWebFeedbackLimit) {
        co_await NextFrame();
        waited += GetEngine().GetClock().DeltaTime();
    }
    HttpResponse response;
    // Asked again rather than judged by the time waited: an answer that came in on the last frame
    // still counts.
    if (exchange.Done()) {
        response = exchange.Response();
    } else {
        // The exchange is cancelled as it goes out of scope, before any late reply is read.
        response.error = "no answer within " + std::to_string(int(kWebFeedbackLimit)) + " s";
    }
    // Looked up afresh, since the page manager found before the wait may have gone while frames
    // passed.
    if (PageManager* p = PageManager::instance) p->Wait(false);
    const bool sent = Delivered(response);
    if (!sent)
        Log::Warning("Feedback send error! " +
                     (response.error.empty() ? response.body : response.error));
    ShowFeedbackResult(sent);
}

// Shared by the missing login, the acknowledgement and the web answer; without a page manager the
// outcome is not shown.
void Chat::ShowFeedbackResult(bool sent) {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    // The side panel stays in front of popups: the feedback box's panel makes way.
    if (SidePanel* panel = pm->sidePanel.Get()) panel->Close();
    pm->ShowCustomPopup("", sent ? kThanks : kFeedbackFailed,
                        {PageManager::CustomPopupButton("Ok", std::function<void()>(), true)}, "",
                        false, 200);
}

}  // namespace nolvi
