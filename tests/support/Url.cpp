/*
 * Splits URLs by searching for delimiters, without validating them. UrlPath and UrlQuery first
 * skip the scheme and authority and return raw text; ParseQuery then cuts a query into pairs and
 * decodes each half.
 */
#include "support/Url.h"

namespace nolvi::testing {

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Outside the range of a digit, so callers can test for >= 0.
    return -1;
}

// The part of the URL after the authority (or the whole text when it has no scheme).
std::string_view AfterAuthority(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return url;
    const auto rest = url.substr(scheme + 3);
    const auto end = rest.find_first_of("/?#");
    return end == std::string_view::npos ? std::string_view() : rest.substr(end);
}
}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must exist, so a trailing "%4" is copied as it stands. "%41" gives 4 * 16 +
        // 1 = 65, which is "A".
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            // Skips the two digits. Decoded output is not scanned again, so "%2B" stays a plus and
            // does not become a space.
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string UrlPath(std::string_view url) {
    auto rest = AfterAuthority(url);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return std::string(rest);
}

std::string UrlQuery(std::string_view url) {
    auto rest = AfterAuthority(url);
    rest = rest.substr(0, rest.find('#'));
    const auto q = rest.find('?');
    return q == std::string_view::npos ? std::string() : std::string(rest.substr(q + 1));
}

std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        // Splitting at the first "=" comes before decoding, so escaped delimiters stay data:
        // "a%3Db=c=d" gives the name "a=b" and the value "c=d".
        const auto eq = part.find('=');
        if (eq == std::string_view::npos)
            out.emplace_back(PercentDecode(part), std::string());
        else
            out.emplace_back(PercentDecode(part.substr(0, eq)), PercentDecode(part.substr(eq + 1)));
    }
    return out;
}

}  // namespace nolvi::testing
