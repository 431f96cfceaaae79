#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/RoadNode.h"
#include "platform/Component.h"

namespace nolvi {

// Reads a node file: a JSON array of rows of at least 28 numbers, one RoadNode per row in file
// order. Anything else (not JSON, a row too short, a text where a number belongs, an index out
// of int range) gives no list and, when error is given, says why there.
std::optional<std::vector<RoadNode>> ParseNodeFile(std::string text, std::string* error = nullptr);

// Loads road-node files into the roads page's node dictionary. All components share one job
// queue, one busy flag and the disk cache. The disk cache is read, written and parsed on one
// worker thread, which keeps its parser; the main thread only waits for its answers.
class WebNodes : public Component {
public:
    // A download that has not ended after this long gives up, so a stalled one cannot hold the
    // queue; long enough for several megabytes on a slow mobile link.
    static constexpr double kDownloadTimeoutSeconds = 120;
    // Long roads are several megabytes; far beyond that is not a node file.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;
    // The disk cache keeps the files of this many roads, the most recently used.
    static constexpr std::size_t kCachedRoads = 20;

    // Asks for the node list of url; when it loads and parses, it appears in the node
    // dictionary under url. "" is ignored; while a load runs, a URL is queued once.
    void LoadNodes(const std::string& url, const std::string& nodesVersion);

    // A load runs in some component.
    static bool Working() { return working; }
    static std::size_t QueuedJobs() { return jobQueue ? jobQueue->size() : 0; }
    // Cache reads and parses that the worker has not ended yet (for tests and shutdown).
    static int ParsesRunning();

protected:
    void OnDestroy() override;

private:
    struct Job {
        Ref<WebNodes> component;
        std::string url;
        std::string version;
    };

    Routine Load(std::string url, std::string version);
    // Starts the oldest queued job whose component can still run it.
    static void StartNext();

    static inline std::unique_ptr<std::deque<Job>> jobQueue;
    static inline bool working = false;

    // The URLs this component has parsed, oldest first, with repeats; changed only under the
    // lock of the dictionary the parse fills. Shared with the worker.
    std::shared_ptr<std::vector<std::string>> urls_ = std::make_shared<std::vector<std::string>>();
    // Cleared when this component goes: the worker skips its jobs that have not started.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace nolvi
