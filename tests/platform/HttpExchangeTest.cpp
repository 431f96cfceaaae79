#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/HttpExchange.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

using testing::EngineHarness;
using testing::TestHttp;

// A component that fetches one address and keeps what came back.
class Fetcher : public Component {
public:
    std::optional<HttpResponse> got;
    int resumes = 0;
    Routine Fetch(std::string url) {
        HttpRequest request;
        request.url = std::move(url);
        auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(request));
        const HttpResponse r = co_await exchange;
        ++resumes;
        got = r;
    }
};

class HttpExchangeTest : public ::testing::Test {
protected:
    HttpExchangeTest() {
        node = h.engine().CreateNode("fetcher");
        fetcher = &node->AddComponent<Fetcher>();
    }
    TestHttp& http() { return h.platform().http(); }

    EngineHarness h;
    NodePtr node;
    Fetcher* fetcher = nullptr;
};

TEST_F(HttpExchangeTest, TheRoutineResumesWithTheReply) {
    http().Route("GET", "a", TestHttp::Reply{201, "body"}.After(0.5));
    fetcher->StartCoroutine(fetcher->Fetch("https://x.test/a"), "fetch");
    h.Advance(0.4);
    EXPECT_FALSE(fetcher->got);
    h.Advance(0.2);
    ASSERT_TRUE(fetcher->got);
    EXPECT_EQ(fetcher->got->status, 201);
    EXPECT_EQ(fetcher->got->body, "body");
    EXPECT_EQ(fetcher->resumes, 1);
    EXPECT_EQ(http().CancelledCount(), 0);
    // A transport failure is a reply too.
    fetcher->got.reset();
    http().Route("GET", "b", TestHttp::Reply::Error("Host unreachable"));
    fetcher->StartCoroutine(fetcher->Fetch("https://x.test/b"), "fetch");
    h.StepFrames(2);
    ASSERT_TRUE(fetcher->got);
    EXPECT_EQ(fetcher->got->error, "Host unreachable");
}

// Whatever ends the routine early, the transfer is cancelled and nothing runs afterwards.
TEST_F(HttpExchangeTest, EndingTheRoutineEarlyCancelsTheTransfer) {
    enum class End { Stop, StopByName, Deactivate, DestroyOwner };
    for (End end : {End::Stop, End::StopByName, End::Deactivate, End::DestroyOwner}) {
        SCOPED_TRACE(static_cast<int>(end));
        if (!fetcher) {
            node = h.engine().CreateNode("fetcher");
            fetcher = &node->AddComponent<Fetcher>();
        }
        const int cancelledBefore = http().CancelledCount();
        http().Route("GET", "slow", TestHttp::Reply{200, "late"}.After(1));
        auto handle = fetcher->StartCoroutine(fetcher->Fetch("https://x.test/slow"), "fetch");
        h.StepFrames(1);
        ASSERT_EQ(http().PendingCount(), 1);
        Ref<Fetcher> ref(fetcher);
        switch (end) {
            case End::Stop:
                handle.Stop();
                break;
            case End::StopByName:
                fetcher->StopCoroutine("fetch");
                break;
            case End::Deactivate:
                node->SetActive(false);
                break;
            case End::DestroyOwner:
                h.engine().Destroy(node.get());
                node.reset();
                fetcher = nullptr;
                break;
        }
        h.StepFrames(1);
        EXPECT_EQ(http().CancelledCount(), cancelledBefore + 1);
        EXPECT_EQ(http().PendingCount(), 0);
        h.Advance(2);
        if (auto* f = ref.Get()) {
            EXPECT_FALSE(f->got);
            EXPECT_EQ(f->resumes, 0);
        }
        if (node) node->SetActive(true);
    }
}

}  // namespace
}  // namespace nolvi
