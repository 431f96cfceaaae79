#pragma once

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
// queue, one busy flag and the disk cache; each parses its files on a thread of its own.
class WebNodes : public Component {
public:
    // A download that has not ended after this long gives up, so a stalled one cannot hold the
    // queue; long enough for several megabytes on a slow mobile link.
    static constexpr double kDownloadTimeoutSeconds = 120;
    // Long roads are several megabytes; far beyond that is not a node file.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

    // Asks for the node list of url; when it loads and parses, it appears in the node
    // dictionary under url. "" is ignored; while a load runs, a URL is queued once.
    void LoadNodes(const std::string& url, const std::string& nodesVersion);

    // A load runs in some component.
    static bool Working() { return working; }
    static std::size_t QueuedJobs() { return jobQueue ? jobQueue->size() : 0; }
    // Parse threads that have not ended yet (for tests and shutdown).
    static int ParsesRunning();

protected:
    void OnDestroy() override;

private:
    struct Job {
        Ref<WebNodes> component;
        std::string url;
        std::string version;
    };
    struct Parse;

    Routine Load(std::string url, std::string version);
    // The cached text for url at version; none on a miss.
    static std::optional<std::string> LoadFromCache(const std::string& url,
                                                    const std::string& version);
    void StartParseNodes(const std::string& url, const std::string& version, std::string text,
                         bool fromDownload);
    // Starts the oldest queued job whose component can still run it.
    static void StartNext();

    static inline std::unique_ptr<std::deque<Job>> jobQueue;
    static inline bool working = false;

    // The URLs this component has parsed, oldest first, with repeats; changed only under the
    // lock of the dictionary the parse fills. Shared with the parse threads.
    std::shared_ptr<std::vector<std::string>> urls_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace nolvi
