// Lines entering the log: a secret planted in any of the shapes below, with free text from the
// input around it, never survives the redaction; redaction and the character-safe cuts never
// break UTF-8.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/AppLog.h"
#include "platform/Redact.h"

using namespace nolvi;

namespace {

// The planted value that ties the second half of the fuzz run together. Planted writes it where a
// secret would stand, and the entry function then searches the redacted line for these exact
// characters. Free text that already holds it is skipped, so a hit can only come from the planted
// shape.
constexpr std::string_view kMarker = "Zq7Kx9WmR2";

// Walks the text one sequence at a time, taking the length from the lead byte and then checking
// the bytes after it. For E2 82 AC the lead gives 3, both followers match 10xxxxxx, and the walk
// moves on by 3.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        if (c < 0x80)
            n = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 4;
        // A length of 0 means the byte cannot start a sequence: a stray continuation byte, C0, C1,
        // or F5 and above. The size test catches a sequence cut off at the end, and must come
        // before the loop below indexes its followers.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
// True when a cut left no partial UTF-8 sequence at the end of `cut` that `whole` did not have.
bool CutOnBoundary(const std::string& whole, const std::string& cut) {
    // Nothing was dropped, so there is no first dropped byte to look at.
    if (cut.size() >= whole.size()) return true;
    // A cut splits a character exactly when the first dropped byte is a continuation byte. Cutting
    // C3 A9 after one byte leaves A9 as that byte, so the result is false. This holds only when
    // `cut` is a prefix of valid text, which the caller checks first.
    return (static_cast<unsigned char>(whole[cut.size()]) & 0xC0) != 0x80;
}

std::string Hex(unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{'%', kDigits[c >> 4], kDigits[c & 15]};
}
// Encodes letters and digits as well as separators, so "pwd=" becomes "%70%77%64%3D".
std::string PercentEncoded(std::string_view text) {
    std::string out;
    for (char c : text) out += Hex(static_cast<unsigned char>(c));
    return out;
}

// A secret key name in one of the ways it is written.
std::string KeyName(std::uint8_t pick, std::uint8_t variant, bool json) {
    static constexpr std::array<std::string_view, 19> kKeys = {
        "token",        "password",      "pwd",       "pass",          "secret",
        "api_key",      "authorization", "cookie",    "session",       "jwt",
        "access_token", "stravaToken",   "PASSWD",    "client_secret", "X-Api-Key",
        "PHPSESSID",    "apiKey",        "sessionId", "refresh_token"};
    std::string key(kKeys[pick % kKeys.size()]);
    // Variant 0 has no case and keeps the key as listed.
    switch (variant % 6) {
        case 1:
            for (char& c : key)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            break;
        case 2:
            key = "my_" + key;
            break;
        case 3:
            key += "2";
            break;
        case 4:
            // Only the first character is encoded: "token" becomes "%74oken".
            key = Hex(static_cast<unsigned char>(key[0])) + key.substr(1);
            break;
        case 5:
            if (json) {
                char u[7];
                std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned char>(key[0]));
                key = u + key.substr(1);
            }
            break;
    }
    return key;
}

// The shape with key K and the planted value V.
std::string Planted(std::uint8_t shape, std::uint8_t pick, std::uint8_t variant) {
    const std::string v(kMarker);
    const std::string k = KeyName(pick, variant, shape % 20 < 6 || shape % 20 == 12);
    switch (shape % 20) {
        case 0:
            return "{\"" + k + "\":\"" + v + "\"}";
        case 1:
            return "{\"" + k + "\" \r\n: \"" + v + "\"}";
        case 2:
            return "{\"" + k + "\":[\"a\",\"" + v + "\"]}";
        case 3:
            // The value sits under the harmless name x, so only the outer key marks it as secret.
            return "{\"" + k + "\":{\"x\":\"" + v + "\"}}";
        case 4:
            // JSON carried inside a string, with its quotes escaped once; the next shape escapes
            // them twice and adds the outer quotes.
            return "{\\\"" + k + "\\\":\\\"" + v + "\\\"}";
        case 5:
            return "\"{\\\\\\\"" + k + "\\\\\\\":\\\\\\\"" + v + "\\\\\\\"}\"";
        case 6:
            return k + "=" + v;
        case 7:
            return "a=1&" + k + "=" + v + "&b=2";
        case 8:
            return k + "\r\n: " + v;
        case 9:
            return k + ": " + v;
        case 10:
            return k + "[0]=" + v;
        case 11:
            return "user[" + k + "]=" + v;
        case 12:
            return "{'" + k + "': '" + v + "'}";
        case 13:
            return "x?" + k + "=" + v + "#f";
        case 14:
            // The inner "=" is encoded too, so the pair has no plain separator.
            return "q=" + PercentEncoded(k + "=" + v);
        case 15:
            // This shape and the next ignore the key: the URL's user part or the Bearer scheme
            // marks the value.
            return "https://rider:" + v + "@api.example.test/";
        case 16:
            return "Authorization: Bearer " + v;
        case 17:
            return "Cookie: a=b; " + k + "=" + v;
        case 18:
            return k + "=[" + v + ",1]";
        default:
            return "{\"" + k + "\":" + v + "}";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::string redacted = RedactSecrets(line);
    // Redaction replaces values; it never turns valid text into broken text.
    if (ValidUtf8(line) && !ValidUtf8(redacted)) std::abort();
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{100}}) {
        const std::string cut = AppLog::FirstChars(redacted, n);
        // The cut must be a true prefix: no longer than the text and equal to its start.
        if (cut.size() > redacted.size() || redacted.compare(0, cut.size(), cut) != 0) std::abort();
        // Character boundaries mean something only in valid text, so broken input skips this test.
        if (ValidUtf8(redacted) && !CutOnBoundary(redacted, cut)) std::abort();
    }

    // A planted secret: the first bytes choose the shape, the rest is free text around it.
    if (size < 4) return 0;
    const std::string text = line.substr(4);
    if (text.find(kMarker) != std::string::npos) return 0;
    // The modulus is one more than the length so that the end is a possible place too: with 5
    // bytes of text, 11 gives 11 % 6 = 5, after the last byte.
    const std::size_t cut = text.empty() ? 0 : data[3] % (text.size() + 1);
    // The spaces keep the free text from running into the key or the value.
    const std::string planted =
        text.substr(0, cut) + " " + Planted(data[0], data[1], data[2]) + " " + text.substr(cut);
    const std::string out = RedactSecrets(planted);
    if (out.find(kMarker) != std::string::npos) {
        std::fputs("secret survived:\n", stderr);
        // Written by length, since fuzz input may hold null bytes that would end a C string early.
        std::fwrite(planted.data(), 1, planted.size(), stderr);
        std::fputs("\n->\n", stderr);
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::fputs("\n", stderr);
        std::abort();
    }
    return 0;
}
