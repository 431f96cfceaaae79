#include "backend/WebNodes.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "app/PageManager.h"
#include "backend/WebCache.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Url.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

// The register and the folder are written by parse threads and read on the main thread.
std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}

std::atomic<int> parsesRunning{0};

// Downloads whose parse has not ended yet, by URL and version: a second request for the same
// file waits for it, so it finds the file in the cache instead of downloading it again.
// Main thread only; the flags are set by the parse threads.
std::map<std::pair<std::string, std::string>, std::shared_ptr<std::atomic<bool>>>& PendingSaves() {
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<std::atomic<bool>>> m;
    return m;
}

std::string FileNameOf(const std::string& url) {
    return std::to_string(CacheTextHash(url)) + "json";
}

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An absent version in the register stands for "no version".
bool SameVersion(const std::optional<std::string>& stored, const std::string& wanted) {
    return stored ? *stored == wanted : wanted.empty();
}

void SaveFileAndRegisterCache(const std::filesystem::path& root, const std::string& url,
                              const std::string& version, const std::string& bytes) {
    const std::string name = FileNameOf(url);
    std::lock_guard guard(CacheMutex());
    CacheRegister reg = ReadCacheRegister(root / "webNodeReg");
    std::erase_if(reg.list, [&](const CacheEntry& e) { return e.filename == name; });
    reg.list.push_back({url, name, version});
    std::error_code ec;
    std::filesystem::create_directories(root / "webNodes", ec);
    const auto file = root / "webNodes" / name;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            Log::Warning("WebNodes: cannot write the cached node file " + name);
            return;
        }
    }
    if (!WriteCacheRegister(root / "webNodeReg", reg))
        Log::Warning("WebNodes: cannot write the node cache register");
}

}  // namespace

// --- The node-file reader ------------------------------------------------------------------------

std::optional<std::vector<RoadNode>> ParseNodeFile(std::string text, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<std::vector<RoadNode>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The reader scans past the end of the text: pad it in place rather than copy megabytes.
    const std::size_t length = text.size();
    text.append(simdjson::SIMDJSON_PADDING, ' ');
    const simdjson::padded_string_view padded(text.data(), length, text.size());

    // The DOM parser picks the fastest kernel of this processor at run time. One per thread:
    // it keeps its buffers for the next file.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (auto e = parser.parse(padded).get(doc)) return fail(simdjson::error_message(e));
    simdjson::dom::array rows;
    if (doc.get_array().get(rows)) return fail("not an array of rows");

    std::vector<RoadNode> nodes;
    nodes.reserve(rows.size());
    double c[RoadNode::kColumns];
    for (simdjson::dom::element rowValue : rows) {
        simdjson::dom::array row;
        if (rowValue.get_array().get(row))
            return fail("row " + std::to_string(nodes.size()) + " is not an array");
        std::size_t n = 0;
        for (simdjson::dom::element cell : row) {
            double number = 0;
            if (cell.get_double().get(number))
                return fail("row " + std::to_string(nodes.size()) +
                            " holds a value that is not a number");
            if (n < RoadNode::kColumns) c[n] = number;
            ++n;
        }
        if (n < RoadNode::kColumns)
            return fail("row " + std::to_string(nodes.size()) + " has " + std::to_string(n) +
                        " numbers, fewer than 28");
        // Truncated toward zero; outside int the cast would be undefined.
        if (!(c[0] > -2147483649.0 && c[0] < 2147483648.0))
            return fail("row " + std::to_string(nodes.size()) + " has an index out of range");
        RoadNode& r = nodes.emplace_back();
        r.index = static_cast<int>(c[0]);
        r.centerX = c[1];
        r.centerY = c[2];
        r.centerZ = c[3];
        r.width = c[4];
        r.angle = c[5];
        r.curvature = c[6];
        r.idealDelta = c[7];
        r.idealCurvature = c[8];
        r.idealY = c[10];
        r.idealX = c[11];
        r.leftX = c[12];
        r.leftY = c[13];
        r.leftZ = c[14];
        r.rightX = c[15];
        r.rightY = c[16];
        r.rightZ = c[17];
        r.leftSepAngle = c[18];
        r.rightSepAngle = c[19];
        r.slope = c[20];
        r.startDistance = c[21];
        r.endDistance = c[22];
        r.sectionLength = c[23];
        r.radiusL = c[24];
        r.radiusR = c[25];
        r.opposite = c[27];
    }
    return nodes;
}

// --- Requests and the queue ----------------------------------------------------------------------

void WebNodes::OnDestroy() {
    // A parse still running writes the cache and the log; the app's end waits for it a little
    // (a long road parses in tens of milliseconds), so it does not outlive what it writes to.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (parsesRunning.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

int WebNodes::ParsesRunning() {
    return parsesRunning.load();
}

void WebNodes::LoadNodes(const std::string& url, const std::string& nodesVersion) {
    if (!jobQueue) jobQueue = std::make_unique<std::deque<Job>>();
    if (url.empty()) return;
    if (!IsActiveAndEnabled()) {
        Log::Info("WebNodes: not loading " + url + ": the component is not active");
        return;
    }
    // Jobs of components that are gone (an earlier app, a closed page) would block their URL.
    std::erase_if(*jobQueue, [](const Job& j) { return !j.component; });
    if (working) {
        const bool queued = std::any_of(jobQueue->begin(), jobQueue->end(),
                                        [&](const Job& j) { return j.url == url; });
        if (!queued) jobQueue->push_back({Ref<WebNodes>(this), url, nodesVersion});
        return;
    }
    StartCoroutine(Load(url, nodesVersion), "Load");
}

void WebNodes::StartNext() {
    while (jobQueue && !jobQueue->empty() && !working) {
        Job job = std::move(jobQueue->front());
        jobQueue->pop_front();
        WebNodes* owner = job.component.Get();
        if (!owner || !owner->IsActiveAndEnabled()) {
            Log::Info("WebNodes: dropped the queued load of " + job.url +
                      ": its component is not active");
            continue;
        }
        owner->StartCoroutine(owner->Load(std::move(job.url), std::move(job.version)), "Load");
    }
}

// --- The load routine ----------------------------------------------------------------------------

std::optional<std::string> WebNodes::LoadFromCache(const std::string& url,
                                                   const std::string& version) {
    Engine* engine = Engine::Current();
    if (!engine || !engine->GetPlatform().dataFolder) return std::nullopt;
    const auto root = engine->GetPlatform().dataFolder->Root();
    const std::string name = FileNameOf(url);
    std::lock_guard guard(CacheMutex());
    std::error_code ec;
    if (!std::filesystem::exists(root / "webNodeReg", ec)) return std::nullopt;
    const CacheRegister reg = ReadCacheRegister(root / "webNodeReg");
    const auto hit = std::find_if(reg.list.begin(), reg.list.end(), [&](const CacheEntry& e) {
        // The URL is compared too: two URLs may share a hash.
        return e.filename == name && e.url == url && SameVersion(e.version, version);
    });
    if (hit == reg.list.end()) return std::nullopt;
    std::string text = ReadWhole(root / "webNodes" / name);
    if (text.empty()) return std::nullopt;
    return text;
}

Routine WebNodes::Load(std::string url, std::string version) {
    working = true;
    // The routine also ends unrun when this component is switched off or destroyed: the busy
    // flag must not outlive it then.
    struct ClearWorking {
        bool armed = true;
        ~ClearWorking() {
            if (armed) working = false;
        }
    } clearWorking;

    // The same file may still be parsing from its download; its cache entry comes after that.
    auto& pending = PendingSaves();
    std::erase_if(pending, [](const auto& p) { return p.second->load(); });
    if (auto it = pending.find({url, version}); it != pending.end()) {
        const std::shared_ptr<std::atomic<bool>> done = it->second;
        auto ended = [done] { return done->load(); };
        co_await WaitUntil(ended);
    }

    if (std::optional<std::string> cached = LoadFromCache(url, version)) {
        StartParseNodes(url, version, std::move(*cached), false);
    } else {
        const auto parsed = url::Parse(url);
        if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
            Log::Warning("WebNodes: not a web address: " + url);
        } else {
            HttpRequest request;
            request.url = url;
            request.timeoutSeconds = kDownloadTimeoutSeconds;
            request.maxReplyBytes = kMaxFileBytes;
            auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(request));
            const HttpResponse response = co_await exchange;
            if (!response.Ok()) {
                Log::Warning("Error downloading! " + url + " (" +
                             (response.error.empty() ? "HTTP " + std::to_string(response.status)
                                                     : response.error) +
                             ")");
            } else {
                StartParseNodes(url, version, response.body, true);
            }
        }
    }

    clearWorking.armed = false;
    working = false;
    StartNext();
}

// --- The parse -----------------------------------------------------------------------------------

struct WebNodes::Parse {
    std::shared_ptr<NodesDic> dic;
    std::shared_ptr<std::vector<std::string>> urls;
    std::string url;
    std::string version;
    // The road being ridden as node-file URLs write its name; its lists are never evicted.
    std::string rideRoad;
    // Set for a download: cached once it parses, so a broken body is not kept.
    std::optional<std::filesystem::path> saveUnder;
    std::shared_ptr<std::atomic<bool>> saved;
};

void WebNodes::StartParseNodes(const std::string& url, const std::string& version, std::string text,
                               bool fromDownload) {
    PageManager* pm = PageManager::instance;
    Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    if (!roads) {
        Log::Warning("WebNodes: no roads page to hold the nodes of " + url);
        return;
    }
    auto job = std::make_shared<Parse>();
    job->dic = roads->nodesDic;
    job->urls = urls_;
    job->url = url;
    job->version = version;
    // Read here: the ride's road belongs to the main thread.
    if (SensorManager* sm = SensorManager::instance;
        sm && sm->connectedRoadInfo && !sm->connectedRoadInfo->name.empty())
        job->rideRoad = url::EncodeQueryValue(sm->connectedRoadInfo->name);
    if (fromDownload && GetEngine().GetPlatform().dataFolder) {
        job->saveUnder = GetEngine().GetPlatform().dataFolder->Root();
        job->saved = std::make_shared<std::atomic<bool>>(false);
        PendingSaves()[{url, version}] = job->saved;
    }

    ++parsesRunning;
    std::thread([job, text = std::move(text)]() mutable {
        // Set last, whatever happens, so a waiting load never waits for good.
        struct Done {
            Parse& job;
            ~Done() {
                if (job.saved) job.saved->store(true);
                --parsesRunning;
            }
        } done{*job};

        const std::string bytes = job->saveUnder ? text : std::string();
        std::string why;
        std::optional<std::vector<RoadNode>> nodes = ParseNodeFile(std::move(text), &why);
        if (!nodes) {
            Log::Warning("WebNodes: dropped the node file " + job->url + ": " + why);
            return;
        }
        if (job->saveUnder)
            SaveFileAndRegisterCache(*job->saveUnder, job->url, job->version, bytes);
        auto list = std::make_shared<const std::vector<RoadNode>>(std::move(*nodes));

        NodesDic& dic = *job->dic;
        std::lock_guard guard(dic.lock);
        std::vector<std::string>& urls = *job->urls;
        urls.push_back(job->url);
        if (dic.lists.size() > 3) {
            const std::vector<std::string> candidates = urls;
            for (const std::string& old : candidates) {
                if (old == job->url) continue;
                if (!job->rideRoad.empty() && old.find(job->rideRoad) != std::string::npos)
                    continue;
                if (dic.lists.erase(old) == 0) continue;
                urls.erase(std::find(urls.begin(), urls.end(), old));
                break;
            }
        }
        dic.lists.emplace(job->url, std::move(list));
    }).detach();
}

}  // namespace nolvi
