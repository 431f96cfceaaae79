#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "QtTestApp.h"
#include "TestDispatcher.h"
#include "platform/qt/QtHttp.h"

namespace nolvi::qttest {
namespace {

struct Seen {
    QHttpServerRequest::Method method{};
    QString path;
    QByteArray body;
    QByteArray contentType;
    QByteArray uuid, token;
};

// A local web server with a few fixed answers, and a port that accepts but never answers.
class QtHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.setMissingHandler([this](const QHttpServerRequest& r, QHttpServerResponder&& out) {
            seen_.push_back({r.method(), r.url().path(), r.body(), r.value("Content-Type"),
                             r.value("uuid"), r.value("token")});
            const QString path = r.url().path();
            if (path == "/ok")
                out.write(QByteArray("hello"), "text/plain");
            else if (path == "/fail")
                out.write(QByteArray("boom"), "text/plain",
                          QHttpServerResponder::StatusCode::InternalServerError);
            else if (path == "/echo")
                out.write(r.body(), "text/plain");
            else
                out.write(QHttpServerResponder::StatusCode::NotFound);
        });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port_, 0);
        ASSERT_TRUE(silent_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&silent_, &QTcpServer::newConnection, &silent_, [this] {
            while (auto* s = silent_.nextPendingConnection()) held_.push_back(s);
        });
        http_.SetDispatcher(&dispatcher_);
    }

    std::string Url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string SilentUrl() const {
        return "http://127.0.0.1:" + std::to_string(silent_.serverPort()) + "/wait";
    }

    // Sends and waits for the completion; checks that it ran inside the dispatcher, once.
    std::optional<HttpResponse> Exchange(HttpRequest request, int timeoutMs = 5000) {
        std::optional<HttpResponse> got;
        int calls = 0;
        http_.Send(std::move(request), [&](const HttpResponse& r) {
            EXPECT_TRUE(dispatcher_.Running()) << "completion outside the frame's start";
            ++calls;
            got = r;
        });
        PumpUntil([&] { return got.has_value(); }, timeoutMs, &dispatcher_);
        PumpFor(20, &dispatcher_);
        EXPECT_LE(calls, 1);
        return got;
    }

    QHttpServer server_;
    quint16 port_ = 0;
    QTcpServer silent_;
    std::vector<QTcpSocket*> held_;
    std::vector<Seen> seen_;
    TestDispatcher dispatcher_;
    QtHttp http_;
};

TEST_F(QtHttpTest, GetSendsHeadersAndCompletesAtTheFrameStart) {
    HttpRequest req;
    req.url = Url("/ok");
    req.headers = {{"uuid", "u-17"}, {"token", "t-secret"}};
    auto r = Exchange(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
    EXPECT_EQ(r->error, "");
    EXPECT_TRUE(r->Ok());
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].method, QHttpServerRequest::Method::Get);
    EXPECT_EQ(seen_[0].uuid, "u-17");
    EXPECT_EQ(seen_[0].token, "t-secret");
    EXPECT_EQ(http_.PendingCount(), 0u);
}

TEST_F(QtHttpTest, FormPostIsPercentEncoded) {
    HttpRequest req;
    req.method = "POST";
    req.url = Url("/echo");
    req.form = {{"email", "a b+c@x.org"}, {"pass", "&=?/%\xC3\xA9"}, {"empty", ""}};
    auto r = Exchange(req);
    ASSERT_TRUE(r);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].method, QHttpServerRequest::Method::Post);
    EXPECT_EQ(seen_[0].contentType, "application/x-www-form-urlencoded");
    // "+" must not reach the server as a literal plus, which decodes to a space.
    EXPECT_EQ(r->body, "email=a%20b%2Bc%40x.org&pass=%26%3D%3F%2F%25%C3%A9&empty=");
    const QUrlQuery decoded(QString::fromStdString(r->body));
    EXPECT_EQ(decoded.queryItemValue("email", QUrl::FullyDecoded), "a b+c@x.org");
    EXPECT_EQ(decoded.queryItemValue("pass", QUrl::FullyDecoded),
              QString::fromUtf8("&=?/%\xC3\xA9"));
}

TEST_F(QtHttpTest, DeleteReachesTheServerAsDelete) {
    HttpRequest req;
    req.method = "DELETE";
    req.url = Url("/ok");
    auto r = Exchange(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].method, QHttpServerRequest::Method::Delete);
}

TEST_F(QtHttpTest, ServerErrorIsAStatusWithItsBodyNotATransportError) {
    HttpRequest req;
    req.url = Url("/fail");
    auto r = Exchange(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->body, "boom");
    EXPECT_EQ(r->error, "");
    EXPECT_FALSE(r->Ok());
}

TEST_F(QtHttpTest, TimeOutEndsASilentExchangeWithAnError) {
    HttpRequest req;
    req.url = SilentUrl();
    req.timeoutSeconds = 0.3;
    const auto start = std::chrono::steady_clock::now();
    auto r = Exchange(req);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0);
    EXPECT_FALSE(r->error.empty());
    EXPECT_FALSE(r->Ok());
    EXPECT_GE(took, 0.25);
    EXPECT_LT(took, 3.0);
}

TEST_F(QtHttpTest, CancelledRequestNeverCompletes) {
    int calls = 0;
    HttpRequest silent;
    silent.url = SilentUrl();
    auto id = http_.Send(silent, [&](const HttpResponse&) { ++calls; });
    ASSERT_TRUE(PumpUntil([&] { return !held_.empty(); }, 5000, &dispatcher_));
    http_.Cancel(id);
    // Cancelled after the reply came in, before its completion ran at the frame's start.
    HttpRequest ok;
    ok.url = Url("/ok");
    auto id2 = http_.Send(ok, [&](const HttpResponse&) { ++calls; });
    ASSERT_TRUE(PumpUntil([&] { return dispatcher_.Queued() > 0; }));
    http_.Cancel(id2);
    PumpFor(200, &dispatcher_);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(http_.PendingCount(), 0u);
}

TEST_F(QtHttpTest, UnreachableOrInvalidAddressesReportATransportError) {
    for (const char* url : {"http://127.0.0.1:1/closed", "ftp://127.0.0.1/file", "not a url", ""}) {
        HttpRequest req;
        req.url = url;
        auto r = Exchange(req);
        ASSERT_TRUE(r) << url;
        EXPECT_EQ(r->status, 0) << url;
        EXPECT_FALSE(r->error.empty()) << url;
    }
    HttpRequest put;
    put.method = "PUT";
    put.url = Url("/ok");
    auto r = Exchange(put);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->error.empty());
    EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace nolvi::qttest
