#include "platform/Redact.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace nolvi {

namespace {

using Span = std::pair<std::size_t, std::size_t>;  // [begin, end) of a value to hide

// Keys and values longer than this are not keys: bounds the work per quote.
constexpr std::size_t kMaxKey = 128;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsIdent(char c) {
    return IsAlnum(c) || c == '_' || c == '-' || c == '.';
}
bool IsQuote(char c) {
    return c == '"' || c == '\'';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Where an unquoted value ends.
bool EndsBareValue(char c) {
    static constexpr std::string_view kStops = "&;,}]\"'\\()<>| \t\r\n";
    return kStops.find(c) != std::string_view::npos;
}

// The text scanned, with where each of its bytes came from in the original line, so that a
// span found in the percent-decoded text hides the encoded bytes.
struct View {
    std::string text;
    std::vector<std::size_t> origin;  // text.size() + 1 entries
};

std::optional<View> PercentDecoded(const View& v) {
    View out;
    bool changed = false;
    const std::string& s = v.text;
    for (std::size_t i = 0; i < s.size();) {
        out.origin.push_back(v.origin[i]);
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.text += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 3;
            changed = true;
        } else {
            out.text += s[i++];
        }
    }
    out.origin.push_back(v.origin[s.size()]);
    if (!changed) return std::nullopt;
    return out;
}

struct KeyClass {
    bool secret = false;
    bool wide = false;    // a header whose whole value is credentials (Authorization, Cookie)
    bool scheme = false;  // Authorization: its value starts with a scheme word
    bool token = false;   // names a token: a uuid beside it is the other half of a session
    bool uuid = false;
};

KeyClass Classify(const std::vector<std::string_view>& names) {
    static constexpr std::array<std::string_view, 11> kInside = {
        "token",  "password",      "passwd", "secret", "session", "sessid",
        "cookie", "authorization", "apikey", "jwt",    "pwd"};
    KeyClass k;
    for (std::string_view name : names) {
        std::string norm;  // lower-case letters and digits only: "X-Api-Key" is "xapikey"
        for (char c : name)
            if (IsAlnum(c)) norm += Lower(c);
        for (auto w : kInside)
            if (norm.find(w) != std::string::npos) k.secret = true;
        // "pass" only as a word of its own: "compass", "passenger" are no secrets.
        for (std::size_t i = 0; i < name.size();) {
            while (i < name.size() && !IsAlnum(name[i])) ++i;
            std::size_t e = i;
            while (e < name.size() && IsAlnum(name[e]) &&
                   !(e > i && name[e] >= 'A' && name[e] <= 'Z' && name[e - 1] >= 'a' &&
                     name[e - 1] <= 'z'))
                ++e;
            std::string word;
            for (std::size_t j = i; j < e; ++j) word += Lower(name[j]);
            while (!word.empty() && word.back() >= '0' && word.back() <= '9') word.pop_back();
            if (word == "pass") k.secret = true;
            i = std::max(e, i + 1);
        }
        if (norm.find("token") != std::string::npos) k.token = true;
        if (norm.find("uuid") != std::string::npos) k.uuid = true;
        if (norm.size() >= 13 && norm.compare(norm.size() - 13, 13, "authorization") == 0)
            k.wide = k.scheme = true;
        if (norm.find("cookie") != std::string::npos) k.wide = true;
    }
    return k;
}

std::size_t BackslashesBefore(std::string_view s, std::size_t i) {
    std::size_t n = 0;
    while (i > n && s[i - n - 1] == '\\') ++n;
    return n;
}

std::size_t SkipSpace(std::string_view s, std::size_t i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    return i;
}

// The closing quote of a string whose opening quote had `run` backslashes in front (JSON
// escaped once per level inside JSON strings), searched from `from`, at most `limit` bytes.
std::size_t FindClose(std::string_view s, std::size_t from, char quote, std::size_t run,
                      std::size_t limit) {
    const std::size_t end = std::min(s.size(), limit == 0 ? s.size() : from + limit);
    for (std::size_t j = from; j < end; ++j) {
        if (s[j] != quote) continue;
        const std::size_t b = BackslashesBefore(s, j);
        if (run == 0 ? b % 2 == 0 : b == run) return j;
    }
    return std::string_view::npos;
}

// The end of an array or object value starting at `i`, or the end of the text when it is cut.
std::size_t BalancedEnd(std::string_view s, std::size_t i) {
    int depth = 0;
    char quote = 0;
    for (std::size_t j = i; j < s.size(); ++j) {
        const char c = s[j];
        if (c == '\\') {
            ++j;
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
            return j + 1;
        }
    }
    return s.size();
}

// The span of the value that starts at `v` (quoted, array or object, or bare); none if empty.
std::optional<Span> ValueAt(std::string_view s, std::size_t v) {
    if (v >= s.size()) return std::nullopt;
    std::size_t q = v;
    while (q < s.size() && s[q] == '\\') ++q;
    if (q < s.size() && IsQuote(s[q])) {
        const std::size_t run = q - v;
        const std::size_t close = FindClose(s, q + 1, s[q], run, 0);
        const std::size_t end = close == std::string_view::npos ? s.size() : close - run;
        if (end <= q + 1) return std::nullopt;
        return Span{q + 1, end};
    }
    if (s[v] == '[' || s[v] == '{') return Span{v, BalancedEnd(s, v)};
    std::size_t e = v;
    while (e < s.size() && !EndsBareValue(s[e])) ++e;
    if (e == v) return std::nullopt;
    return Span{v, e};
}

// A header value that is credentials as a whole, up to the end of its line (or of the string
// it sits in). A known Authorization scheme word ("Bearer", "Basic") stays readable.
std::optional<Span> WideValueAt(std::string_view s, std::size_t v, bool keepScheme) {
    auto stop = [](char c) { return c == '\r' || c == '\n' || IsQuote(c) || c == '\\'; };
    std::size_t e = v;
    while (e < s.size() && !stop(s[e])) ++e;
    std::size_t b = v;
    if (keepScheme) {
        static constexpr std::array<std::string_view, 6> kSchemes = {
            "bearer", "basic", "digest", "token", "negotiate", "ntlm"};
        std::size_t w = v;
        while (w < e && IsAlnum(s[w])) ++w;
        std::string word;
        for (std::size_t j = v; j < w; ++j) word += Lower(s[j]);
        const bool known = std::find(kSchemes.begin(), kSchemes.end(), word) != kSchemes.end();
        if (known && w < e && (s[w] == ' ' || s[w] == '\t')) {
            while (w < e && (s[w] == ' ' || s[w] == '\t')) ++w;
            if (w < e) b = w;
        }
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    if (e <= b) return std::nullopt;
    return Span{b, e};
}

// The key text of a quoted key with JSON's \u00XX escapes of ASCII undone; nothing when it
// is no identifier ("file:///etc/passwd" is a string, not a key).
std::optional<std::string> KeyText(std::string_view raw) {
    std::string key;
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '\\') {
            std::size_t j = i;
            while (j < raw.size() && raw[j] == '\\') ++j;
            if (j + 4 < raw.size() && raw[j] == 'u' && raw[j + 1] == '0' && raw[j + 2] == '0' &&
                HexValue(raw[j + 3]) >= 0 && HexValue(raw[j + 4]) >= 0) {
                key += static_cast<char>(HexValue(raw[j + 3]) * 16 + HexValue(raw[j + 4]));
                i = j + 5;
                continue;
            }
            return std::nullopt;
        }
        key += raw[i++];
    }
    if (key.empty()) return std::nullopt;
    for (char c : key)
        if (!IsIdent(c) && c != '[' && c != ']' && c != '$') return std::nullopt;
    return key;
}

// JSON (and single-quoted) members: "key" : value, at any level of escaping.
void ScanQuotedKeys(std::string_view s, std::vector<Span>& spans) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!IsQuote(s[i])) continue;
        const std::size_t run = BackslashesBefore(s, i);
        const std::size_t close = FindClose(s, i + 1, s[i], run, kMaxKey);
        if (close == std::string_view::npos) continue;
        const auto key = KeyText(s.substr(i + 1, close - run - (i + 1)));
        if (!key || !Classify({*key}).secret) continue;
        const std::size_t colon = SkipSpace(s, close + 1);
        if (colon >= s.size() || s[colon] != ':') continue;
        if (auto v = ValueAt(s, SkipSpace(s, colon + 1))) {
            spans.push_back(*v);
            i = std::max(i, v->second - 1);  // all of it is hidden: no key inside matters
        }
    }
}

// key=value, key: value and key[...]=value outside quotes: forms, queries, headers, prose.
void ScanBareKeys(std::string_view s, std::vector<Span>& spans) {
    std::vector<Span> uuids;
    bool tokenSeen = false;
    const std::size_t n = s.size();
    Span covered{0, 0}, uuidCovered{0, 0};
    bool coveredWide = false;
    std::size_t toEnd = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsIdent(s[i]) || (i > 0 && IsIdent(s[i - 1]))) continue;
        // A word in a path or an address, or a quoted key (the scan above reads those).
        if (i > 0 && std::string_view("/\\\"'@").find(s[i - 1]) != std::string_view::npos) continue;
        std::size_t e = i;
        while (e < n && e - i < kMaxKey && IsIdent(s[e])) ++e;
        std::vector<std::string_view> names{s.substr(i, e - i)};
        while (e < n && s[e] == '[') {
            const std::size_t close = s.substr(0, std::min(n, e + kMaxKey)).find(']', e + 1);
            if (close == std::string_view::npos) break;
            std::string_view inner = s.substr(e + 1, close - e - 1);
            if (inner.size() >= 2 && IsQuote(inner.front()) && inner.back() == inner.front())
                inner = inner.substr(1, inner.size() - 2);
            // A name, not text that holds keys of its own.
            if (!std::all_of(inner.begin(), inner.end(), IsIdent)) break;
            names.push_back(inner);
            e = close + 1;
        }
        const std::size_t sep = SkipSpace(s, e);
        if (sep >= n || (s[sep] != '=' && s[sep] != ':')) continue;
        if (sep + 1 < n && (s[sep + 1] == s[sep] || (s[sep] == ':' && s[sep + 1] == '/')))
            continue;  // "==", "::", "scheme://"
        const KeyClass k = Classify(names);
        if (!k.secret && !k.uuid) continue;
        tokenSeen = tokenSeen || (k.secret && k.token);
        const std::size_t v = SkipSpace(s, sep + 1);
        const bool wide = k.secret && k.wide && s[sep] == ':';
        // A value that starts inside one already hidden adds nothing when that one runs to the
        // end of the line, or when both are plain (they end at the same place). Skipping those
        // keeps "token=token=token=..." linear.
        const bool plain = v < n && s[v] != '\\' && !IsQuote(s[v]) && s[v] != '[' && s[v] != '{';
        if (v >= toEnd) continue;
        if (plain && v >= covered.first && v < covered.second && (!wide || coveredWide)) continue;
        if (!k.secret && plain && v >= uuidCovered.first && v < uuidCovered.second) continue;
        const std::optional<Span> value = wide ? WideValueAt(s, v, k.scheme) : ValueAt(s, v);
        if (!value) continue;
        if (k.secret) {
            spans.push_back(*value);
            if (plain) covered = *value, coveredWide = wide;
            if (value->second == n) toEnd = std::min(toEnd, value->first);
        } else {
            uuids.push_back(*value);
            if (plain) uuidCovered = *value;
        }
    }
    // The uuid and token headers (or query values) together open a session.
    if (tokenSeen) spans.insert(spans.end(), uuids.begin(), uuids.end());
}

// scheme://user:password@host: the whole user-info.
void ScanUserInfo(std::string_view s, std::vector<Span>& spans) {
    for (std::size_t p = s.find("://"); p != std::string_view::npos; p = s.find("://", p + 1)) {
        const std::size_t a = p + 3;
        std::size_t e = a;
        while (e < s.size() && static_cast<unsigned char>(s[e]) > ' ' && s[e] != 0x7F &&
               std::string_view("/?#\"'<>`").find(s[e]) == std::string_view::npos)
            ++e;
        const std::size_t at = s.substr(a, e - a).rfind('@');
        if (at != std::string_view::npos && at > 0) spans.push_back({a, a + at});
    }
}

// "Bearer <credentials>" wherever it stands, and bare JSON web tokens.
void ScanCredentials(std::string_view s, std::vector<Span>& spans) {
    auto isTokenChar = [](char c) {
        return IsAlnum(c) || std::string_view("-._~+/=").find(c) != std::string_view::npos;
    };
    for (std::size_t i = 0; i + 6 < s.size(); ++i) {
        if (i > 0 && IsAlnum(s[i - 1])) continue;
        static constexpr std::string_view kBearer = "bearer";
        bool bearer = true;
        for (std::size_t k = 0; k < kBearer.size() && bearer; ++k)
            bearer = Lower(s[i + k]) == kBearer[k];
        if (bearer) {
            std::size_t j = i + kBearer.size();
            if (j < s.size() && (s[j] == ' ' || s[j] == '\t')) {
                while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
                std::size_t e = j;
                while (e < s.size() && isTokenChar(s[e])) ++e;
                if (e > j) spans.push_back({j, e});
            }
        }
        if (s.compare(i, 3, "eyJ") == 0) {
            std::size_t e = i, dots = 0;
            while (e < s.size() && (IsAlnum(s[e]) || s[e] == '-' || s[e] == '_' || s[e] == '.'))
                dots += s[e++] == '.';
            if (dots >= 2 && e - i >= 16) spans.push_back({i, e});
            i = e - 1;
        }
    }
}

void Scan(const View& v, std::vector<Span>& out) {
    std::vector<Span> spans;
    ScanQuotedKeys(v.text, spans);
    ScanBareKeys(v.text, spans);
    ScanUserInfo(v.text, spans);
    ScanCredentials(v.text, spans);
    for (auto [b, e] : spans) out.push_back({v.origin[b], v.origin[e]});
}

// Appends the code point at s[i] (or U+FFFD for a byte that starts none); returns its length.
std::size_t AppendPrintable(std::string_view s, std::size_t i, std::string& out) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
        return 1;
    }
    std::size_t n = 0;
    unsigned min = 0;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, min = 0x10000;
    unsigned cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        ok = (d & 0xC0) == 0x80;
        cp = (cp << 6) | (d & 0x3F);
    }
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
        out += "\xEF\xBF\xBD";
        return 1;
    }
    if (cp >= 0x80 && cp <= 0x9F) return n;  // C1 controls (CSI among them)
    out.append(s.substr(i, n));
    return n;
}

}  // namespace

std::string RedactSecrets(std::string_view in) {
    View view;
    view.text.assign(in);
    view.origin.resize(in.size() + 1);
    for (std::size_t i = 0; i <= in.size(); ++i) view.origin[i] = i;

    std::vector<Span> spans;
    Scan(view, spans);
    // Twice decoded covers a query value that carries an encoded address with its own query.
    std::optional<View> decoded = PercentDecoded(view);
    for (int level = 0; decoded && level < 2; ++level) {
        Scan(*decoded, spans);
        decoded = PercentDecoded(*decoded);
    }
    if (spans.empty()) return std::string(in);

    std::sort(spans.begin(), spans.end());
    std::string out;
    std::size_t copied = 0;
    for (std::size_t k = 0; k < spans.size();) {
        auto [b, e] = spans[k++];
        while (k < spans.size() && spans[k].first <= e) e = std::max(e, spans[k++].second);
        if (b < copied) b = copied;
        if (e <= b) continue;
        out.append(in.substr(copied, b - copied));
        out += "***";
        copied = e;
    }
    out.append(in.substr(copied));
    return out;
}

std::string PrintableLine(std::string_view line) {
    const std::string redacted = RedactSecrets(line);
    std::string out;
    out.reserve(redacted.size());
    for (std::size_t i = 0; i < redacted.size();) i += AppendPrintable(redacted, i, out);
    return out;
}

}  // namespace nolvi
