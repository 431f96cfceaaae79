#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace nolvi {

// The in-app log: every line of the platform log written on the main thread while this is
// enabled, and every line handed to AppLog::Log from any thread (taken one a frame). The debug
// panel shows the last entries; the upload control sends the whole log to the log endpoint.
class AppLog : public Component {
public:
    struct Entry {
        std::string text;  // "\n [Kind] : message"
        std::string stackTrace;
    };

    // Lines handed over by other threads. One lock guards every push and pop.
    class ThreadQueue {
    public:
        void Push(std::string message);
        std::optional<std::string> Pop();
        std::size_t Size() const;
        void Clear();

    private:
        mutable std::mutex mutex_;
        std::deque<std::string> messages_;
    };

    // A long ride must not exhaust memory: the newest entries are kept, the oldest dropped.
    static constexpr std::size_t kMaxEntries = 20000;
    static constexpr std::size_t kMaxBytes = 32u << 20;
    static constexpr std::size_t kMaxEntryBytes = 1u << 20;
    static constexpr std::size_t kPanelEntries = 10;
    static constexpr std::size_t kPanelChars = 100;

    // The setting with the log host ("https://host"); the script path is appended to it.
    static constexpr const char* kLogEndpointKey = "AppLog - LogEndpoint";
    static constexpr const char* kScriptPath = "/Nolvi/MobileApp/mobileAppLog.php";
    // An upload that has no answer by then ends as a failure.
    static constexpr double kUploadTimeoutSeconds = 10;
    // A non-zero int here shows the debug panel at start.
    static constexpr const char* kShowPanelKey = "AppLog - ShowDebugPanel";

    AppLog() { wantsUpdate_ = true; }
    ~AppLog() override;

    // Any thread: queues a line for the in-app log only; it does not reach the platform log.
    // Without a log (no app running) the line is dropped.
    static void Log(const std::string& msg);
    // The running app's queue, which its log owns (a new app starts with an empty one);
    // nullptr while no log exists.
    static std::shared_ptr<ThreadQueue> threadLog();

    // The panel's label, and the panel itself.
    Ref<Text> textLabel;
    NodeRef panel;

    // Records one line and refreshes the label.
    void HandleLog(const std::string& logString, const std::string& stackTrace, LogKind kind);
    // Bound to the panel's upload control.
    void UploadLog();
    void ShowPanel(bool shown);

    const std::deque<Entry>& logs() const { return logs_; }
    // Entries dropped to keep the bounds.
    std::size_t droppedEntries() const { return dropped_; }
    // The endpoint URL, or empty unless it is https (or plain http to a loopback host).
    std::string LogEndpoint() const;

    // The first n characters (UTF-8 code points; a stray byte counts as one).
    static std::string FirstChars(std::string_view text, std::size_t n);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine UpLoadData();
    void ReleaseQueue();
    void Append(Entry entry);
    void RefreshLabel();
    std::string UploadName() const;
    std::string UploadData() const;

    std::deque<Entry> logs_;
    std::size_t bytes_ = 0;
    std::size_t dropped_ = 0;
    RoutineHandle upload_;
    std::shared_ptr<ThreadQueue> queue_;
};

}  // namespace nolvi
