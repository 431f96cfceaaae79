/*
 * Splits an absolute URL into its parts under a strict grammar and answers yes-or-no questions
 * about addresses. Parse checks the characters of the whole text first, then cuts off scheme,
 * fragment, query, authority and path in that order, handing each slice to the small checks above
 * it. The question functions parse their text afresh and treat a refusal as a no; IsLoopbackHost
 * alone takes a bare host. Nothing is decoded: apart from lower-casing the scheme and host and
 * dropping one trailing dot, parts stay as written. The encoders at the end work byte by byte and
 * don't use the parser.
 */
#include "platform/Url.h"

#include <array>
#include <cstdint>

namespace nolvi::url {

namespace {

// Plain ASCII ranges instead of the C library's tests: the answer does not depend on the locale,
// and a negative char simply fails to match.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c) {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

// Every character outside RFC 3986's set is refused up front, whatever the component: that is
// where lenient parsers disagree (a backslash read as '/', a tab dropped, bytes re-encoded).
bool AllCharsAllowed(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // The length test comes first so that both digits exist before they are read: in "a%4"
            // i is 1 and the size 3, so 1 + 2 >= 3 refuses it.
            if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return false;
            i += 2;
            continue;
        }
        if (IsUnreserved(c) || IsSubDelim(c)) continue;
        // Delimiters pass anywhere at this stage. Whether one stands in a fitting place is decided
        // when Parse cuts the text at them and checks the slices.
        switch (c) {
            case ':':
            case '/':
            case '?':
            case '#':
            case '[':
            case ']':
            case '@':
                continue;
            default:
                return false;
        }
    }
    return true;
}

// pchar without '%' handling (escapes were checked above); extra is what the component adds.
bool ComponentOk(std::string_view s, std::string_view extra) {
    for (char c : s) {
        if (IsUnreserved(c) || IsSubDelim(c) || c == '%' || c == ':' || c == '@') continue;
        // Queries and fragments add "/?", a path adds "/". No caller adds '#', so a second '#'
        // inside a fragment is refused here.
        if (extra.find(c) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

// Dotted decimal without leading zeros; false for anything else.
bool ParseIpv4(std::string_view s, std::array<int, 4>* out) {
    int part = 0;
    size_t i = 0;
    while (part < 4) {
        size_t start = i;
        int value = 0;
        while (i < s.size() && IsDigit(s[i])) {
            value = value * 10 + (s[i] - '0');
            // Tested after each digit, so value cannot overflow however long the run is: "9999"
            // stops at 999.
            if (value > 255) return false;
            ++i;
        }
        const size_t len = i - start;
        // Refuses an empty part and a leading zero, which some parsers read as octal: "010" fails,
        // a single "0" passes.
        if (len == 0 || (len > 1 && s[start] == '0')) return false;
        // HostNameOk passes null because it needs only the verdict. On failure the parts read so
        // far have already been written.
        if (out) (*out)[part] = value;
        ++part;
        if (part < 4) {
            if (i >= s.size() || s[i] != '.') return false;
            ++i;
        }
    }
    // Four parts must use up the text: "1.2.3.4.5" stops at the fourth dot and is refused.
    return i == s.size();
}

// The 16 bytes of an IPv6 literal (without brackets), or false.
bool ParseIpv6(std::string_view s, std::array<uint8_t, 16>* out) {
    // Groups are collected in the order written, with gap remembering where "::" stood; they are
    // spread over the eight places only at the end.
    std::array<uint16_t, 8> groups{};
    int count = 0;
    int gap = -1;  // index where "::" stands
    size_t i = 0;
    if (s.substr(0, 2) == "::") {
        gap = 0;
        i = 2;
        if (i == s.size()) {
            out->fill(0);
            return true;
        }
    } else if (!s.empty() && s[0] == ':') {
        return false;
    }
    while (i < s.size()) {
        // Text is left although eight groups are already filled.
        if (count == 8) return false;
        // An embedded IPv4 may end the address.
        const size_t next = s.find(':', i);
        std::string_view piece = s.substr(i, next == std::string_view::npos ? s.npos : next - i);
        if (next == std::string_view::npos && piece.find('.') != std::string_view::npos) {
            std::array<int, 4> v4{};
            // The dotted form fills two groups, so at most six may come before it.
            if (count > 6 || !ParseIpv4(piece, &v4)) return false;
            groups[count++] = static_cast<uint16_t>((v4[0] << 8) | v4[1]);
            groups[count++] = static_cast<uint16_t>((v4[2] << 8) | v4[3]);
            i = s.size();
            break;
        }
        // Four hex digits are the most that fit 16 bits. An empty piece comes from a third colon
        // in a row, as in ":::1".
        if (piece.empty() || piece.size() > 4) return false;
        uint16_t value = 0;
        for (char c : piece) {
            if (!IsHex(c)) return false;
            const char l = Lower(c);
            value = static_cast<uint16_t>(value * 16 + (IsDigit(l) ? l - '0' : l - 'a' + 10));
        }
        groups[count++] = value;
        i += piece.size();
        if (i == s.size()) break;
        // At a ':'.
        ++i;
        if (i < s.size() && s[i] == ':') {
            // With a second "::" the number of zero groups each one stands for would be ambiguous.
            if (gap >= 0) return false;
            gap = count;
            ++i;
        } else if (i == s.size()) {
            return false;  // a single trailing ':'
        }
    }
    if (gap < 0 && count != 8) return false;
    // A "::" has to stand for at least one zero group, so no more than seven may be written beside
    // it.
    if (gap >= 0 && count > 7) return false;
    std::array<uint16_t, 8> full{};
    if (gap < 0) {
        full = groups;
    } else {
        // Groups after the gap move to the right end. For "fe80::1:2", count is 3 and gap 1, so
        // tail is 2: fe80 goes to place 0, 1 and 2 go to places 6 and 7, and the rest stay zero.
        const int tail = count - gap;
        for (int k = 0; k < gap; ++k) full[k] = groups[k];
        for (int k = 0; k < tail; ++k) full[8 - tail + k] = groups[gap + k];
    }
    // High byte first, the network order that IsLoopbackHost relies on when it looks for the 1 in
    // the last byte.
    for (int k = 0; k < 8; ++k) {
        (*out)[2 * k] = static_cast<uint8_t>(full[k] >> 8);
        (*out)[2 * k + 1] = static_cast<uint8_t>(full[k] & 0xff);
    }
    return true;
}

// A registered name: letters, digits, '-' and '_' in non-empty dot-separated labels. Percent
// escapes and sub-delims are legal in RFC 3986 but read differently by different clients, so
// they are refused. A last label that looks numeric must make a canonical dotted quad, since
// some parsers read "127.1" or "0x7f.1" as an address.
bool HostNameOk(std::string_view host) {
    if (host.empty()) return false;
    size_t start = 0;
    std::string_view last;
    while (true) {
        const size_t dot = host.find('.', start);
        std::string_view label =
            host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        // An empty label means a leading, doubled or trailing dot. Parse has already removed one
        // trailing dot, so "a.." still fails here. 63 is the DNS limit for a label.
        if (label.empty() || label.size() > 63) return false;
        for (char c : label) {
            if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '_') return false;
        }
        last = label;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    bool numeric = true;
    for (char c : last) numeric = numeric && IsDigit(c);
    const bool hexLike = last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X');
    if (numeric || hexLike) return ParseIpv4(host, nullptr);
    return true;
}

// Compares exactly, so the scheme must already be in lower case, as Parse leaves it.
int DefaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

}  // namespace

int Url::EffectivePort() const {
    return port >= 0 ? port : DefaultPort(scheme);
}

// User-info and path are left out. The default port is spelled out, so https with host "h" gives a
// text ending in "h:443"; a scheme without a default gets no port unless one was written.
std::string Url::Origin() const {
    if (host.empty()) return "";
    std::string out = scheme + "://" + host;
    const int p = EffectivePort();
    if (p >= 0) out += ":" + std::to_string(p);
    return out;
}

std::optional<Url> Parse(std::string_view text) {
    if (text.empty() || !AllCharsAllowed(text)) return std::nullopt;
    Url u;

    // scheme ":"
    const size_t colon = text.find(':');
    // Relative references end here: "/a:b" has a colon but does not start with a letter.
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(text[0])) return std::nullopt;
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    u.scheme = LowerCopy(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // Fragment first (it may hold anything, '@' included), then the query.
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        std::string_view frag = rest.substr(hash + 1);
        if (!ComponentOk(frag, "/?")) return std::nullopt;
        // Set even when nothing follows the '#', so a bare '#' can be told from no fragment at
        // all; the query works the same way.
        u.fragment = std::string(frag);
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!ComponentOk(query, "/?")) return std::nullopt;
        u.query = std::string(query);
        rest = rest.substr(0, question);
    }

    std::string_view path = rest;
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        const size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        // The path keeps its leading '/'. Without a slash the authority takes the whole rest and
        // the path is empty.
        path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

        const size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view info = authority.substr(0, at);
            // '@' never belongs to user-info; two of them is how look-alikes are built.
            if (info.find('@') != std::string_view::npos) return std::nullopt;
            if (!ComponentOk(info, "") || info.find('[') != std::string_view::npos) {
                return std::nullopt;
            }
            u.userinfo = std::string(info);
            // A flag of its own, because an '@' with nothing before it leaves userinfo empty and
            // must still count as user-info for IsWebAddress and IsSecureOrLoopback.
            u.hasUserinfo = true;
            authority = authority.substr(at + 1);
        }

        std::string_view hostPart = authority;
        std::string_view portPart;
        bool hasPort = false;
        // Brackets are handled before any search for a port, because the colons inside an IPv6
        // literal would be taken for the port separator.
        if (!authority.empty() && authority[0] == '[') {
            const size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view literal = authority.substr(1, close - 1);
            std::array<uint8_t, 16> bytes{};
            if (!ParseIpv6(literal, &bytes)) return std::nullopt;
            // The brackets stay part of the host; IsLoopbackHost recognises a literal by them.
            hostPart = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                portPart = after.substr(1);
                hasPort = true;
            }
        } else {
            if (authority.find_first_of("[]") != std::string_view::npos) return std::nullopt;
            // The first colon splits, so "h:1:2" leaves "1:2" as the port, which the digit test
            // below refuses.
            const size_t pc = authority.find(':');
            if (pc != std::string_view::npos) {
                hostPart = authority.substr(0, pc);
                portPart = authority.substr(pc + 1);
                hasPort = true;
            }
            // Makes "h." and "h" the same host for SameOrigin. It must come before HostNameOk,
            // which refuses an empty last label.
            if (!hostPart.empty() && hostPart.back() == '.') hostPart.remove_suffix(1);
            if (!HostNameOk(hostPart)) return std::nullopt;
        }
        if (hasPort) {
            // Five digits at most keep the sum below 100000, so the int cannot overflow before the
            // range test. A colon with no digits after it is refused.
            if (portPart.empty() || portPart.size() > 5) return std::nullopt;
            int port = 0;
            for (char c : portPart) {
                if (!IsDigit(c)) return std::nullopt;
                port = port * 10 + (c - '0');
            }
            if (port == 0 || port > 65535) return std::nullopt;
            u.port = port;
        }
        u.host = LowerCopy(hostPart);
        if (!path.empty() && path[0] != '/') return std::nullopt;
    } else if (!path.empty() && path.substr(0, 2) == "//") {
        return std::nullopt;
    }
    if (path.find_first_of("[]") != std::string_view::npos || !ComponentOk(path, "/")) {
        return std::nullopt;
    }
    // A URL without "//", such as "mailto:x", gets here with an empty host, which is why callers
    // test the host separately.
    u.path = std::string(path);
    return u;
}

// Parts outside the origin, such as path and user-info, play no role. Hosts are compared as text
// after lower-casing, and a port left out equals the scheme's default written out.
bool SameOrigin(std::string_view a, std::string_view b) {
    auto ua = Parse(a);
    auto ub = Parse(b);
    if (!ua || !ub || ua->host.empty() || ub->host.empty()) return false;
    return ua->scheme == ub->scheme && ua->host == ub->host &&
           ua->EffectivePort() == ub->EffectivePort();
}

// Takes a host in the form Url::host has: an IPv6 literal needs its brackets, and without them the
// text is tried as IPv4 and fails.
bool IsLoopbackHost(std::string_view host) {
    const std::string h = LowerCopy(host);
    if (h == "localhost") return true;
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') {
        std::array<uint8_t, 16> bytes{};
        if (!ParseIpv6(std::string_view(h).substr(1, h.size() - 2), &bytes)) return false;
        // Fifteen zero bytes and a final 1 are ::1 in any spelling. An IPv4 address mapped into
        // IPv6 has 0xff bytes in the middle and does not count.
        for (int i = 0; i < 15; ++i) {
            if (bytes[i] != 0) return false;
        }
        return bytes[15] == 1;
    }
    std::array<int, 4> v4{};
    return ParseIpv4(h, &v4) && v4[0] == 127;
}

bool IsWebAddress(std::string_view text) {
    auto u = Parse(text);
    return u && (u->scheme == "http" || u->scheme == "https") && !u->host.empty() &&
           !u->hasUserinfo;
}

// Plain http passes only for a host that IsLoopbackHost accepts; any other scheme is refused even
// for loopback.
bool IsSecureOrLoopback(std::string_view text) {
    auto u = Parse(text);
    if (!u || u->host.empty() || u->hasUserinfo) return false;
    return u->scheme == "https" || (u->scheme == "http" && IsLoopbackHost(u->host));
}

namespace {

std::string EncodeUnreservedOnly(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (IsUnreserved(c)) {
            out += c;
        } else {
            // Made unsigned before the shift: where char is signed, a byte such as 0xC3 would be
            // negative and index outside kHex. As it is, 0xC3 gives "%C3".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0f];
        }
    }
    return out;
}

}  // namespace

// '/' becomes %2F and '%' becomes %25, so the text cannot add a segment; it also means that
// encoding twice changes the result.
std::string EncodePathSegment(std::string_view text) {
    return EncodeUnreservedOnly(text);
}
std::string EncodeQueryValue(std::string_view text) {
    return EncodeUnreservedOnly(text);
}

}  // namespace nolvi::url
