#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolvi::testing {

// Small URL helpers for reading what the app sent.

// Decodes %XX escapes (and "+" as a space when asked); a malformed escape stays as written.
std::string PercentDecode(std::string_view text, bool plusIsSpace = true);
// The path component without its leading "/": "http://h:1/a/b?x=1" -> "a/b".
std::string UrlPath(std::string_view url);
// The raw query component: "http://h/a?x=1&y=2#f" -> "x=1&y=2".
std::string UrlQuery(std::string_view url);
// Decoded name/value pairs of a query, in order.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query);

}  // namespace nolvi::testing
