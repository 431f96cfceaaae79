#include "app/AppLog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "app/NolviUtils.h"
#include "backend/APIManager.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Redact.h"
#include "platform/Url.h"

namespace nolvi {

namespace {

// The AppLog that holds the platform log subscription, so another one's OnDisable leaves it.
AppLog* subscribedLog = nullptr;

// Where other threads hand their lines: the queue of the newest log, shared so that a
// thread holding it while the log goes does not write into freed memory.
std::atomic<std::shared_ptr<AppLog::ThreadQueue>> currentQueue;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Length of the UTF-8 sequence at i, or 1 for a byte that starts no valid sequence.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    if (b >= 0xC2 && b <= 0xDF)
        len = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        len = 4;
    if (len == 1 || i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k)
        if (!IsContinuation(static_cast<unsigned char>(s[i + k]))) return 1;
    return len;
}

// Cuts to at most max bytes, never inside a UTF-8 sequence.
void CutBytes(std::string& s, std::size_t max) {
    if (s.size() <= max) return;
    std::size_t end = max;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(s[end]))) --end;
    s.resize(end);
}

}  // namespace

// ---- the cross-thread queue ----

void AppLog::ThreadQueue::Push(std::string message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    // A thread that logs while nothing drains the queue must not grow it without end.
    while (messages_.size() > kMaxEntries) messages_.pop_front();
}

std::optional<std::string> AppLog::ThreadQueue::Pop() {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) return std::nullopt;
    std::string m = std::move(messages_.front());
    messages_.pop_front();
    return m;
}

std::size_t AppLog::ThreadQueue::Size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void AppLog::ThreadQueue::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

std::shared_ptr<AppLog::ThreadQueue> AppLog::threadLog() {
    return currentQueue.load();
}

void AppLog::Log(const std::string& msg) {
    if (auto queue = currentQueue.load()) queue->Push(msg);
}

// ---- text helpers ----

std::string AppLog::FirstChars(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < n; ++count) i += SequenceLength(text, i);
    return std::string(text.substr(0, i));
}

// ---- lifecycle ----

void AppLog::Awake() {
    // The newest log takes the lines; one left behind by an engine that went without tearing
    // down its scene must not keep them.
    queue_ = std::make_shared<ThreadQueue>();
    currentQueue.store(queue_);
    auto settings = GetEngine().GetPlatform().settings;
    if (settings && settings->GetInt(kShowPanelKey, 0) != 0) ShowPanel(true);
}

void AppLog::OnEnable() {
    subscribedLog = this;
    nolvi::Log::SetSubscriber([this](const std::string& message, const std::string& stack,
                                     LogKind kind) { HandleLog(message, stack, kind); });
}

void AppLog::OnDisable() {
    if (subscribedLog != this) return;
    subscribedLog = nullptr;
    nolvi::Log::SetSubscriber(nullptr);
}

AppLog::~AppLog() {
    ReleaseQueue();
}

void AppLog::ReleaseQueue() {
    auto mine = queue_;
    if (mine) currentQueue.compare_exchange_strong(mine, nullptr);
}

void AppLog::OnDestroy() {
    ReleaseQueue();
    // A running upload goes with its routine, which cancels the request.
    upload_.Stop();
}

void AppLog::Update() {
    // One queued line a frame, as a line of kind Log without a stack.
    // Lines of the platform log come redacted; these bypass it.
    if (auto message = queue_ ? queue_->Pop() : std::nullopt)
        HandleLog(RedactSecrets(*message), "", LogKind::Log);
}

// ---- entries and panel ----

void AppLog::HandleLog(const std::string& logString, const std::string& stackTrace, LogKind kind) {
    Entry e;
    e.text = "\n [" + std::string(LogKindName(kind)) + "] : " + logString;
    e.stackTrace = stackTrace;
    CutBytes(e.text, kMaxEntryBytes);
    CutBytes(e.stackTrace, kMaxEntryBytes - e.text.size());
    Append(std::move(e));
    RefreshLabel();
}

void AppLog::Append(Entry entry) {
    bytes_ += entry.text.size() + entry.stackTrace.size();
    logs_.push_back(std::move(entry));
    while (logs_.size() > kMaxEntries || (bytes_ > kMaxBytes && logs_.size() > 1)) {
        bytes_ -= logs_.front().text.size() + logs_.front().stackTrace.size();
        logs_.pop_front();
        ++dropped_;
    }
}

void AppLog::RefreshLabel() {
    Text* label = textLabel.Get();
    if (!label) return;
    const std::size_t first = logs_.size() > kPanelEntries ? logs_.size() - kPanelEntries : 0;
    std::string text;
    for (std::size_t i = first; i < logs_.size(); ++i)
        text += FirstChars(logs_[i].text, kPanelChars);
    label->text = std::move(text);
}

void AppLog::ShowPanel(bool shown) {
    auto p = panel.lock();
    if (!p) return;
    p->SetActive(shown);
    // In front of the pages, which are built after the log.
    if (shown && p->Parent()) p->Parent()->SetAsLastSibling();
}

// ---- upload ----

std::string AppLog::LogEndpoint() const {
    auto settings = GetEngine().GetPlatform().settings;
    if (!settings) return "";
    std::string host = settings->GetString(kLogEndpointKey, "");
    const std::string_view path(kScriptPath);
    std::string endpoint;
    if (host.size() >= path.size() &&
        host.compare(host.size() - path.size(), path.size(), path) == 0) {
        endpoint = host;
    } else {
        while (!host.empty() && host.back() == '/') host.pop_back();
        endpoint = host + std::string(path);
    }
    // The whole log goes out, the rider's e-mail included: never in clear text over a network,
    // and judged on the address as it will be sent.
    return url::IsSecureOrLoopback(endpoint) ? endpoint : "";
}

std::string AppLog::UploadName() const {
    // The developer panel's e-mail field shows the stored login e-mail.
    auto settings = GetEngine().GetPlatform().settings;
    const std::string email = settings ? settings->GetString("login", "") : "";
    const double now = static_cast<double>(GetEngine().GetClock().UtcMillis()) / 1000.0;
    return email + "-" + NolviUtils::FormatLocal(now, "yyyyMMddHHmmss");
}

std::string AppLog::UploadData() const {
    std::string data;
    if (dropped_ > 0)
        data +=
            "\n [Warning] : AppLog: " + std::to_string(dropped_) + " older entries were dropped\n";
    for (const auto& e : logs_) {
        data += e.text;
        data += "\n";
        data += e.stackTrace;
    }
    return data;
}

void AppLog::UploadLog() {
    // One at a time: a second tap would only send the same log again.
    if (upload_.Running()) {
        nolvi::Log::Warning("AppLog: an upload is still running; this one is not sent");
        return;
    }
    upload_ = StartCoroutine(UpLoadData(), "UpLoadData");
}

Routine AppLog::UpLoadData() {
    const std::string url = LogEndpoint();
    auto http = GetEngine().GetPlatform().http;
    if (url.empty() || !http) {
        nolvi::Log::Error(
            std::string("AppLog: log not sent: no secure log endpoint is set (setting \"") +
            kLogEndpointKey + "\")");
        co_return;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.form = {{"name", UploadName()}, {"data", UploadData()}};
    request.timeoutSeconds = kUploadTimeoutSeconds;

    // The routine ending first (the log destroyed) cancels the request.
    auto exchange = HttpExchange(std::move(http), std::move(request));
    const HttpResponse r = co_await exchange;

    if (r.Ok()) {
        nolvi::Log::Info("Log sent");
    } else if (!r.error.empty()) {
        nolvi::Log::Error("AppLog: log upload failed: " + r.error);
    } else {
        nolvi::Log::Error("AppLog: log upload failed: HTTP " + std::to_string(r.status));
    }
    if (!r.body.empty())
        nolvi::Log::Info("AppLog: log endpoint replied: " + APIManager::QuoteBody(r.body));
}

}  // namespace nolvi
