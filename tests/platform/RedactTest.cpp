#include <gtest/gtest.h>

#include <string>

#include "platform/Redact.h"

namespace nolvi {
namespace {

struct Case {
    std::string line;
    std::string redacted;
};

TEST(RedactTest, SecretShapesAreHiddenByTheirStructure) {
    const Case cases[] = {
        // JSON members: line breaks around the colon, list and object values, escaped keys,
        // single quotes, JSON inside a JSON string with an escaped quote in the value.
        {"{\"token\" \r\n:\r\n \"S3CRET\"}", "{\"token\" \r\n:\r\n \"***\"}"},
        {R"({"token":["S3CRET","b"],"n":1})", R"({"token":***,"n":1})"},
        {R"({"session":{"id":"S3CRET","n":[1]}},"n":1)", R"({"session":***},"n":1)"},
        {R"({"\u0074oken":"S3CRET"})", R"({"\u0074oken":"***"})"},
        {R"({'api_key': 'S3CRET'})", R"({'api_key': '***'})"},
        {R"({"jwt":"S3CRET","pwd":"S3CRET","pass":"S3CRET","apiKey":7})",
         R"({"jwt":"***","pwd":"***","pass":"***","apiKey":***})"},
        {R"(frame {\"token\":\"a\\\"S3CRET\",\"n\":1})", R"(frame {\"token\":\"***\",\"n\":1})"},
        {R"({"token":"S3CRET)", R"({"token":"***)"},
        // Percent-encoded keys, separators and whole queries inside a query value.
        {"email=a%40b.c&pass%77ord=S3CRET&remember=1", "email=a%40b.c&pass%77ord=***&remember=1"},
        {"%74oken=S3CRET", "%74oken=***"},
        {"next=%2Fcb%3Ftoken%3DS3CRET%26x%3D1", "next=%2Fcb%3Ftoken%3D***%26x%3D1"},
        {"q=%257B%2522token%2522%253A%2522S3CRET%2522%257D",
         "q=%257B%2522token%2522%253A%2522***%2522%257D"},
        // Key scan: line breaks, lists, key[...]=, command-line flags, other key names.
        {"token\r\n: S3CRET sent", "token\r\n: *** sent"},
        {"password=\r\nS3CRET", "password=\r\n***"},
        {"token=[S3CRET,x] n=1", "token=*** n=1"},
        {"user[password]=S3CRET&user[name]=ann", "user[password]=***&user[name]=ann"},
        {"token[0]=S3CRET&token[]=S3CRET", "token[0]=***&token[]=***"},
        {"d[[ token=S3CRET] =x", "d[[ token=***] =x"},  // brackets hold names, not keys
        {"--password=S3CRET -v", "--password=*** -v"},
        {"PHPSESSID=S3CRET; session_id=S3CRET", "PHPSESSID=***; session_id=***"},
        // Headers: credentials after the scheme word, whole cookie headers.
        {"Authorization: Bearer S3CRET.x-y\r\nAccept: */*",
         "Authorization: Bearer ***\r\nAccept: */*"},
        {"authorization:Basic dXNlcjpTM0NSRVQ=", "authorization:Basic ***"},
        {"Authorization: S3CRET more", "Authorization: ***"},
        {"Cookie: theme=dark; session=S3CRET", "Cookie: ***"},
        {"Set-Cookie: sid=S3CRET; Path=/; HttpOnly\r\nVary: x", "Set-Cookie: ***\r\nVary: x"},
        {"X-Api-Key: S3CRET", "X-Api-Key: ***"},
        {"sending Bearer S3CRET to the API", "sending Bearer *** to the API"},
        // The session's uuid and token side by side.
        {"headers uuid: u-1, token: S3CRET", "headers uuid: ***, token: ***"},
        {"uuid=token=S3CRET", "uuid=***"},
        {"GET road/started?uuid=u-1&token=S3CRET", "GET road/started?uuid=***&token=***"},
        // URL user-info, also inside an encoded query value; bare web tokens.
        {"GET https://rider:S3CRET@api.example.test/x", "GET https://***@api.example.test/x"},
        {"to=https%3A%2F%2Frider%3AS3CRET%40h.test%2F", "to=https%3A%2F%2F***%40h.test%2F"},
        {"got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.S3CRET end", "got *** end"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactSecrets(c.line), c.redacted) << c.line;
}

TEST(RedactTest, OrdinaryTextStaysAsItIs) {
    const std::string lines[] = {
        R"(refusing the server list address "file:///etc/passwd": it must be https)",
        "refusing /etc/passwd: it is no address",
        "Invalid token, please log in again",
        "tokens expire after 30 days; session started",
        "the compass: north; passengers: 3",
        "GET https://api.example.test/roads?page=1&limit=20#top",
        "GET user/other?uuid=u-1",
        R"({"uuid":"u-1","name":"ann"})",
        "upload to https://logs.example.test/a@b failed",
        R"({"token":"","password":null})",
        "token=",
        "caf\xC3\xA9 \xF0\x9F\x9A\xB2 password",
    };
    for (const auto& line : lines) {
        const std::string out = RedactSecrets(line);
        if (line.find("null") != std::string::npos)
            EXPECT_EQ(out, R"({"token":"","password":***})");  // a literal is a value too
        else
            EXPECT_EQ(out, line);
    }
}

TEST(RedactTest, PrintableLinesLoseControlCharactersAndSecrets) {
    const Case cases[] = {
        {"server \x1B[31mred\x1B[0m\r\n", "server [31mred[0m"},
        {"bell\x07 del\x7F csi\xC2\x9B"
         "2J",
         "bell del csi2J"},
        {"bad \xFF\xC3 caf\xC3\xA9", "bad \xEF\xBF\xBD\xEF\xBF\xBD caf\xC3\xA9"},
        {"server \x1B]0;token=S3CRET\x07", "server ]0;token=***"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableLine(c.line), c.redacted) << c.line;
}

}  // namespace
}  // namespace nolvi
