#include "platform/Url.h"

#include <gtest/gtest.h>

#include <string>

namespace nolvi::url {
namespace {

constexpr const char* kApi = "https://api.nolvi.test/";

// One row per address: does it parse, what origin it has, whether session headers may go to it
// (same origin as the API and no user-info on it), and the two policy checks.
struct Row {
    const char* text;
    bool parses;
    const char* origin;  // expected Origin() when it parses
    bool session;        // SameOrigin with kApi and no user-info
    bool web;            // IsWebAddress
    bool secure;         // IsSecureOrLoopback
};

TEST(UrlTest, PolicyTable) {
    const Row rows[] = {
        {"https://api.nolvi.test/v1/users", true, "https://api.nolvi.test:443", true, true, true},
        // Case and default port are the same origin; another port or scheme is not.
        {"HTTPS://API.Nolvi.TEST:443/x", true, "https://api.nolvi.test:443", true, true, true},
        {"https://api.nolvi.test:8443/x", true, "https://api.nolvi.test:8443", false, true, true},
        {"http://api.nolvi.test/x", true, "http://api.nolvi.test:80", false, true, false},
        // A trailing dot names the same host; two do not make a host.
        {"https://api.nolvi.test./x", true, "https://api.nolvi.test:443", true, true, true},
        {"https://api.nolvi.test../x", false, "", false, false, false},
        // Look-alike hosts.
        {"https://api.nolvi.test.evil.test/x", true, "https://api.nolvi.test.evil.test:443", false,
         true, true},
        {"https://evil-api.nolvi.test/x", true, "https://evil-api.nolvi.test:443", false, true,
         true},
        {"https://xapi.nolvi.test/x", true, "https://xapi.nolvi.test:443", false, true, true},
        // User-info: parsed, never fit for the session or the secure rules.
        {"https://api.nolvi.test@evil.test/x", true, "https://evil.test:443", false, false, false},
        {"https://user:pw@api.nolvi.test/x", true, "https://api.nolvi.test:443", false, false,
         false},
        {"https://api.nolvi.test%2F@evil.test/x", true, "https://evil.test:443", false, false,
         false},
        {"https://a@b@evil.test/x", false, "", false, false, false},
        // '#' ends the authority: what follows is a fragment, even with an '@' in it.
        {"https://evil.test#@api.nolvi.test/x", true, "https://evil.test:443", false, true, true},
        {"https://api.nolvi.test/x#@evil.test", true, "https://api.nolvi.test:443", true, true,
         true},
        {"https://api.nolvi.test?@evil.test", true, "https://api.nolvi.test:443", true, true, true},
        // Characters lenient parsers read differently: refused outright.
        {"https://api.nolvi.test\\@evil.test/x", false, "", false, false, false},
        {"https://api.nolvi.test/a\\b", false, "", false, false, false},
        {"https://api.nolvi.test/a b", false, "", false, false, false},
        {"https://api.nolvi.test/a\tb", false, "", false, false, false},
        {"https://api.nolvi.test/a\nb", false, "", false, false, false},
        {" https://api.nolvi.test/", false, "", false, false, false},
        {"https://api.nolvi.test/caf\xc3\xa9", false, "", false, false, false},
        {"https://api.nolvi.test/%zz", false, "", false, false, false},
        {"https://api.nolvi.test/%4", false, "", false, false, false},
        {"https://api.nolvi.test/%41", true, "https://api.nolvi.test:443", true, true, true},
        {"https://api.nolvi.test/\"<x>", false, "", false, false, false},
        {"https://api%2enolvi.test/", false, "", false, false, false},
        // Hosts and ports.
        {"https://", false, "", false, false, false},
        {"https:///x", false, "", false, false, false},
        {"https://:443/x", false, "", false, false, false},
        {"https://api.nolvi.test:/x", false, "", false, false, false},
        {"https://api.nolvi.test:0/x", false, "", false, false, false},
        {"https://api.nolvi.test:65536/x", false, "", false, false, false},
        {"https://api.nolvi.test:44a/x", false, "", false, false, false},
        {"https://api.nolvi.test:443:443/x", false, "", false, false, false},
        {"//api.nolvi.test/x", false, "", false, false, false},
        {"api.nolvi.test/x", false, "", false, false, false},
        // Loopback: plain http is allowed there only.
        {"http://localhost:8080/x", true, "http://localhost:8080", false, true, true},
        {"http://LOCALHOST./x", true, "http://localhost:80", false, true, true},
        {"http://127.0.0.1:8080/", true, "http://127.0.0.1:8080", false, true, true},
        {"http://127.255.3.4/", true, "http://127.255.3.4:80", false, true, true},
        {"http://[::1]:8080/", true, "http://[::1]:8080", false, true, true},
        {"http://[0:0:0:0:0:0:0:1]/", true, "http://[0:0:0:0:0:0:0:1]:80", false, true, true},
        {"http://[::2]/", true, "http://[::2]:80", false, true, false},
        {"http://[::1/", false, "", false, false, false},
        {"http://[::1::]/", false, "", false, false, false},
        {"http://[fe80::1%25eth0]/", false, "", false, false, false},
        {"http://localhost.evil.test/", true, "http://localhost.evil.test:80", false, true, false},
        {"http://127.0.0.1.evil.test/", true, "http://127.0.0.1.evil.test:80", false, true, false},
        {"http://10.255.255.1/", true, "http://10.255.255.1:80", false, true, false},
        // Numeric hosts other parsers read as addresses: only the canonical dotted quad.
        {"http://127.1/", false, "", false, false, false},
        {"http://0x7f.0.0.1/", false, "", false, false, false},
        {"http://2130706433/", false, "", false, false, false},
        {"http://127.0.0.01/", false, "", false, false, false},
        {"http://256.0.0.1/", false, "", false, false, false},
        // Other schemes parse but are neither web addresses nor secure.
        {"javascript:alert(1)", true, "", false, false, false},
        {"file:///etc/passwd", false, "", false, false, false},
        {"ftp://api.nolvi.test/", true, "ftp://api.nolvi.test", false, false, false},
        {"", false, "", false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto parsed = Parse(r.text);
        EXPECT_EQ(parsed.has_value(), r.parses);
        if (parsed) {
            EXPECT_EQ(parsed->Origin(), r.origin);
        }
        const bool session = SameOrigin(r.text, kApi) && parsed && !parsed->hasUserinfo;
        EXPECT_EQ(session, r.session);
        EXPECT_EQ(IsWebAddress(r.text), r.web);
        EXPECT_EQ(IsSecureOrLoopback(r.text), r.secure);
    }
}

TEST(UrlTest, ComponentsAreSplitWhereRfc3986PutsThem) {
    auto u = Parse("HTTPS://me:pw@Api.Nolvi.Test.:8443/a/B%20c?q=1&r=/x?#frag/?");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme, "https");
    EXPECT_TRUE(u->hasUserinfo);
    EXPECT_EQ(u->userinfo, "me:pw");
    EXPECT_EQ(u->host, "api.nolvi.test");
    EXPECT_EQ(u->port, 8443);
    EXPECT_EQ(u->path, "/a/B%20c");
    EXPECT_EQ(u->query, "q=1&r=/x?");
    EXPECT_EQ(u->fragment, "frag/?");

    auto bare = Parse("https://api.nolvi.test");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->path, "");
    EXPECT_FALSE(bare->query);
    EXPECT_FALSE(bare->fragment);
    EXPECT_EQ(bare->port, -1);
    EXPECT_EQ(bare->EffectivePort(), 443);
    // An empty user-info is still user-info.
    auto empty = Parse("https://@api.nolvi.test/");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->hasUserinfo);
    EXPECT_FALSE(IsSecureOrLoopback("https://@api.nolvi.test/"));
}

TEST(UrlTest, SameOriginNeedsTwoHosts) {
    EXPECT_FALSE(SameOrigin("javascript:alert(1)", "javascript:alert(1)"));
    EXPECT_FALSE(SameOrigin("https://a.test\\@b.test/", "https://a.test/"));
    EXPECT_TRUE(SameOrigin("https://a.test/x", "https://A.TEST:443/y?z"));
}

TEST(UrlTest, EncodersKeepOneSegmentOrValue) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"../x", "..%2Fx"},
        {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"k=v&x=y", "k%3Dv%26x%3Dy"},
        {"100%", "100%25"},
        {"a+b", "a%2Bb"},
        {"\\@:", "%5C%40%3A"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"\x01\x7f\xff", "%01%7F%FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodePathSegment(c.in), c.out) << c.in;
        EXPECT_EQ(EncodeQueryValue(c.in), c.out) << c.in;
    }
    // A NUL byte inside the text is encoded, not a terminator.
    EXPECT_EQ(EncodeQueryValue(std::string("a\0b", 3)), "a%00b");
    // Whatever the segment holds, the URL built with it parses and keeps the host.
    const std::string built = std::string(kApi) + "users/" + EncodePathSegment("x\\@evil.test/#?") +
                              "?q=" + EncodeQueryValue("a b&c=d#e");
    auto u = Parse(built);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->host, "api.nolvi.test");
    EXPECT_EQ(u->path, "/users/x%5C%40evil.test%2F%23%3F");
    EXPECT_EQ(u->query, "q=a%20b%26c%3Dd%23e");
    EXPECT_FALSE(u->fragment);
}

}  // namespace
}  // namespace nolvi::url
