#include "platform/Redact.h"

#include <algorithm>
#include <array>

namespace nolvi {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Where an unquoted value ends.
bool EndsBareValue(char c) {
    static constexpr std::string_view kStops = "&;,}]\"'\\()<>| \t\r\n";
    return kStops.find(c) != std::string_view::npos;
}

}  // namespace

std::string RedactSecrets(std::string_view in) {
    static constexpr std::array<std::string_view, 4> kWords = {"token", "password", "passwd",
                                                               "secret"};
    std::string lower(in.size(), '\0');
    for (std::size_t i = 0; i < in.size(); ++i) lower[i] = Lower(in[i]);
    const std::string_view low(lower);
    const std::size_t n = in.size();

    std::string out;
    std::size_t copied = 0;  // in[0, copied) is already in out
    std::size_t pos = 0;
    for (;;) {
        std::size_t wpos = std::string_view::npos, wlen = 0;
        for (auto w : kWords) {
            std::size_t p = low.find(w, pos);
            if (p < wpos) wpos = p, wlen = w.size();
        }
        if (wpos == std::string_view::npos) break;

        // The whole key around the word: "access_token", "password2" ...
        std::size_t keyEnd = wpos + wlen;
        while (keyEnd < n && IsKeyChar(in[keyEnd])) ++keyEnd;
        pos = keyEnd;

        // A quoted key's closing quote, escaped once per level of JSON inside JSON strings.
        std::size_t j = keyEnd;
        while (j < n && in[j] == '\\') ++j;
        if (j < n && (in[j] == '"' || in[j] == '\'')) ++j;
        while (j < n && IsSpace(in[j])) ++j;
        if (j >= n || (in[j] != ':' && in[j] != '=')) continue;  // the word in prose
        ++j;
        while (j < n && IsSpace(in[j])) ++j;

        std::size_t valueStart = j, valueEnd = j;
        std::size_t q = j;
        while (q < n && in[q] == '\\') ++q;
        if (q < n && (in[q] == '"' || in[q] == '\'')) {
            const char quote = in[q];
            valueStart = q + 1;
            if (q == j) {
                valueEnd = valueStart;
                while (valueEnd < n && in[valueEnd] != quote)
                    valueEnd += in[valueEnd] == '\\' ? 2 : 1;
                valueEnd = std::min(valueEnd, n);
            } else {
                // Escaped quotes: the value ends at the same escape run and quote.
                const std::string closing = std::string(in.substr(j, q - j)) + quote;
                valueEnd = std::min(in.find(closing, valueStart), n);
            }
        } else {
            while (valueEnd < n && !EndsBareValue(in[valueEnd])) ++valueEnd;
        }
        if (valueEnd > valueStart) {
            out.append(in.substr(copied, valueStart - copied));
            out += "***";
            copied = valueEnd;
        }
        pos = std::max(pos, valueEnd);
    }
    out.append(in.substr(copied));
    return out;
}

}  // namespace nolvi
