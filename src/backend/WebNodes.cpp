#include "backend/WebNodes.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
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
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

namespace {

using Nodes = std::vector<RoadNode>;

// The text is read and parsed in pieces of this size, so neither the text nor the parser's
// document of a long road is ever whole in memory: only the list it makes is.
constexpr std::size_t kPieceBytes = 256 * 1024;
// The fewest bytes a row can take: 28 one-digit numbers, 27 commas and two brackets.
constexpr std::size_t kMinRowBytes = 57;

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads a node file piece by piece. The outer array and the row boundaries are scanned here; the
// rows between two boundaries are handed to the parser as one small array, which checks every
// number. A row holds numbers only, so its end is its first ']'.
class NodeFileReader {
public:
    // expectedBytes (0: unknown) sizes the list once the first rows show how long a row is.
    NodeFileReader(simdjson::dom::parser& parser, std::size_t expectedBytes)
        : parser_(parser), expectedBytes_(expectedBytes) {}

    // False once the text is known not to be a node file; then Error() says why.
    bool Feed(std::string_view piece) {
        if (!error_.empty()) return false;
        // One byte before the carried row: the row array is wrapped in place.
        window_.clear();
        window_.reserve(1 + carry_.size() + piece.size() + simdjson::SIMDJSON_PADDING);
        window_ += ' ';
        window_ += carry_;
        window_.append(piece.data(), piece.size());
        const std::size_t end = window_.size();
        window_.append(simdjson::SIMDJSON_PADDING, ' ');
        carry_.clear();

        std::size_t first = 0, last = 0, rows = 0;  // the complete rows of this window
        for (std::size_t i = 1; i < end;) {
            const char c = window_[i];
            if (IsJsonSpace(c)) {
                ++i;
                continue;
            }
            switch (stage_) {
                case Stage::Start:
                    if (c != '[') return Fail("not an array of rows");
                    stage_ = Stage::FirstRow;
                    ++i;
                    break;
                case Stage::FirstRow:
                    if (c == ']') {
                        stage_ = Stage::After;
                        ++i;
                    } else {
                        stage_ = Stage::Row;
                    }
                    break;
                case Stage::Row: {
                    if (c != '[') return Fail(RowName(rows) + " is not an array");
                    std::size_t j = i + 1;
                    while (j < end && window_[j] != ']') {
                        const char d = window_[j];
                        if (d == '[' || d == '{' || d == '"')
                            return Fail(RowName(rows) + " holds a value that is not a number");
                        ++j;
                    }
                    if (j == end) {  // the row goes on in the next piece
                        carry_.assign(window_, i, end - i);
                        i = end;
                        break;
                    }
                    if (rows++ == 0) first = i;
                    last = j + 1;
                    stage_ = Stage::Comma;
                    i = j + 1;
                    break;
                }
                case Stage::Comma:
                    if (c == ',') {
                        stage_ = Stage::Row;
                    } else if (c == ']') {
                        stage_ = Stage::After;
                    } else {
                        return Fail(RowName(rows - 1) + " is followed by neither ',' nor ']'");
                    }
                    ++i;
                    break;
                case Stage::After:
                    return Fail("text after the rows");
            }
        }
        return rows == 0 || TakeRows(first, last, rows);
    }

    // The list, or none when the text was no node file or ended early.
    std::optional<Nodes> Finish() {
        if (error_.empty() && stage_ != Stage::After) Fail("the text ends inside the rows");
        if (!error_.empty()) return std::nullopt;
        return std::move(nodes_);
    }
    const std::string& Error() const { return error_; }

private:
    enum class Stage { Start, FirstRow, Row, Comma, After };

    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    std::string RowName(std::size_t pending) const {
        return "row " + std::to_string(nodes_.size() + pending);
    }

    // The rows window_[first, last) (separators between them included).
    bool TakeRows(std::size_t first, std::size_t last, std::size_t rows) {
        window_[first - 1] = '[';
        window_[last] = ']';
        const simdjson::padded_string_view text(window_.data() + first - 1, last - first + 2,
                                                window_.size() - (first - 1));
        simdjson::dom::element doc;
        if (auto e = parser_.parse(text).get(doc)) return Fail(simdjson::error_message(e));
        simdjson::dom::array array;
        if (doc.get_array().get(array)) return Fail("not an array of rows");
        Reserve(rows, last - first);

        double c[RoadNode::kColumns];
        for (simdjson::dom::element rowValue : array) {
            simdjson::dom::array row;
            if (rowValue.get_array().get(row)) return Fail(RowName(0) + " is not an array");
            std::size_t n = 0;
            for (simdjson::dom::element cell : row) {
                double number = 0;
                if (cell.get_double().get(number))
                    return Fail(RowName(0) + " holds a value that is not a number");
                if (n < RoadNode::kColumns) c[n] = number;
                ++n;
            }
            if (n < RoadNode::kColumns)
                return Fail(RowName(0) + " has " + std::to_string(n) + " numbers, fewer than 28");
            // Truncated toward zero; outside int the cast would be undefined.
            if (!(c[0] > -2147483649.0 && c[0] < 2147483648.0))
                return Fail(RowName(0) + " has an index out of range");
            RoadNode& r = nodes_.emplace_back();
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
        return true;
    }

    // Room for the whole list at once where the size is known, so it is never copied while it
    // grows: the rows so far tell the bytes a row takes.
    void Reserve(std::size_t rows, std::size_t bytes) {
        const std::size_t wanted = nodes_.size() + rows;
        if (wanted <= nodes_.capacity()) return;
        std::size_t room = wanted + wanted / 8 + 64;
        if (!sized_ && expectedBytes_ > 0) {
            sized_ = true;
            const double perRow = double(bytes) / double(rows);
            const double estimate = double(expectedBytes_) / perRow * 1.02 + 64;
            room = std::max(wanted, std::min<std::size_t>(static_cast<std::size_t>(estimate),
                                                          expectedBytes_ / kMinRowBytes + 1));
        }
        nodes_.reserve(room);
    }

    simdjson::dom::parser& parser_;
    std::size_t expectedBytes_;
    bool sized_ = false;
    Stage stage_ = Stage::Start;
    std::string window_;
    std::string carry_;  // a row cut by the end of a piece, from its '['
    Nodes nodes_;
    std::string error_;
};

std::string FileNameOf(const std::string& url) {
    return std::to_string(CacheTextHash(url)) + "json";
}

// An absent version in the register stands for "no version".
bool SameVersion(const std::optional<std::string>& stored, const std::string& wanted) {
    return stored ? *stored == wanted : wanted.empty();
}

// The road a node-file URL belongs to: its name parameter (each road has a file per kind and
// direction); the whole URL when it has none.
std::string RoadOf(const std::string& url) {
    const auto query = url.find('?');
    for (std::size_t at = query; at != std::string::npos && at < url.size();) {
        const std::size_t next = url.find('&', at + 1);
        const std::string_view part =
            std::string_view(url).substr(at + 1, next == std::string::npos ? next : next - at - 1);
        if (part.substr(0, 5) == "name=") return std::string(part.substr(5));
        at = next;
    }
    return url;
}

// --- The worker ----------------------------------------------------------------------------------

// What a job needs of the loader, taken on the main thread: the worker touches nothing else.
struct Target {
    std::shared_ptr<NodesDic> dic;
    std::shared_ptr<std::vector<std::string>> urls;
    std::shared_ptr<std::atomic<bool>> alive;
    std::string url;
    std::string version;
    // The road being ridden as node-file URLs write its name; its lists are never evicted.
    std::string rideRoad;
    // The data folder; none: no disk cache.
    std::optional<std::filesystem::path> root;
};

// One thread for every cache read, cache write and parse, so a long road never holds the main
// thread and the parser's buffers serve every file. It is never torn down: a job may still run
// while the app ends (the loaders wait for it), and it holds nothing that the app frees.
class NodeWorker {
public:
    static NodeWorker& Get() {
        static NodeWorker* worker = new NodeWorker;
        return *worker;
    }

    void Post(std::function<void(NodeWorker&)> job) {
        ++pending_;
        {
            std::lock_guard guard(mutex_);
            jobs_.push_back(std::move(job));
            if (!started_) {
                started_ = true;
                std::thread([this] { Run(); }).detach();
            }
        }
        wake_.notify_one();
    }
    int Pending() const { return pending_.load(); }

    // Worker thread only.
    simdjson::dom::parser parser;
    std::string piece;

private:
    void Run() {
        for (;;) {
            std::function<void(NodeWorker&)> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job(*this);
            job = nullptr;  // what it holds goes before it counts as done
            --pending_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(NodeWorker&)>> jobs_;  // guarded by mutex_
    bool started_ = false;                               // guarded by mutex_
    std::atomic<int> pending_{0};
};

// The file in pieces; none when it cannot be opened or holds nothing, with *empty set then.
std::optional<Nodes> ReadNodeFile(NodeWorker& worker, const std::filesystem::path& file,
                                  bool& empty, std::string& why) {
    empty = false;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        empty = true;
        return std::nullopt;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    NodeFileReader reader(worker.parser, ec ? 0 : static_cast<std::size_t>(size));
    worker.piece.resize(kPieceBytes);
    std::size_t total = 0;
    bool ok = true;
    while (ok) {
        const std::size_t n = std::fread(worker.piece.data(), 1, worker.piece.size(), in);
        if (n == 0) break;
        total += n;
        ok = reader.Feed(std::string_view(worker.piece.data(), n));
    }
    const bool readError = std::ferror(in) != 0;
    std::fclose(in);
    if (total == 0 && !readError) {
        empty = true;
        return std::nullopt;
    }
    if (readError) {
        why = "cannot read it";
        return std::nullopt;
    }
    std::optional<Nodes> nodes = reader.Finish();
    if (!nodes) why = reader.Error();
    return nodes;
}

// Puts a parsed list into the dictionary, evicting above three lists as the loader does.
void Insert(const Target& t, Nodes nodes) {
    auto list = std::make_shared<const Nodes>(std::move(nodes));
    NodesDic& dic = *t.dic;
    std::lock_guard guard(dic.lock);
    std::vector<std::string>& urls = *t.urls;
    urls.push_back(t.url);
    if (dic.lists.size() > 3) {
        const std::vector<std::string> candidates = urls;
        for (const std::string& old : candidates) {
            if (old == t.url) continue;
            if (!t.rideRoad.empty() && old.find(t.rideRoad) != std::string::npos) continue;
            if (dic.lists.erase(old) == 0) continue;
            urls.erase(std::find(urls.begin(), urls.end(), old));
            break;
        }
    }
    dic.lists.emplace(t.url, std::move(list));
}

// Keeps the entries of the kCachedRoads roads used last (the register's end) and removes
// every other file of the folder, leftovers of a write cut short included.
void Trim(const std::filesystem::path& root, CacheRegister& reg) {
    std::vector<std::string> roads;
    for (auto it = reg.list.rbegin(); it != reg.list.rend(); ++it) {
        const std::string road = RoadOf(it->url.value_or(""));
        if (std::find(roads.begin(), roads.end(), road) == roads.end()) roads.push_back(road);
    }
    if (roads.size() > WebNodes::kCachedRoads) roads.resize(WebNodes::kCachedRoads);
    std::erase_if(reg.list, [&](const CacheEntry& e) {
        return std::find(roads.begin(), roads.end(), RoadOf(e.url.value_or(""))) == roads.end();
    });
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(root / "webNodes", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (std::none_of(reg.list.begin(), reg.list.end(),
                         [&](const CacheEntry& e) { return e.filename == name; }))
            stale.push_back(it->path());
    }
    for (const auto& file : stale) std::filesystem::remove(file, ec);
}

void WriteRegister(const std::filesystem::path& root, CacheRegister& reg) {
    Trim(root, reg);
    if (!WriteCacheRegister(root / "webNodeReg", reg))
        Log::Warning("WebNodes: cannot write the node cache register");
}

// The cached list of the target: true when it was found and is in the dictionary. A file that
// does not parse (cut short, say) leaves the cache, so the file is downloaded again.
bool LoadCached(NodeWorker& worker, const Target& t) {
    const std::filesystem::path& root = *t.root;
    const std::string name = FileNameOf(t.url);
    CacheRegister reg = ReadCacheRegister(root / "webNodeReg");
    const auto hit = std::find_if(reg.list.begin(), reg.list.end(), [&](const CacheEntry& e) {
        // The URL is compared too: two URLs may share a hash.
        return e.filename == name && e.url == t.url && SameVersion(e.version, t.version);
    });
    if (hit == reg.list.end()) return false;
    bool empty = false;
    std::string why;
    std::optional<Nodes> nodes = ReadNodeFile(worker, root / "webNodes" / name, empty, why);
    if (!nodes) {
        if (empty) return false;
        Log::Warning("WebNodes: dropped the cached node file of " + t.url + ": " + why);
        reg.list.erase(hit);
        WriteRegister(root, reg);
        return false;
    }
    // Used now: the last road to be evicted.
    CacheEntry entry = *hit;
    reg.list.erase(hit);
    reg.list.push_back(std::move(entry));
    WriteRegister(root, reg);
    Insert(t, std::move(*nodes));
    return true;
}

// A download: cached once it parses, so a broken body is not kept.
void ParseDownload(NodeWorker& worker, const Target& t, std::string body) {
    std::optional<std::filesystem::path> temp;
    const std::string name = FileNameOf(t.url);
    if (t.root) {
        // Written before the parse, so the body is let go once it is read.
        if (MakeCacheFolder(*t.root / "webNodes"))
            temp = WriteCacheTemp(*t.root / "webNodes" / name, body);
        if (!temp) Log::Warning("WebNodes: cannot write the cached node file " + name);
    }
    NodeFileReader reader(worker.parser, body.size());
    for (std::size_t at = 0;
         at < body.size() && reader.Feed(std::string_view(body).substr(at, kPieceBytes));
         at += kPieceBytes) {
    }
    std::string().swap(body);
    std::optional<Nodes> nodes = reader.Finish();
    if (!nodes) {
        Log::Warning("WebNodes: dropped the node file " + t.url + ": " + reader.Error());
        std::error_code ec;
        if (temp) std::filesystem::remove(*temp, ec);
        return;
    }
    if (temp) {
        CacheRegister reg = ReadCacheRegister(*t.root / "webNodeReg");
        if (CommitCacheTemp(*temp, *t.root / "webNodes" / name)) {
            std::erase_if(reg.list, [&](const CacheEntry& e) { return e.filename == name; });
            reg.list.push_back({t.url, name, t.version});
            WriteRegister(*t.root, reg);
        } else {
            Log::Warning("WebNodes: cannot write the cached node file " + name);
        }
    }
    Insert(t, std::move(*nodes));
}

}  // namespace

// --- The node-file reader ------------------------------------------------------------------------

std::optional<std::vector<RoadNode>> ParseNodeFile(std::string text, std::string* error) {
    // One parser per thread: it keeps its buffers for the next file.
    thread_local simdjson::dom::parser parser;
    NodeFileReader reader(parser, text.size());
    const std::string_view all(text);
    for (std::size_t at = 0; at < all.size() && reader.Feed(all.substr(at, kPieceBytes));
         at += kPieceBytes) {
    }
    std::optional<Nodes> nodes = reader.Finish();
    if (!nodes && error) *error = reader.Error();
    return nodes;
}

// --- Requests and the queue ----------------------------------------------------------------------

void WebNodes::OnDestroy() {
    // The worker holds nothing of this component, but it writes the cache and the log; the
    // app's end waits for it a little (a long road parses in tens of milliseconds), so it does
    // not outlive what it writes to. Jobs of this component not yet started are skipped.
    alive_->store(false);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (NodeWorker::Get().Pending() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

int WebNodes::ParsesRunning() {
    return NodeWorker::Get().Pending();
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

    PageManager* pm = PageManager::instance;
    Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    Target target;
    if (roads) {
        target.dic = roads->nodesDic;
        target.urls = urls_;
        target.alive = alive_;
        target.url = url;
        target.version = version;
        if (GetEngine().GetPlatform().dataFolder)
            target.root = GetEngine().GetPlatform().dataFolder->Root();
    }
    // Read on the main thread, which owns the ride's road: the riding page's, which it keeps
    // after the ride for the summary.
    const auto rideRoad = [] {
        PageManager* pages = PageManager::instance;
        const CatXRiding* riding = pages ? pages->CatXRiding.Get() : nullptr;
        return riding && riding->currentRoadInfo && !riding->currentRoadInfo->name.empty()
                   ? url::EncodeQueryValue(riding->currentRoadInfo->name)
                   : std::string();
    };

    bool cached = false;
    if (roads && target.root) {
        // The worker runs its jobs in order, so a download of this file that is still being
        // parsed is in the cache by the time this lookup runs.
        target.rideRoad = rideRoad();
        auto answer = std::make_shared<std::atomic<int>>(0);  // 1 found, 2 not
        NodeWorker::Get().Post([target, answer](NodeWorker& worker) {
            const bool found = target.alive->load() && LoadCached(worker, target);
            answer->store(found ? 1 : 2);
        });
        auto answered = [answer] { return answer->load() != 0; };
        co_await WaitUntil(answered);
        cached = answer->load() == 1;
    }

    if (!cached) {
        const auto parsed = url::Parse(url);
        if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
            Log::Warning("WebNodes: not a web address: " + url);
        } else {
            HttpRequest request;
            request.url = url;
            request.timeoutSeconds = kDownloadTimeoutSeconds;
            request.maxReplyBytes = kMaxFileBytes;
            auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(request));
            HttpResponse response = co_await exchange;
            if (!response.Ok()) {
                Log::Warning("Error downloading! " + url + " (" +
                             (response.error.empty() ? "HTTP " + std::to_string(response.status)
                                                     : response.error) +
                             ")");
            } else if (!roads) {
                Log::Warning("WebNodes: no roads page to hold the nodes of " + url);
            } else {
                target.rideRoad = rideRoad();
                NodeWorker::Get().Post(
                    [target, body = std::move(response.body)](NodeWorker& worker) mutable {
                        if (target.alive->load()) ParseDownload(worker, target, std::move(body));
                    });
            }
        }
    }

    clearWorking.armed = false;
    working = false;
    StartNext();
}

}  // namespace nolvi
