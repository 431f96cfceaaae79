// Addresses from outside (server list, deep links, pages): the strict parser and the rules
// built on it. Whatever the parser accepts must hold its own invariants.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Url.h"

using namespace nolvi;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool HasForbiddenByte(std::string_view s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7f || c == '\\') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto u = url::Parse(text);
    const bool web = url::IsWebAddress(text);
    const bool secure = url::IsSecureOrLoopback(text);
    // Both rules are stricter than parsing, and neither allows user-info.
    Check(!web || (u && !u->hasUserinfo && !u->host.empty()));
    Check(!secure || (u && !u->hasUserinfo && !u->host.empty()));
    Check(!secure || web);
    Check(url::SameOrigin(text, text) == (u && !u->host.empty()));
    if (u) {
        // Nothing a lenient reader could take differently survives the parse.
        Check(!HasForbiddenByte(text));
        Check(!HasForbiddenByte(u->host));
        Check(u->host.find('@') == std::string::npos);
        Check(u->port == -1 || (u->port > 0 && u->port <= 65535));
        if (!u->host.empty()) {
            // The origin names the same place when parsed again, and is stable.
            const std::string origin = u->Origin();
            auto again = url::Parse(origin);
            Check(again.has_value());
            Check(again->Origin() == origin);
            Check(url::SameOrigin(origin, text));
        }
    }
    // Encoded text is one segment or value: only unreserved characters and escapes.
    const std::string seg = url::EncodePathSegment(text);
    for (char c : seg) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                        c == '%';
        Check(ok);
    }
    auto built =
        url::Parse("https://api.nolvi.test/x/" + seg + "?q=" + url::EncodeQueryValue(text));
    Check(built && built->host == "api.nolvi.test" && !built->fragment);
    return 0;
}
