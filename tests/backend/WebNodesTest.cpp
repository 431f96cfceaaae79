#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/PageManager.h"
#include "backend/WebCache.h"
#include "backend/WebNodes.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

namespace fs = std::filesystem;

// A row whose column k holds base + k, with `columns` numbers.
std::string Row(double base, int columns = 28) {
    std::string row = "[";
    for (int k = 0; k < columns; ++k) {
        if (k) row += ",";
        row += std::to_string(base + k);
    }
    return row + "]";
}

std::string File(int rows, double base = 0, int columns = 28) {
    std::string text = "[";
    for (int i = 0; i < rows; ++i) text += (i ? "," : "") + Row(base + 100.0 * i, columns);
    return text + "]";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

// --- The reader ----------------------------------------------------------------------------------

TEST(NodeFileTest, EachColumnLandsInItsFieldAndExtraColumnsAreIgnored) {
    // Column k holds 1000 + k + 0.25, so a field read from the wrong column shows.
    const auto nodes = ParseNodeFile("[" + Row(1000.25) + "," + Row(2000.25, 30) + "]");
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 2u);
    const RoadNode& n = (*nodes)[0];
    auto col = [](int k) { return 1000.25 + k; };
    EXPECT_EQ(n.index, 1000);  // truncated
    const std::pair<double, int> fields[] = {
        {n.centerX, 1},       {n.centerY, 2},        {n.centerZ, 3},    {n.width, 4},
        {n.angle, 5},         {n.curvature, 6},      {n.idealDelta, 7}, {n.idealCurvature, 8},
        {n.idealY, 10},       {n.idealX, 11},        {n.leftX, 12},     {n.leftY, 13},
        {n.leftZ, 14},        {n.rightX, 15},        {n.rightY, 16},    {n.rightZ, 17},
        {n.leftSepAngle, 18}, {n.rightSepAngle, 19}, {n.slope, 20},     {n.startDistance, 21},
        {n.endDistance, 22},  {n.sectionLength, 23}, {n.radiusL, 24},   {n.radiusR, 25},
        {n.opposite, 27},
    };
    for (const auto& [value, column] : fields) EXPECT_EQ(value, col(column)) << "column " << column;

    // Columns 9, 26 and past 27 change nothing.
    const auto again = ParseNodeFile("[" + Row(1000.25, 30) + "]");
    ASSERT_TRUE(again);
    const RoadNode& m = (*again)[0];
    EXPECT_EQ(m, n);
    std::string changed = "[[";
    for (int k = 0; k < 28; ++k)
        changed += (k ? "," : "") + std::to_string(k == 9 || k == 26 ? -7.0 : col(k));
    const auto third = ParseNodeFile(changed + "]]");
    ASSERT_TRUE(third);
    EXPECT_EQ((*third)[0], n);

    EXPECT_EQ((*nodes)[1].index, 2000);
    EXPECT_EQ((*nodes)[1].opposite, 2027.25);
}

TEST(NodeFileTest, PositionsAreYZX) {
    RoadNode n;
    n.centerX = 1, n.centerY = 2, n.centerZ = 3;
    n.leftX = 4, n.leftY = 5, n.leftZ = 6;
    n.rightX = 7, n.rightY = 8, n.rightZ = 9;
    EXPECT_EQ(n.centerPosition(), (Vec3{2, 3, 1}));
    EXPECT_EQ(n.leftPosition(), (Vec3{5, 6, 4}));
    EXPECT_EQ(n.rightPosition(), (Vec3{8, 9, 7}));
}

TEST(NodeFileTest, AnythingButRowsOfAtLeast28NumbersYieldsNoList) {
    const std::string good = Row(0);
    const std::string cases[] = {
        "",
        "not json",
        "{\"rows\":[]}",
        "[" + good + "," + Row(0, 27) + "]",  // one short row spoils the file
        "[" + Row(0, 27) + "]",
        "[" + good + ",5]",
        "[" + good.substr(0, good.size() - 1) + ",\"x\"]]",  // a text past column 27 too
        "[" + good.substr(0, good.size() - 1) + ",[1]]]",
        "[" + good + "] []",
        "[" + good,                                    // cut short
        "[[1e12" + good.substr(good.find(",")) + "]",  // index outside int
        "[[-3e9" + good.substr(good.find(",")) + "]",
    };
    for (const std::string& text : cases) {
        std::string why;
        EXPECT_FALSE(ParseNodeFile(text, &why)) << text.substr(0, 60);
        EXPECT_FALSE(why.empty()) << text.substr(0, 60);
    }
    // Negative indexes truncate toward zero; an empty road is a list of no nodes.
    const auto negative = ParseNodeFile("[[-2.7" + good.substr(good.find(",")) + "]");
    ASSERT_TRUE(negative);
    EXPECT_EQ((*negative)[0].index, -2);
    const auto empty = ParseNodeFile(" [ ] ");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(NodeFileTest, ALongFileReadsTheSameWhateverItsLayout) {
    // Long enough to be read in several pieces, so rows are cut where the pieces meet.
    const std::string compact = File(3000, 0.5);
    std::string spaced = " \r\n[ ";
    for (int i = 0; i < 3000; ++i) {
        std::string row = Row(0.5 + 100.0 * i);
        for (std::size_t at = row.find(','); at != std::string::npos; at = row.find(',', at + 3))
            row.replace(at, 1, " ,\t");
        spaced += (i ? " ,\n  " : "") + row;
    }
    spaced += "\n] \n";
    const auto a = ParseNodeFile(compact), b = ParseNodeFile(spaced);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(a->size(), 3000u);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->back().index, 299900);

    // A fault far into the file still spoils all of it.
    for (const std::string& bad :
         {compact.substr(0, compact.size() - 1) + "," + Row(1, 27) + "]",
          compact.substr(0, compact.size() - 2) + ",null]]", compact.substr(0, compact.size() - 1),
          compact + ",", compact.substr(0, 200000) + "}" + compact.substr(200001)}) {
        std::string why;
        EXPECT_FALSE(ParseNodeFile(bad, &why)) << bad.substr(bad.size() - 40);
        EXPECT_FALSE(why.empty());
    }
}

// --- Loading -------------------------------------------------------------------------------------

class WebNodesTest : public ::testing::Test {
public:
    static std::string Url(const std::string& road, const std::string& direction = "normal") {
        return "https://api.test/road/get-nodes?name=" + road + "&type=ride&direction=" + direction;
    }

    WebNodesTest() {
        // Each URL gets the body the test put under it; unknown ones a 404.
        h.platform().http().Route("GET", "road/get-nodes", [this](const HttpRequest& r) {
            ++fetches[r.url];
            const auto it = bodies.find(r.url);
            return it == bodies.end() ? TestHttp::Reply(404, "no such road") : it->second;
        });
    }

    WebNodes& NewLoader(const std::string& name = "Loader") {
        NodePtr node = h.app().CreateNode(name);
        nodes_.push_back(node);
        return node->AddComponent<WebNodes>();
    }
    NodesDic& Dic() { return *PageManager::instance->cat5Manager.Get()->nodesDic; }
    fs::path Root() { return h.platform().dataFolder().Root(); }
    CacheRegister Register() { return ReadCacheRegister(Root() / "webNodeReg"); }
    static std::string FileName(const std::string& url) {
        return std::to_string(CacheTextHash(url)) + "json";
    }
    void Serve(const std::string& url, const std::string& body) {
        bodies.insert_or_assign(url, TestHttp::Reply(200, body));
    }

    // Frames until no load runs, nothing is queued and every parse thread has ended.
    void Settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            h.StepFrames(1);
            if (!WebNodes::Working() && WebNodes::QueuedJobs() == 0 &&
                WebNodes::ParsesRunning() == 0) {
                h.StepFrames(1);
                if (!WebNodes::Working() && WebNodes::ParsesRunning() == 0) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
        FAIL() << "the node loader did not settle";
    }
    // Loads url on loader and waits for the end.
    void LoadAndSettle(WebNodes& loader, const std::string& url, const std::string& version = "1") {
        loader.LoadNodes(url, version);
        Settle();
    }

    AppHarness h{nullptr, WithoutAccountStart()};
    std::map<std::string, TestHttp::Reply> bodies;
    std::map<std::string, int> fetches;
    std::vector<NodePtr> nodes_;
};

TEST_F(WebNodesTest, ADownloadIsParsedIntoTheDictionaryAndCachedUnderItsHash) {
    const std::string url = Url("Col");
    const std::string body = File(3, 10);
    Serve(url, body);
    WebNodes& loader = NewLoader();
    LoadAndSettle(loader, url, "4");

    const RoadNodeList list = Dic().Get(url);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[2].index, 210);
    EXPECT_EQ(ReadFile(Root() / "webNodes" / FileName(url)), body);
    EXPECT_EQ(ReadFile(Root() / "webNodeReg"), R"({"list":[{"url":")" + url + R"(","filename":")" +
                                                   FileName(url) + R"(","version":"4"}]})");
    const auto* request = h.platform().http().LastTo("road/get-nodes");
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->request.headers.empty());
    EXPECT_GT(request->request.timeoutSeconds, 0);

    // A later request for the same version (after a restart, say) is read from disk, and the
    // list already in the dictionary stays.
    LoadAndSettle(loader, url, "4");
    EXPECT_EQ(fetches[url], 1);
    EXPECT_EQ(Dic().Get(url), list);
}

TEST_F(WebNodesTest, TheCacheAnswersOnlyForTheSameUrlAndVersionWithAFile) {
    const std::string url = Url("Col");
    Serve(url, File(2));
    struct Case {
        const char* what;
        std::function<void(WebNodesTest&)> spoil;  // done after the first load
        std::string version;                       // of the second load
        bool downloadsAgain;
    };
    const Case cases[] = {
        {"same version", [](WebNodesTest&) {}, "1", false},
        {"new version", [](WebNodesTest&) {}, "2", true},
        {"stored URL differs",
         [url](WebNodesTest& t) {
             CacheRegister reg = t.Register();
             reg.list[0].url = url + "&other";
             WriteCacheRegister(t.Root() / "webNodeReg", reg);
         },
         "1", true},
        {"file empty",
         [url](WebNodesTest& t) {
             std::ofstream(t.Root() / "webNodes" / FileName(url), std::ios::trunc);
         },
         "1", true},
        {"file missing",
         [url](WebNodesTest& t) { fs::remove(t.Root() / "webNodes" / FileName(url)); }, "1", true},
        {"register broken",
         [](WebNodesTest& t) { std::ofstream(t.Root() / "webNodeReg", std::ios::trunc) << "{["; },
         "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Root() / "webNodes");
        fs::remove(Root() / "webNodeReg");
        fetches.clear();
        WebNodes& loader = NewLoader(c.what);
        LoadAndSettle(loader, url, "1");
        c.spoil(*this);
        LoadAndSettle(loader, url, c.version);
        EXPECT_EQ(fetches[url], c.downloadsAgain ? 2 : 1);
        // Whatever happened, the register holds one entry for the file, of the last download.
        ASSERT_EQ(Register().list.size(), 1u);
        EXPECT_EQ(Register().list[0].url, url);
        EXPECT_EQ(Register().list[0].version, c.downloadsAgain ? c.version : "1");
        EXPECT_EQ(ReadFile(Root() / "webNodes" / FileName(url)), File(2));
    }
}

TEST_F(WebNodesTest, ABodyThatDoesNotParseIsNeitherKeptNorCached) {
    const std::string url = Url("Broken");
    Serve(url, "<html>oops</html>");
    WebNodes& loader = NewLoader();
    LoadAndSettle(loader, url);
    EXPECT_FALSE(Dic().Contains(url));
    EXPECT_TRUE(Register().list.empty());
    EXPECT_FALSE(fs::exists(Root() / "webNodes" / FileName(url)));

    // Fixed on the server: the next request downloads it again and it loads.
    Serve(url, File(1));
    LoadAndSettle(loader, url);
    EXPECT_EQ(fetches[url], 2);
    EXPECT_TRUE(Dic().Contains(url));
}

TEST_F(WebNodesTest, RequestsWhileLoadingQueueEachUrlOnceAndRunInOrder) {
    const std::string a = Url("A"), b = Url("B"), c = Url("C");
    bodies.insert_or_assign(b, TestHttp::Reply(200, File(1)).After(1.0));
    Serve(a, File(2));
    Serve(c, File(3));
    WebNodes& loader = NewLoader();
    loader.LoadNodes("", "1");
    EXPECT_FALSE(WebNodes::Working());
    loader.LoadNodes(b, "1");
    EXPECT_TRUE(WebNodes::Working());
    for (int i = 0; i < 3; ++i) loader.LoadNodes(a, "1");
    loader.LoadNodes(c, "1");
    loader.LoadNodes("", "1");
    EXPECT_EQ(WebNodes::QueuedJobs(), 2u);
    h.Advance(0.5);
    EXPECT_EQ(fetches[a], 0) << "waits for B";
    // B's end starts A at once; a request then still waits its turn.
    bodies.insert_or_assign(a, TestHttp::Reply(200, File(2)).After(1.0));
    h.Advance(0.6);
    // A first asks the worker for its cache entry.
    for (int i = 0; i < 20 && fetches[a] == 0; ++i) {
        h.StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(fetches[a], 1);
    EXPECT_TRUE(WebNodes::Working());
    loader.LoadNodes(b, "1");
    EXPECT_EQ(WebNodes::QueuedJobs(), 2u);
    Settle();
    EXPECT_EQ(fetches[a], 1);
    EXPECT_EQ(fetches[c], 1);
    const auto& sent = h.platform().http().Requests();
    ASSERT_EQ(sent.size(), 3u) << "the second B is read from the cache";
    EXPECT_EQ(sent[0].request.url, b);
    EXPECT_EQ(sent[1].request.url, a);
    EXPECT_EQ(sent[2].request.url, c);
    for (const auto& u : {a, b, c}) EXPECT_TRUE(Dic().Contains(u)) << u;
}

TEST_F(WebNodesTest, TheLoadingUrlRequestedAgainIsAnsweredByTheCache) {
    const std::string a = Url("A");
    bodies.insert_or_assign(a, TestHttp::Reply(200, File(400)).After(0.5));
    WebNodes& loader = NewLoader();
    loader.LoadNodes(a, "1");
    loader.LoadNodes(a, "1");  // the running load is not compared: queued once more
    EXPECT_EQ(WebNodes::QueuedJobs(), 1u);
    Settle();
    EXPECT_EQ(fetches[a], 1);
    ASSERT_TRUE(Dic().Contains(a));
    EXPECT_EQ(Dic().Get(a)->size(), 400u);
}

TEST_F(WebNodesTest, AStalledDownloadTimesOutAndTheQueueMovesOn) {
    const std::string stalled = Url("Stalled"), next = Url("Next");
    bodies.insert_or_assign(stalled, TestHttp::Reply::Never());
    Serve(next, File(1));
    WebNodes& loader = NewLoader();
    loader.LoadNodes(stalled, "1");
    loader.LoadNodes(next, "1");
    h.Advance(WebNodes::kDownloadTimeoutSeconds - 1);
    EXPECT_EQ(fetches[next], 0);
    EXPECT_TRUE(WebNodes::Working());
    h.Advance(2);
    Settle();
    EXPECT_TRUE(h.Logged("Error downloading!"));
    EXPECT_TRUE(Dic().Contains(next));
    EXPECT_FALSE(Dic().Contains(stalled));
    EXPECT_TRUE(Register().list.size() == 1 && Register().list[0].url == next);
}

TEST_F(WebNodesTest, SwitchingTheLoaderOffMidLoadFreesTheQueue) {
    const std::string a = Url("A"), b = Url("B");
    bodies.insert_or_assign(a, TestHttp::Reply(200, File(1)).After(5));
    Serve(b, File(1));
    WebNodes& first = NewLoader("First");
    WebNodes& second = NewLoader("Second");
    first.LoadNodes(a, "1");
    h.StepFrames(1);
    first.GetNode().SetActive(false);
    h.StepFrames(1);
    EXPECT_FALSE(WebNodes::Working());
    first.LoadNodes(b, "1");  // an inactive loader loads nothing
    EXPECT_FALSE(WebNodes::Working());
    LoadAndSettle(second, b);
    EXPECT_TRUE(Dic().Contains(b));
    EXPECT_FALSE(Dic().Contains(a));
}

TEST_F(WebNodesTest, AboveThreeListsTheOldestOfTheSameLoaderGoesUnlessItIsTheRiddenRoad) {
    WebNodes& roads = NewLoader("Roads");
    WebNodes& orvane = NewLoader("Orvane");
    const std::string other = Url("Theirs");
    Serve(other, File(1));
    LoadAndSettle(orvane, other);  // the other loader's list is never a candidate here

    // The ridden road's name as a node-file URL writes it (percent-encoded).
    auto road = std::make_shared<APIDef::RoadInfo>();
    road->name = "Col de R";
    CatXRiding* riding = PageManager::instance->CatXRiding.Get();
    ASSERT_TRUE(riding);
    riding->currentRoadInfo = road;
    // The road links' road is not what counts: the ride's road is kept after its links close.
    ASSERT_TRUE(SensorManager::instance);
    SensorManager::instance->connectedRoadInfo.reset();

    const std::string ridden = Url("Col%20de%20R"), riddenBack = Url("Col%20de%20R", "reversed");
    const std::string u1 = Url("One"), u2 = Url("Two"), u3 = Url("Three"), u4 = Url("Four");
    for (const auto& u : {ridden, riddenBack, u1, u2, u3, u4}) Serve(u, File(1));
    for (const auto& u : {ridden, u1, riddenBack}) LoadAndSettle(roads, u);
    EXPECT_EQ(Dic().Count(), 4u);

    // Five would be one too many: the first of this loader's not of the ridden road goes.
    LoadAndSettle(roads, u2);
    EXPECT_EQ(Dic().Count(), 4u);
    EXPECT_FALSE(Dic().Contains(u1));
    for (const auto& u : {other, ridden, riddenBack, u2}) EXPECT_TRUE(Dic().Contains(u)) << u;

    // No ride: the oldest of this loader goes, whatever its road.
    riding->currentRoadInfo.reset();
    LoadAndSettle(roads, u3);
    EXPECT_FALSE(Dic().Contains(ridden));
    for (const auto& u : {other, riddenBack, u2, u3}) EXPECT_TRUE(Dic().Contains(u)) << u;

    // Evicted, then asked for again: it comes back from the cache and evicts the next oldest.
    LoadAndSettle(roads, ridden);
    EXPECT_EQ(fetches[ridden], 1);
    EXPECT_TRUE(Dic().Contains(ridden));
    EXPECT_FALSE(Dic().Contains(riddenBack));
    EXPECT_TRUE(Dic().Contains(other));
}

TEST_F(WebNodesTest, ManyFilesParseAtOnceWhileTheMainThreadReadsTheDictionary) {
    // Big enough that the parse threads overlap; each file is told apart by its first index.
    std::vector<std::string> urls;
    for (int i = 0; i < 6; ++i) {
        urls.push_back(Url("Road" + std::to_string(i)));
        Serve(urls.back(), File(3000, 1000000.0 * i));
    }
    WebNodes& roads = NewLoader("Roads");
    WebNodes& orvane = NewLoader("Orvane");
    for (int i = 0; i < 6; ++i) (i % 2 ? orvane : roads).LoadNodes(urls[i], "1");

    int seen = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((WebNodes::Working() || WebNodes::ParsesRunning() > 0) &&
           std::chrono::steady_clock::now() < end) {
        h.StepFrames(1);
        for (const auto& u : urls)
            if (const RoadNodeList list = Dic().Get(u)) seen += list->size() == 3000u;
    }
    Settle();
    EXPECT_GT(seen, 0);
    // Each parse past the fourth list evicted one, whatever order the threads ended in.
    EXPECT_EQ(Dic().Count(), 4u);
    for (int i = 0; i < 6; ++i) {
        const RoadNodeList list = Dic().Get(urls[i]);
        if (!list) continue;
        ASSERT_EQ(list->size(), 3000u);
        EXPECT_EQ(list->front().index, 1000000 * i);
        EXPECT_EQ(list->back().opposite, 1000000.0 * i + 100.0 * 2999 + 27);
    }
    EXPECT_EQ(Register().list.size(), 6u);
}

TEST_F(WebNodesTest, ACachedFileIsReadOffTheMainThread) {
    // The cached file is a pipe that a slow disk fills only after a while: frames go on
    // meanwhile, and the list arrives once the bytes do.
    const std::string url = Url("Slow");
    const std::string body = File(50);
    fs::create_directories(Root() / "webNodes");
    const fs::path file = Root() / "webNodes" / FileName(url);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    CacheRegister reg;
    reg.list.push_back({url, FileName(url), "1"});
    ASSERT_TRUE(WriteCacheRegister(Root() / "webNodeReg", reg));
    std::thread disk([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int fd = -1;
        while (fd < 0 && std::chrono::steady_clock::now() < until) {
            fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);  // fails until a reader opens it
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);
        for (std::size_t done = 0; done < body.size();) {
            const ::ssize_t n = ::write(fd, body.data() + done, body.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });

    WebNodes& loader = NewLoader();
    const auto start = std::chrono::steady_clock::now();
    loader.LoadNodes(url, "1");
    h.StepFrames(5);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(200)) << "the main thread waited for the disk";
    EXPECT_FALSE(Dic().Contains(url));
    Settle();
    disk.join();
    ASSERT_TRUE(Dic().Contains(url));
    EXPECT_EQ(Dic().Get(url)->size(), 50u);
    EXPECT_EQ(fetches[url], 0);
}

TEST_F(WebNodesTest, ACachedFileCutShortIsDroppedAndDownloadedAgain) {
    // What a kill in the middle of writing a file would leave under its name.
    const std::string url = Url("Cut");
    const std::string body = File(40);
    Serve(url, body);
    WebNodes& loader = NewLoader();
    LoadAndSettle(loader, url);
    const fs::path file = Root() / "webNodes" / FileName(url);
    fs::resize_file(file, body.size() / 2);

    LoadAndSettle(loader, url);
    EXPECT_TRUE(h.Logged("dropped the cached node file"));
    EXPECT_EQ(fetches[url], 2);
    EXPECT_TRUE(ReadFile(file) == body) << "the file is whole again";
    ASSERT_EQ(Register().list.size(), 1u);
    LoadAndSettle(loader, url);
    EXPECT_EQ(fetches[url], 2) << "whole again, the file serves from the cache";
}

TEST_F(WebNodesTest, TheCacheKeepsTheRoadsUsedLastWithOwnerOnlyModes) {
    constexpr int kKept = 20;  // roads
    auto road = [](int i) { return "R" + std::to_string(i); };
    WebNodes& loader = NewLoader();
    for (int i = 0; i <= kKept + 2; ++i) {
        Serve(Url(road(i)), File(1, i));
        Serve(Url(road(i), "reversed"), File(1, i));
    }
    // A leftover of a write cut short by a kill.
    fs::create_directories(Root() / "webNodes");
    std::ofstream(Root() / "webNodes" / (FileName(Url(road(0))) + ".tmp")) << "[[1,2";

    // Twenty roads, the first with both directions; then the second is used again.
    LoadAndSettle(loader, Url(road(0)));
    for (int i = 0; i < kKept; ++i) LoadAndSettle(loader, Url(road(i), "reversed"));
    LoadAndSettle(loader, Url(road(1), "reversed"));
    EXPECT_EQ(fetches[Url(road(1), "reversed")], 1);
    EXPECT_EQ(Register().list.size(), std::size_t(kKept + 1));

    // Two roads more: the first goes with both its files, then the third (the second was used).
    LoadAndSettle(loader, Url(road(20), "reversed"));
    LoadAndSettle(loader, Url(road(21), "reversed"));
    std::vector<std::string> names;
    for (const CacheEntry& e : Register().list) names.push_back(*e.filename);
    ASSERT_EQ(names.size(), std::size_t(kKept));
    for (const auto& gone : {Url(road(0)), Url(road(0), "reversed"), Url(road(2), "reversed")})
        EXPECT_EQ(std::count(names.begin(), names.end(), FileName(gone)), 0) << gone;
    for (int i : {1, 3, 19, 20, 21})
        EXPECT_EQ(std::count(names.begin(), names.end(), FileName(Url(road(i), "reversed"))), 1)
            << road(i);
    // The folder holds what the register names, no more.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Root() / "webNodes")) {
        files.push_back(entry.path().filename().string());
        EXPECT_EQ(ModeOf(entry.path()), 0600u) << files.back();
    }
    std::sort(files.begin(), files.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(files, names);
    EXPECT_EQ(ModeOf(Root() / "webNodes"), 0700u);
    EXPECT_EQ(ModeOf(Root() / "webNodeReg"), 0600u);

    // An evicted road is downloaded again.
    LoadAndSettle(loader, Url(road(0)));
    EXPECT_EQ(fetches[Url(road(0))], 2);
    EXPECT_EQ(fetches[Url(road(1), "reversed")], 1);
}

}  // namespace
}  // namespace nolvi::testing
