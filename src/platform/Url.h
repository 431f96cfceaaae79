#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nolvi::url {

// One URL module for every rule that looks at an address: what is sent where (session headers,
// the server list, the log upload), what the browser opens, what images are fetched from.
//
// Parsing follows RFC 3986 strictly and refuses what lenient parsers read differently:
// backslashes, control characters, spaces, non-ASCII bytes, malformed percent escapes, an
// authority without a host, a bad port. A URL refused here is never sent or opened.

struct Url {
    std::string scheme;    // lower case
    std::string userinfo;  // as written (without the '@'); empty when absent
    bool hasUserinfo = false;
    std::string host;  // lower case, one trailing dot removed; IPv6 literals keep their brackets
    int port = -1;     // as written; -1 when absent
    std::string path;  // as written, may be empty
    std::optional<std::string> query;     // without '?'
    std::optional<std::string> fragment;  // without '#'

    // The port written, else the scheme's default (80 http, 443 https, -1 otherwise).
    int EffectivePort() const;
    // "scheme://host:port" with the effective port; empty for a URL without a host.
    std::string Origin() const;
};

// The parsed URL, or nothing when the text is not an absolute URL of the strict form.
std::optional<Url> Parse(std::string_view text);

// Both parse, have a host, and agree on scheme, host and effective port.
bool SameOrigin(std::string_view a, std::string_view b);

// localhost, 127.0.0.0/8 in dotted decimal, or [::1].
bool IsLoopbackHost(std::string_view host);

// An http or https URL with a host and no user-info: what the browser may open.
bool IsWebAddress(std::string_view text);

// An https URL, or plain http to a loopback host (the local simulator), with a host and no
// user-info: where the server list, the chosen API and the log upload may be.
bool IsSecureOrLoopback(std::string_view text);

// Percent-encodes everything but RFC 3986's unreserved characters (UTF-8 bytes as %XX), so the
// text stays one path segment or one query value whatever it holds.
std::string EncodePathSegment(std::string_view text);
std::string EncodeQueryValue(std::string_view text);

}  // namespace nolvi::url
