/*
 * Runs the Qt HTTP client against real servers on the loopback interface and checks what reaches
 * the wire and what the caller gets back. A request goes through Send(), the reply turns into a
 * completion queued on the test dispatcher, and the completion runs only when that dispatcher is
 * pumped. One fixture offers a well-behaved server plus a port that stays silent; a second adds a
 * raw TCP server whose replies can be cut short, corrupt, oversized or redirected. Two tests also
 * put the scripted test client through the same cases, so that it refuses and caps as the real
 * client does.
 */
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>

#include "QtTestApp.h"
#include "TestDispatcher.h"
#include "platform/qt/QtHttp.h"
#include "support/LogCapture.h"
#include "support/TestHttp.h"

namespace nolvi::qttest {
namespace {

// One request as the server received it, so tests can check the wire side apart from the reply. A
// header that was not sent reads as an empty byte array.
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
        // No routes are registered, so every request lands in this handler. It is recorded before
        // the path is looked at, which means that even a request answered with 404 shows up in
        // seen_.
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
        // Port 0 lets the system pick a free port, so parallel runs do not collide. listen()
        // returns the port it got, or 0 on failure.
        port_ = server_.listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port_, 0);
        ASSERT_TRUE(silent_.listen(QHostAddress::LocalHost, 0));
        // Connections are accepted and kept but never read or answered. A non-empty held_
        // therefore tells a test that its request has got as far as the server.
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
        // Stays empty if no completion comes within timeoutMs; callers assert on it before they
        // read the response.
        std::optional<HttpResponse> got;
        int calls = 0;
        http_.Send(std::move(request), [&](const HttpResponse& r) {
            EXPECT_TRUE(dispatcher_.Running()) << "completion outside the frame's start";
            ++calls;
            got = r;
        });
        PumpUntil([&] { return got.has_value(); }, timeoutMs, &dispatcher_);
        // The wait above ends at the first completion. These extra 20 ms give a wrongly repeated
        // one time to arrive and be counted.
        PumpFor(20, &dispatcher_);
        EXPECT_LE(calls, 1);
        return got;
    }

    QHttpServer server_;
    quint16 port_ = 0;
    QTcpServer silent_;
    // Not owned here: Qt makes each pending connection a child of its server, so silent_ deletes
    // them.
    std::vector<QTcpSocket*> held_;
    std::vector<Seen> seen_;
    TestDispatcher dispatcher_;
    // Declared after dispatcher_ and so destroyed before it, because it holds a pointer to that
    // dispatcher.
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
    // Exactly one request arrived, so the client neither repeated it nor sent a probe first.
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
    // The values hold the characters that would break a form body if sent raw: "&" and "=" split
    // pairs, "%" starts an escape, and the two UTF-8 bytes of one accented letter must each be
    // escaped. The empty value must still appear as "empty=".
    req.form = {{"email", "a b+c@x.org"}, {"pass", "&=?/%\xC3\xA9"}, {"empty", ""}};
    auto r = Exchange(req);
    ASSERT_TRUE(r);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].method, QHttpServerRequest::Method::Post);
    EXPECT_EQ(seen_[0].contentType, "application/x-www-form-urlencoded");
    // "+" must not reach the server as a literal plus, which decodes to a space.
    EXPECT_EQ(r->body, "email=a%20b%2Bc%40x.org&pass=%26%3D%3F%2F%25%C3%A9&empty=");
    // Decoding gives back the original text. This cannot replace the literal comparison above:
    // QUrlQuery leaves a "+" as it is, so an unescaped plus would pass here.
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
    // An empty error does not mean success: it says only that a reply came through. Ok() also
    // takes the status into account, so it is false here.
    EXPECT_EQ(r->error, "");
    EXPECT_FALSE(r->Ok());
}

TEST_F(QtHttpTest, TimeOutEndsASilentExchangeWithAnError) {
    HttpRequest req;
    req.url = SilentUrl();
    // Must stay well below the 5 s that Exchange waits, or the helper would give up before the
    // client reports its time-out.
    req.timeoutSeconds = 0.3;
    const auto start = std::chrono::steady_clock::now();
    auto r = Exchange(req);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0);
    EXPECT_FALSE(r->error.empty());
    EXPECT_FALSE(r->Ok());
    // The lower bound shows that the client really waited, with 50 ms of slack for timer
    // precision; the upper bound shows that the request's own 0.3 s ended it.
    EXPECT_GE(took, 0.25);
    EXPECT_LT(took, 3.0);
}

TEST_F(QtHttpTest, CancelledRequestNeverCompletes) {
    int calls = 0;
    HttpRequest silent;
    silent.url = SilentUrl();
    auto id = http_.Send(silent, [&](const HttpResponse&) { ++calls; });
    // Waits for the connection to reach the silent server, so that the cancel hits a request
    // already under way and not one still unsent.
    ASSERT_TRUE(PumpUntil([&] { return !held_.empty(); }, 5000, &dispatcher_));
    http_.Cancel(id);
    // Cancelled after the reply came in, before its completion ran at the frame's start.
    HttpRequest ok;
    ok.url = Url("/ok");
    auto id2 = http_.Send(ok, [&](const HttpResponse&) { ++calls; });
    // The dispatcher is deliberately not passed to this pump: the completion gets queued but
    // cannot run. That holds the request in the narrow state between reply and completion.
    ASSERT_TRUE(PumpUntil([&] { return dispatcher_.Queued() > 0; }));
    http_.Cancel(id2);
    // Now the dispatcher does run, so a completion that survived either cancel would raise calls.
    PumpFor(200, &dispatcher_);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(http_.PendingCount(), 0u);
}

TEST_F(QtHttpTest, UnreachableOrInvalidAddressesReportATransportError) {
    const std::string authority = "127.0.0.1:" + std::to_string(port_);
    // The last three reach a listening server if sent: the URL module refuses them first.
    for (const std::string& url :
         {std::string("http://127.0.0.1:1/closed"), std::string("ftp://127.0.0.1/file"),
          std::string("not a url"), std::string(), "http://" + authority + "\\@evil.test/ok",
          "http://user:pw@" + authority + "/ok", "http://" + authority + "/o k"}) {
        HttpRequest req;
        req.url = url;
        auto r = Exchange(req);
        ASSERT_TRUE(r) << url;
        EXPECT_EQ(r->status, 0) << url;
        EXPECT_FALSE(r->error.empty()) << url;
        // The test client refuses the same addresses, whatever its routes would answer.
        if (url != "http://127.0.0.1:1/closed") {
            // The wildcard route would answer 200 to any GET, so "invalid address" can only come
            // from a check made ahead of the routes. The closed port is left out because its
            // address is well formed.
            testing::TestHttp scripted;
            scripted.SetDispatcher(&dispatcher_);
            scripted.Route("GET", "*", testing::TestHttp::Reply{200, "hello"});
            std::optional<HttpResponse> fake;
            scripted.Send(req, [&](const HttpResponse& f) { fake = f; });
            scripted.Pump();
            dispatcher_.Run();
            scripted.SetDispatcher(nullptr);
            ASSERT_TRUE(fake) << url;
            EXPECT_EQ(fake->status, 0) << url;
            EXPECT_EQ(fake->error, "invalid address") << url;
        }
    }
    // An unsupported method must fail before anything is sent. The check on seen_ below covers the
    // whole test: the last three addresses above carry the live server's port and would have been
    // recorded.
    HttpRequest put;
    put.method = "PUT";
    put.url = Url("/ok");
    auto r = Exchange(put);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->error.empty());
    EXPECT_TRUE(seen_.empty());
}

// A server that breaks HTTP on purpose: raw replies written on a plain TCP socket.
class HostileServer {
public:
    HostileServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setParent(&server_);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Read(s); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }
    const std::vector<std::string>& paths() const { return paths_; }
    qint64 endlessWritten() const { return endlessWritten_; }
    std::string redirectTo;  // Location of /redirect

private:
    // Handles one request per full header block. TCP may deliver the header in pieces, so bytes
    // collect per socket until the blank line; only then is the path taken, "/ok" from "GET /ok
    // HTTP/1.1". The buffer is emptied before answering, so a later request on the same connection
    // starts fresh.
    void Read(QTcpSocket* s) {
        QByteArray& in = buffers_[s];
        in += s->readAll();
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> requestLine = in.left(in.indexOf("\r\n")).split(' ');
        in.clear();
        const std::string path = requestLine.size() > 1 ? requestLine[1].toStdString() : "";
        paths_.push_back(path);
        if (path == "/truncated") {
            // Promises 1095 bytes, sends 95, hangs up.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1095\r\n\r\n" +
                     QByteArray(95, 'x'));
            s->disconnectFromHost();
        } else if (path == "/bad-gzip") {
            // The size is given because the fourth byte is zero and would otherwise end the array
            // there: 4 escaped bytes plus 36 characters of text make 40.
            const QByteArray garbage("\x1f\x8b\x08\x00 this is not a deflate stream at all", 40);
            s->write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                     QByteArray::number(garbage.size()) + "\r\n\r\n" + garbage);
        } else if (path == "/large") {
            // Declares its size: 5 MiB, past the default limit.
            const qsizetype size = 5 * 1024 * 1024;
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n" +
                     QByteArray(size, 'L'));
        } else if (path == "/endless") {
            // No length, no end: the body goes on for as long as the client reads.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n");
            // Keeps about 256 KiB queued, in 64 KiB blocks, and is called again whenever the
            // socket has passed some on. The state check ends it once the client hangs up; without
            // it, writes to a closed socket would not fill the queue and the loop could spin
            // forever.
            auto more = [this, s] {
                if (s->state() != QAbstractSocket::ConnectedState) return;
                while (s->bytesToWrite() < 256 * 1024) {
                    endlessWritten_ += 64 * 1024;
                    s->write(QByteArray(64 * 1024, '['));
                }
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
        } else if (path == "/redirect") {
            s->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " +
                     QByteArray::fromStdString(redirectTo) + "\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/ok") {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        } else {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::vector<std::string> paths_;
    // Bytes handed to the socket, including those still queued, so it can run slightly ahead of
    // what the client received.
    qint64 endlessWritten_ = 0;
};

class QtHttpHostileTest : public QtHttpTest {
protected:
    HttpRequest Get(const std::string& path, std::size_t maxReplyBytes) {
        HttpRequest req;
        req.url = hostile_.Url(path);
        req.maxReplyBytes = maxReplyBytes;
        // Longer than the 5 s bound in the limit test, so that an abort by the limit can be told
        // from a time-out.
        req.timeoutSeconds = 10;
        return req;
    }
    HostileServer hostile_;
    testing::LogCapture log_;
};

TEST_F(QtHttpHostileTest, ABodyPastItsLimitAbortsTheTransfer) {
    struct Case {
        const char* path;
        std::size_t limit;
    };
    // Three ways past a limit: a declared length that is too big, a 5-byte body against a limit of
    // 4, and a body with no declared length, where only counting the received bytes can help.
    for (const Case& c : {Case{"/large", HttpRequest::kDefaultMaxReplyBytes}, Case{"/ok", 4},
                          Case{"/endless", HttpRequest::kDefaultMaxReplyBytes}}) {
        // Cleared each round, so that a line logged for an earlier case cannot satisfy this one.
        log_.Clear();
        const auto start = std::chrono::steady_clock::now();
        auto r = Exchange(Get(c.path, c.limit), 15000);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 0) << c.path;
        EXPECT_TRUE(r->body.empty()) << c.path;
        EXPECT_NE(r->error.find("limit of " + std::to_string(c.limit) + " bytes"),
                  std::string::npos)
            << c.path << ": " << r->error;
        EXPECT_TRUE(log_.Contains("limit of " + std::to_string(c.limit))) << c.path;
        // Ended by the limit, not by the time-out.
        EXPECT_LT(took, 5.0) << c.path;
    }
    // The endless body stopped soon after the limit: what the server got out is the limit plus
    // what the socket buffers hold, not what ten seconds of loopback carry.
    EXPECT_LT(hostile_.endlessWritten(), 64 * 1024 * 1024);
    // A body just within its limit is whole.
    auto r = Exchange(Get("/ok", 5));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
    EXPECT_EQ(http_.PendingCount(), 0u);
}

TEST_F(QtHttpHostileTest, ATransferErrorIsATransportFailureEvenWithAStatus) {
    for (const char* path : {"/truncated", "/bad-gzip"}) {
        log_.Clear();
        auto r = Exchange(Get(path, HttpRequest::kDefaultMaxReplyBytes));
        ASSERT_TRUE(r) << path;
        // The server did send a 200 status line in both cases. It is dropped together with any
        // partial body, so a caller cannot mistake a damaged reply for a good one.
        EXPECT_EQ(r->status, 0) << path;
        EXPECT_TRUE(r->body.empty()) << path;
        EXPECT_FALSE(r->error.empty()) << path;
        EXPECT_FALSE(r->Ok()) << path;
        // Qt's own reason, in the completion and the log.
        EXPECT_TRUE(log_.Contains(r->error)) << path << ": " << r->error;
    }
    // A plain error status stays a reply with its status.
    auto r = Exchange(Get("/missing", HttpRequest::kDefaultMaxReplyBytes));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->error, "");
}

TEST_F(QtHttpHostileTest, ARedirectToAnotherOriginIsRefused) {
    HostileServer other;
    // Another port, another host name for the same machine, another scheme.
    for (const std::string& target :
         {other.Url("/ok"), "http://localhost:" + std::to_string(hostile_.port()) + "/ok",
          "https://127.0.0.1:" + std::to_string(hostile_.port()) + "/ok"}) {
        hostile_.redirectTo = target;
        log_.Clear();
        // The refusal must not depend on whether the request carries headers of its own.
        for (bool withHeaders : {false, true}) {
            HttpRequest req = Get("/redirect", HttpRequest::kDefaultMaxReplyBytes);
            if (withHeaders) req.headers = {{"token", "t-secret"}};
            auto r = Exchange(req);
            ASSERT_TRUE(r) << target;
            EXPECT_EQ(r->status, 0) << target;
            EXPECT_NE(r->error.find("redirect"), std::string::npos) << r->error;
        }
        EXPECT_TRUE(log_.Contains("redirect")) << target;
    }
    // Only the first target points at this server; for the other two the status and error checks
    // above have to do.
    EXPECT_TRUE(other.paths().empty());
    // Within the origin a redirect is still followed.
    hostile_.redirectTo = "/ok";
    // The relative Location resolves against the hostile server's own address, so scheme, host and
    // port stay the same. The last recorded path shows that the second request was really made.
    auto r = Exchange(Get("/redirect", HttpRequest::kDefaultMaxReplyBytes));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
    EXPECT_EQ(hostile_.paths().back(), "/ok");
}

TEST_F(QtHttpHostileTest, TheTestClientCapsScriptedRepliesAsTheRealOneDoes) {
    testing::TestHttp scripted;
    scripted.SetDispatcher(&dispatcher_);
    scripted.Route("GET", "ok", testing::TestHttp::Reply{200, "hello"});
    // "hello" is 5 bytes: a limit of 4 must fail and a limit of 5 must pass, in both clients with
    // the same status, body and error text.
    for (std::size_t limit : {std::size_t(4), std::size_t(5)}) {
        auto real = Exchange(Get("/ok", limit));
        ASSERT_TRUE(real);
        std::optional<HttpResponse> fake;
        scripted.Send(Get("/ok", limit), [&](const HttpResponse& r) { fake = r; });
        scripted.Pump();
        dispatcher_.Run();
        ASSERT_TRUE(fake);
        EXPECT_EQ(fake->status, real->status) << limit;
        EXPECT_EQ(fake->body, real->body) << limit;
        EXPECT_EQ(fake->error, real->error) << limit;
    }
    // One line from each client for the limit of 4, none for the limit of 5. The log is not
    // cleared between rounds, so the count covers the whole test.
    EXPECT_EQ(log_.Count("limit of 4 bytes"), 2);
    scripted.SetDispatcher(nullptr);
}

}  // namespace
}  // namespace nolvi::qttest
