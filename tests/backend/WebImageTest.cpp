/*
 * Tests the view that shows web pictures, from LoadImage or the preload queue through download and
 * disk cache to the texture on its node. The fixture runs an app over scripted HTTP replies. A
 * test routes its replies, creates views, steps frames, and then looks at texture, spinner,
 * request counts, register and stored files. Loading is spread over frames, so results hold only
 * after StepFrames or Advance. A register entry ties a URL to a file named by its hash, and the
 * tests check both sides. The last test gives raw bytes to the header reader, without an app.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "app/Spinner.h"
#include "backend/WebCache.h"
#include "backend/WebImage.h"
#include "platform/ImageDecoder.h"
#include "platform/ui/Image.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

namespace fs = std::filesystem;

// The header of a PNG of the given size: enough for the test platform, which reads headers
// only; the size tells two pictures apart.
std::string Png(int w, int h) {
    // Writes a number with its highest byte first, as PNG does: 640 is 0x280 and becomes 00 00 02
    // 80.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF),
                           char(v & 0xFF)};
    };
    // The lengths 8 and 5 are given because a string built from a bare literal ends at its first
    // zero byte, which would lose part of the header. The 13 is the size of the IHDR data: 4 for
    // the width, 4 for the height and 5 more bytes. The checksums are left at zero.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(std::uint32_t(w)) +
           be32(std::uint32_t(h)) + std::string("\x08\x06\0\0\0", 5) + be32(0) + be32(0) + "IEND" +
           be32(0);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a running app with its own data folder, plus helpers that reduce a view's state
// to one yes or no.
class WebImageTest : public ::testing::Test {
protected:
    static constexpr const char* kHost = "https://cdn.test/";

    // A view on its own node under the scene, with its raw image.
    WebImage& NewView(const std::string& name = "Picture") {
        // The node is kept in nodes_ for the length of the test, because the caller gets just a
        // reference to the view on it. The raw image is added first, so it is already there when
        // the view joins the node.
        NodePtr node = h.app().CreateNode(name);
        node->AddComponent<RawImage>();
        auto& view = node->AddComponent<WebImage>();
        nodes_.push_back(node);
        return view;
    }
    static RawImage& Raw(WebImage& v) { return *v.GetNode().GetComponent<RawImage>(); }
    static bool Shows(WebImage& v, const std::string& bytes) {
        // Compares the encoded bytes, so it tells which picture is shown and not merely that there
        // is one. The white colour counts too, since a cleared view has a transparent one.
        const RawImage& raw = Raw(v);
        return raw.texture && raw.texture->encoded == bytes && raw.color == Color::White() &&
               v.wasLoaded;
    }
    static bool HasSpinner(WebImage& v) {
        for (const auto& child : v.GetNode().Children())
            if (child->GetComponent<Spinner>() && !child->GetComponent<Spinner>()->IsDestroyed())
                return true;
        return false;
    }
    fs::path Root() { return h.platform().dataFolder().Root(); }
    CacheRegister Register() { return ReadCacheRegister(Root() / "webImageReg"); }
    void Serve(const std::string& path, TestHttp::Reply reply) {
        h.platform().http().Route("GET", path, std::move(reply));
    }
    int Fetches(const std::string& path) { return h.platform().http().CountTo(path); }

    // Declared before nodes_, so it is destroyed after it: the nodes are let go while the app
    // still exists.
    AppHarness h{nullptr, WithoutAccountStart()};
    std::vector<NodePtr> nodes_;
};

TEST_F(WebImageTest, DisplayShowsASpinnerUntilThePictureArrivesAndStoresIt) {
    const std::string png = Png(4, 3);
    // The reply is held back for a second, which leaves time to see the spinner. Without the
    // delay, the picture could be there before the first check.
    Serve("img/banner.png", TestHttp::Reply(200, png).After(1.0));
    WebImage& view = NewView();
    view.LoadImage(std::string(kHost) + "img/banner.png");
    h.StepFrames(2);
    EXPECT_TRUE(HasSpinner(view));
    EXPECT_FALSE(view.wasLoaded);

    h.Advance(1.1);
    EXPECT_TRUE(Shows(view, png));
    EXPECT_EQ(Raw(view).texture->width, 4);
    EXPECT_EQ(Raw(view).texture->height, 3);
    EXPECT_FALSE(HasSpinner(view));
    ASSERT_EQ(h.platform().http().RequestsTo("img/banner.png").size(), 1u);
    // A picture request carries no headers, so the rider's token does not go out with it. The line
    // below checks that the size of the reply is capped.
    EXPECT_TRUE(h.platform().http().LastTo("img/banner.png")->request.headers.empty());
    EXPECT_EQ(h.platform().http().LastTo("img/banner.png")->request.maxReplyBytes,
              WebImage::kMaxPictureBytes);

    // The register is one line of JSON; the file is named by the URL's hash.
    const std::string url = std::string(kHost) + "img/banner.png";
    // The cache name is the decimal hash of the whole URL followed by "img"; nothing of the URL's
    // own text is in it.
    const std::string name = std::to_string(CacheTextHash(url)) + "img";
    EXPECT_EQ(ReadFile(Root() / "webImageReg"),
              R"({"list":[{"url":")" + url + R"(","filename":")" + name + R"(","version":null}]})");
    EXPECT_EQ(ReadFile(Root() / "webimages" / name), png);
    // Owner-only, as the data folder is.
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(Root() / "webimages"), fs::perms::owner_all);
    for (const auto& file : {Root() / "webimages" / name, Root() / "webImageReg"})
        EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write) << file;

    // A second view of the URL is served from the cache.
    WebImage& second = NewView("Second");
    second.LoadImage(url);
    h.StepFrames(2);
    EXPECT_TRUE(Shows(second, png));
    EXPECT_FALSE(HasSpinner(second)) << "a picture from the cache keeps no spinner";
    // The count is still one after the second view shows the picture, so that view was served
    // without a download.
    EXPECT_EQ(Fetches("img/banner.png"), 1);
}

TEST_F(WebImageTest, TheSameUrlQueuesOnceEvenAfterClear) {
    Serve("a.png", TestHttp::Reply(200, Png(1, 1)));
    Serve("b.png", TestHttp::Reply(200, Png(2, 2)));
    WebImage& view = NewView();
    // With the cache on, a repeated load could be answered from disk and the fetch count would
    // prove nothing. Switched off, each load that is accepted shows up as a request.
    view.noCache = true;
    view.LoadImage(std::string(kHost) + "a.png");
    view.LoadImage(std::string(kHost) + "a.png");
    h.StepFrames(3);
    EXPECT_EQ(Fetches("a.png"), 1);

    // Clear takes away the texture, turns the image transparent and resets wasLoaded, but leaves
    // the remembered URL. Loading the same address afterwards is therefore ignored and the view
    // stays empty.
    view.Clear();
    EXPECT_EQ(Raw(view).texture, nullptr);
    EXPECT_EQ(Raw(view).color, Color::Clear());
    EXPECT_FALSE(view.wasLoaded);
    view.LoadImage(std::string(kHost) + "a.png");
    h.StepFrames(3);
    EXPECT_EQ(Fetches("a.png"), 1) << "a cleared view still ignores its last URL";

    // Loading b in between changes the remembered URL, so a is accepted again and fetched a second
    // time. Both calls fall before the next frame, and the later one decides what is shown.
    view.LoadImage(std::string(kHost) + "b.png");
    view.LoadImage(std::string(kHost) + "a.png");
    h.StepFrames(3);
    EXPECT_EQ(Fetches("a.png"), 2);
    EXPECT_TRUE(Shows(view, Png(1, 1)));

    // A view without a raw image loads and clears without harm.
    NodePtr bare = h.app().CreateNode("Bare");
    nodes_.push_back(bare);
    WebImage& lone = bare->AddComponent<WebImage>();
    // There is no raw image on this node, so neither the finished load nor Clear has anything to
    // paint.
    lone.LoadImage(std::string(kHost) + "b.png");
    h.StepFrames(3);
    lone.Clear();
    EXPECT_FALSE(lone.wasLoaded);
}

TEST_F(WebImageTest, WithoutADataFolderOrASpinnerPicturesStillShow) {
    Serve("solo.png", TestHttp::Reply(200, Png(6, 6)));
    // Both values are saved and put back at the end. spinnerTemplate is static and outlives the
    // fixture, so the tests that run afterwards in the same process would have no spinner.
    const auto folder = h.engine().GetPlatform().dataFolder;
    const auto spinners = WebImage::spinnerTemplate;
    // With no data folder, the picture goes straight from the download to the view: nothing is
    // stored, and a cache lookup gives null.
    h.engine().GetPlatform().dataFolder.reset();
    WebImage::spinnerTemplate = [] { return static_cast<const Spinner*>(nullptr); };
    WebImage& view = NewView();
    view.LoadImage("https://cdn.test/solo.png");
    h.StepFrames(1);
    EXPECT_FALSE(HasSpinner(view));
    h.StepFrames(3);
    EXPECT_TRUE(Shows(view, Png(6, 6)));
    EXPECT_EQ(WebImage::LoadFromCache("https://cdn.test/solo.png"), nullptr);
    h.engine().GetPlatform().dataFolder = folder;
    WebImage::spinnerTemplate = spinners;
    EXPECT_FALSE(fs::exists(Root() / "webImageReg"));
}

// A copied node tree must point into itself. raw and spinner are references to parts of the
// template, and if the copy kept them, each copied row would paint its picture on the template.
TEST_F(WebImageTest, ACopyOfATemplateUsesItsOwnViewAndSpinner) {
    NodePtr row = h.engine().CreateNode("Row");
    nodes_.push_back(row);
    NodePtr picture = row->AddChild("Picture");
    RawImage& raw = picture->AddComponent<RawImage>();
    NodePtr spinning = picture->AddChild("Spinning");
    Spinner& spinner = spinning->AddComponent<Spinner>();
    WebImage& view = picture->AddComponent<WebImage>();
    view.raw = &raw;
    view.spinner = &spinner;
    view.noCache = true;

    NodePtr copy = h.engine().Instantiate(*row, nullptr);
    nodes_.push_back(copy);
    WebImage* copied = copy->Find("Picture")->GetComponent<WebImage>();
    ASSERT_TRUE(copied);
    // The addresses are compared, so a reference to an equal component of the original row would
    // fail.
    EXPECT_EQ(copied->raw.Get(), copy->Find("Picture")->GetComponent<RawImage>());
    EXPECT_EQ(copied->spinner.Get(), copy->Find("Picture/Spinning")->GetComponent<Spinner>());
    EXPECT_TRUE(copied->noCache);
}

TEST_F(WebImageTest, OnlyWebAddressesWithAFileNameAreLoaded) {
    // remembered says whether LoadImage keeps the address in prevUrl, fetched whether a request
    // goes out. An address can be remembered and not fetched: a folder URL is a proper web address
    // but names no file.
    struct Case {
        const char* url;
        bool remembered;
        bool fetched;
    };
    // The rows refuse other schemes, a relative path and an unescaped space. The last one is
    // accepted although it holds an escaped "../" and a query, since the cache name comes from the
    // hash.
    const Case cases[] = {
        {"https://cdn.test/img/", true, false},  // a folder: no file name
        {"https://cdn.test", true, false},
        {"file:///etc/passwd.png", false, false},
        {"ftp://cdn.test/x.png", false, false},
        {"https://cdn.test/a b.png", false, false},  // not a strict URL
        {"/relative/x.png", false, false},
        {"https://cdn.test/img/%2e%2e%2fx.png?size=2", true, true},
    };
    // Answers each address, so a count of zero means that the view did not ask, not that a route
    // was lacking.
    h.platform().http().Route("GET", "*", TestHttp::Reply(200, Png(1, 1)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebImage& view = NewView();
        // Cleared before each load, so the count below belongs to this address alone.
        h.platform().http().ClearRequests();
        view.LoadImage(c.url);
        EXPECT_EQ(view.prevUrl, c.remembered ? c.url : "");
        h.StepFrames(3);
        EXPECT_EQ(h.platform().http().Requests().size(), c.fetched ? 1u : 0u);
        EXPECT_EQ(view.wasLoaded, c.fetched);
    }
    // No outside text became a path: only hash names in the folder.
    for (const auto& entry : fs::directory_iterator(Root() / "webimages"))
        EXPECT_EQ(
            entry.path().filename().string(),
            std::to_string(CacheTextHash("https://cdn.test/img/%2e%2e%2fx.png?size=2")) + "img");
}

// Both addresses end in banner.png, so a cache keyed by the last part of the URL would mix them
// up. The sizes 10 by 1 and 20 by 2 tell the pictures apart.
TEST_F(WebImageTest, TwoUrlsWithOneFileNameShowTheirOwnPictures) {
    Serve("road/1/banner.png", TestHttp::Reply(200, Png(10, 1)));
    Serve("road/2/banner.png", TestHttp::Reply(200, Png(20, 2)));
    WebImage& first = NewView("First");
    WebImage& second = NewView("Second");
    first.LoadImage("https://cdn.test/road/1/banner.png");
    second.LoadImage("https://cdn.test/road/2/banner.png");
    h.StepFrames(4);
    EXPECT_TRUE(Shows(first, Png(10, 1)));
    EXPECT_TRUE(Shows(second, Png(20, 2)));
    EXPECT_EQ(Fetches("road/2/banner.png"), 1);

    // And from the cache, each URL still gets its own.
    WebImage& again = NewView("Again");
    again.LoadImage("https://cdn.test/road/1/banner.png");
    h.StepFrames(2);
    EXPECT_TRUE(Shows(again, Png(10, 1)));
    EXPECT_EQ(Fetches("road/1/banner.png"), 1);
}

TEST_F(WebImageTest, UrlsWhoseHashesCollideNeverShowEachOther) {
    // Two URLs with one hash share one file name; the later store owns the file.
    const std::string a = "https://cdn.test/c/38235.png", b = "https://cdn.test/c/188031.png";
    // The whole test rests on this pair sharing a name. If the hash or the naming changes, it
    // stops here, and a new colliding pair has to be found.
    ASSERT_EQ(WebImage::CacheFileName(a), WebImage::CacheFileName(b));
    Serve("c/38235.png", TestHttp::Reply(200, Png(3, 8)));
    Serve("c/188031.png", TestHttp::Reply(200, Png(18, 8)));
    WebImage& first = NewView("First");
    first.LoadImage(a);
    h.StepFrames(3);
    // Storing b writes over the file that a was kept in, while the register still has the entry
    // for a. The cache must not hand out b's bytes under a's address.
    WebImage& second = NewView("Second");
    second.LoadImage(b);
    h.StepFrames(3);
    EXPECT_TRUE(Shows(second, Png(18, 8)));

    WebImage& again = NewView("Again");
    again.LoadImage(a);
    h.StepFrames(3);
    EXPECT_TRUE(Shows(again, Png(3, 8)));
    EXPECT_EQ(Fetches("c/38235.png"), 2) << "a miss, downloaded again";
}

TEST_F(WebImageTest, AStalledDownloadTimesOutAndDropsItsSpinner) {
    // This reply never comes, so the timeout is the one thing that can end the download.
    Serve("stall.png", TestHttp::Reply::Never());
    WebImage& view = NewView();
    view.LoadImage("https://cdn.test/stall.png");
    h.StepFrames(2);
    ASSERT_TRUE(HasSpinner(view));
    EXPECT_EQ(h.platform().http().LastTo("stall.png")->request.timeoutSeconds,
              WebImage::kDownloadTimeoutSeconds);
    // Half a second past the limit, so the check does not depend on which frame the timeout falls
    // in.
    h.Advance(WebImage::kDownloadTimeoutSeconds + 0.5);
    EXPECT_FALSE(HasSpinner(view));
    EXPECT_FALSE(view.wasLoaded);
    EXPECT_EQ(Raw(view).texture, nullptr);
    EXPECT_TRUE(h.Logged("WebImage: download failed"));
    // A download that timed out leaves no entry, so the cache does not claim a picture it has no
    // bytes for.
    EXPECT_TRUE(Register().list.empty());
}

TEST_F(WebImageTest, ANewerUrlReplacesADisplayStillRunning) {
    Serve("slow.png", TestHttp::Reply(200, Png(1, 1)).After(2.0));
    Serve("fast.png", TestHttp::Reply(200, Png(2, 2)));
    WebImage& view = NewView();
    view.LoadImage("https://cdn.test/slow.png");
    h.StepFrames(2);
    view.LoadImage("https://cdn.test/fast.png");
    // Three seconds go past the moment at which the slow reply would arrive, after 2.0. If the
    // older display were still running, it would paint its 1 by 1 picture over the newer one by
    // then.
    h.Advance(3);
    EXPECT_TRUE(Shows(view, Png(2, 2)));
    EXPECT_FALSE(HasSpinner(view));
}

// Hiding a view stops its work. The test starts a display and a preload on the same view, hides it
// before either reply arrives, and expects the spinner and the preloading mark to be gone within
// one frame.
TEST_F(WebImageTest, AViewHiddenWhileLoadingKeepsNoSpinnerAndPreloadsLater) {
    Serve("slow.png", TestHttp::Reply(200, Png(1, 1)).After(2.0));
    Serve("pre.png", TestHttp::Reply(200, Png(3, 3)).After(2.0));
    WebImage& view = NewView();
    view.LoadImage("https://cdn.test/slow.png");
    view.AddToPreloadQueue("https://cdn.test/pre.png");
    h.StepFrames(2);
    ASSERT_TRUE(view.preloading);
    view.GetNode().SetActive(false);
    h.StepFrames(1);
    EXPECT_FALSE(HasSpinner(view));
    EXPECT_FALSE(view.preloading);
    // Long enough for both replies, due after 2.0, so a display that had survived the hiding would
    // have set wasLoaded.
    h.Advance(3);
    EXPECT_FALSE(view.wasLoaded);
}

TEST_F(WebImageTest, PreloadsDrainThroughTheActiveViewsOneEach) {
    for (int i = 0; i < 5; ++i)
        Serve("p" + std::to_string(i) + ".png", TestHttp::Reply(200, Png(i + 1, 1)).After(1.0));
    // Only these views are active (the pages' own images sit on hidden pages).
    WebImage& a = NewView("A");
    WebImage& b = NewView("B");
    NewView("C").GetNode().SetActive(false);
    // All five addresses are added through one view, yet the other takes its share: the queue is
    // common to the views. The hidden one takes nothing.
    for (int i = 0; i < 5; ++i)
        a.AddToPreloadQueue("https://cdn.test/p" + std::to_string(i) + ".png");
    h.StepFrames(2);
    // Two active views with one download each make two open requests, while three addresses wait.
    EXPECT_EQ(h.platform().http().PendingCount(), 2);
    EXPECT_TRUE(a.preloading);
    EXPECT_TRUE(b.preloading);
    // Five pictures over two views take three rounds of a second each (2, 2 and 1), so 3.5 is
    // enough for all of them and leaves a little for the frames in between.
    h.Advance(3.5);
    EXPECT_EQ(h.platform().http().CountTo("p*"), 5);
    EXPECT_EQ(Register().list.size(), 5u);
    EXPECT_FALSE(a.wasLoaded) << "a preload shows nothing";

    // Preloaded pictures are displayed from the cache.
    a.LoadImage("https://cdn.test/p3.png");
    h.StepFrames(2);
    EXPECT_TRUE(Shows(a, Png(4, 1)));
    EXPECT_EQ(Fetches("p3.png"), 1);
}

// A preload stores the body it gets without judging it, here a 503 page. The judging happens when
// a display reads the file: it is no picture, so the view downloads again and the good bytes
// replace the page under the same name.
TEST_F(WebImageTest, AFailedPreloadIsStoredAndADisplayDownloadsAgain) {
    Serve("icon.png", TestHttp::Reply(503, "<html>busy</html>"));
    WebImage& view = NewView();
    view.AddToPreloadQueue("https://cdn.test/icon.png");
    h.StepFrames(3);
    const std::string name = WebImage::CacheFileName("https://cdn.test/icon.png");
    EXPECT_EQ(ReadFile(Root() / "webimages" / name), "<html>busy</html>");

    Serve("icon.png", TestHttp::Reply(200, Png(7, 7)));
    view.LoadImage("https://cdn.test/icon.png");
    h.StepFrames(3);
    EXPECT_TRUE(Shows(view, Png(7, 7)));
    EXPECT_EQ(Fetches("icon.png"), 2);
    EXPECT_EQ(ReadFile(Root() / "webimages" / name), Png(7, 7));
    // Both entries are for the same URL and the same file, so the length of the register is not
    // the number of stored pictures.
    EXPECT_EQ(Register().list.size(), 2u) << "entries are only appended";
}

TEST_F(WebImageTest, NoCacheAlwaysDownloadsAndNeverStores) {
    const std::string url = "https://cdn.test/avatar.png";
    // A different picture is put into the cache first. If the view read it, a 1 by 1 image would
    // show; if the view stored its download, the file or the register would change.
    WebImage::SaveFileAndRegisterCache(Png(1, 1), url);
    Serve("avatar.png", TestHttp::Reply(200, Png(9, 9)));
    WebImage& view = NewView();
    view.noCache = true;
    view.LoadImage(url);
    h.StepFrames(3);
    EXPECT_TRUE(Shows(view, Png(9, 9)));
    EXPECT_EQ(Fetches("avatar.png"), 1);
    EXPECT_EQ(Register().list.size(), 1u);
    EXPECT_EQ(ReadFile(Root() / "webimages" / WebImage::CacheFileName(url)), Png(1, 1));
}

// A good picture is shown first, so that there is something to lose. Neither a 404 nor a 200 whose
// body is no picture may blank the view, clear wasLoaded or leave a spinner turning.
TEST_F(WebImageTest, AFailedDisplayOrABodyThatIsNoPictureLeavesTheViewAsItWas) {
    Serve("ok.png", TestHttp::Reply(200, Png(5, 5)));
    Serve("gone.png", TestHttp::Reply(404, "missing"));
    Serve("text.png", TestHttp::Reply(200, "this is not a picture"));
    WebImage& view = NewView();
    view.LoadImage("https://cdn.test/ok.png");
    h.StepFrames(3);
    for (const char* url : {"https://cdn.test/gone.png", "https://cdn.test/text.png"}) {
        SCOPED_TRACE(url);
        view.LoadImage(url);
        h.StepFrames(3);
        EXPECT_TRUE(Shows(view, Png(5, 5)));
        EXPECT_FALSE(HasSpinner(view));
    }
    EXPECT_TRUE(h.Logged("WebImage: not a picture"));
    // The stored body that is no picture is never served.
    EXPECT_EQ(WebImage::LoadFromCache("https://cdn.test/text.png"), nullptr);
}

// GetTextureFromURL hands its result to a callback instead of a view: a texture, or null when
// there is none to give. It reads the cache but adds nothing to it, unlike a display.
TEST_F(WebImageTest, TheStaticFetchUsesTheCacheAndStoresNothing) {
    WebImage::SaveFileAndRegisterCache(Png(2, 1), "https://cdn.test/cached.png");
    Serve("fresh.png", TestHttp::Reply(200, Png(3, 1)));
    Serve("broken.png", TestHttp::Reply::Error("connection refused"));
    WebImage& owner = NewView();
    std::vector<std::pair<std::string, TexturePtr>> got;
    for (const char* url : {"https://cdn.test/cached.png", "https://cdn.test/fresh.png",
                            "https://cdn.test/broken.png"})
        owner.StartCoroutine(WebImage::GetTextureFromURL(
            url, [&got, url](TexturePtr t) { got.emplace_back(url, std::move(t)); }));
    h.StepFrames(3);
    ASSERT_EQ(got.size(), 3u);
    // The cached picture comes first, since it has no network to wait for.
    ASSERT_TRUE(got[0].second);
    EXPECT_EQ(got[0].second->encoded, Png(2, 1));
    EXPECT_EQ(Fetches("cached.png"), 0);
    // Order of the other two follows their completions; both arrived.
    for (std::size_t i = 1; i < 3; ++i) {
        if (got[i].first == "https://cdn.test/fresh.png") {
            ASSERT_TRUE(got[i].second);
            EXPECT_EQ(got[i].second->encoded, Png(3, 1));
        } else {
            EXPECT_EQ(got[i].second, nullptr);
        }
    }
    // The single entry is the one saved at the start of the test, so the fresh download was not
    // registered.
    EXPECT_EQ(Register().list.size(), 1u);

    // Other schemes are neither fetched nor read from the cache, whoever asks.
    const std::string local = "file:///etc/passwd.png";
    // A file is stored under this address on purpose. The null below then shows that the scheme is
    // checked on reading too, rather than that the entry was lacking.
    WebImage::SaveFileAndRegisterCache(Png(4, 4), local);
    EXPECT_EQ(WebImage::LoadFromCache(local), nullptr);
    h.platform().http().ClearRequests();
    // Starts as a real texture, so the null expected below proves that the callback ran and gave
    // null.
    TexturePtr fetched = std::make_shared<Texture>();  // until the answer replaces it
    owner.StartCoroutine(
        WebImage::GetTextureFromURL("ftp://cdn.test/x.png", [&](TexturePtr t) { fetched = t; }));
    owner.AddToPreloadQueue(local);
    h.StepFrames(3);
    EXPECT_EQ(fetched, nullptr);
    EXPECT_TRUE(h.platform().http().Requests().empty());
}

// The cache lives for one run of the app: a restart removes the register and leaves an empty
// picture folder.
TEST_F(WebImageTest, ARestartEmptiesTheCacheAndPicturesAreDownloadedAgain) {
    Serve("banner.png", TestHttp::Reply(200, Png(6, 2)));
    NewView().LoadImage("https://cdn.test/banner.png");
    h.StepFrames(3);
    ASSERT_EQ(Register().list.size(), 1u);
    // The old app's nodes are let go before that app is replaced.
    nodes_.clear();

    h.Restart();
    EXPECT_TRUE(fs::is_directory(Root() / "webimages"));
    EXPECT_TRUE(fs::is_empty(Root() / "webimages"));
    EXPECT_FALSE(fs::exists(Root() / "webImageReg"));

    WebImage& view = NewView();
    view.LoadImage("https://cdn.test/banner.png");
    h.StepFrames(3);
    EXPECT_TRUE(Shows(view, Png(6, 2)));
    // The count runs on across the restart: one fetch before it and one after, since the stored
    // copy is gone.
    EXPECT_EQ(Fetches("banner.png"), 2);
}

TEST(PictureHeader, ReadsTheSizeOfKnownFormatsAndRefusesTheRest) {
    // A small JPEG: the start mark, then a segment of length 4, which counts its own two length
    // bytes and so has two more to skip, then the frame header. There the height, 0x0140 = 320,
    // stands before the width, 0x0280 = 640. The lengths 8 and 9 keep the zero bytes in the
    // strings.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00", 8) +
                             std::string("\xFF\xC0\x00\x11\x08\x01\x40\x02\x80", 9);
    struct Case {
        const char* what;
        std::string bytes;
        // No value means that the bytes have to be refused.
        std::optional<std::pair<int, int>> size;
    };
    // Cutting the PNG at 20 bytes keeps the width (bytes 16 to 19) and loses the height. The JPEG
    // cut at 12 ends after the frame's own length. A segment length of zero is too small to cover
    // its two length bytes, so it cannot be used to step on. GIF sizes have the low byte first: 10
    // 00 is 16.
    const Case cases[] = {
        {"png", Png(640, 320), std::pair{640, 320}},
        {"png cut in its header", Png(640, 320).substr(0, 20), std::nullopt},
        {"png of no pixels", Png(0, 5), std::nullopt},
        {"jpeg", jpeg, std::pair{640, 320}},
        {"jpeg cut before its frame", jpeg.substr(0, 12), std::nullopt},
        {"jpeg with a zero-length segment", std::string("\xFF\xD8\xFF\xE0\x00\x00", 6),
         std::nullopt},
        {"gif", std::string("GIF89a\x10\x00\x20\x00", 10), std::pair{16, 32}},
        {"html", "<html>nope</html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = ReadPictureHeader(c.bytes);
        // Asserted before the sizes are compared, so the expected size is read only when there is
        // one.
        ASSERT_EQ(got.has_value(), c.size.has_value());
        if (got) {
            EXPECT_EQ(std::pair(got->width, got->height), *c.size);
        }
    }
}

}  // namespace
}  // namespace nolvi::testing
