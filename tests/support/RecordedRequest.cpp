/*
 * Reads the parts of a recorded HTTP request on demand: the URL is parsed anew for each path or
 * query lookup, while form fields and headers are searched in the stored lists. The value readers
 * return the first match or an empty string, so a present but empty value looks the same as an
 * absent one; the Has variants tell the two apart.
 */
#include "support/RecordedRequest.h"

#include <algorithm>
#include <cctype>

#include "support/Url.h"

namespace nolvi::testing {

namespace {
bool SameName(const std::string& a, const std::string& b) {
    // The four-iterator form compares lengths too, so "Token" does not match "Tok".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}
}  // namespace

std::string RecordedRequest::Path() const {
    return UrlPath(request.url);
}

std::string RecordedRequest::Query(const std::string& key) const {
    for (const auto& [k, v] : ParseQuery(UrlQuery(request.url)))
        if (k == key) return v;
    return {};
}

bool RecordedRequest::HasQuery(const std::string& key) const {
    for (const auto& kv : ParseQuery(UrlQuery(request.url)))
        if (kv.first == key) return true;
    return false;
}

std::string RecordedRequest::Form(const std::string& key) const {
    for (const auto& [k, v] : request.form)
        if (k == key) return v;
    return {};
}

bool RecordedRequest::HasForm(const std::string& key) const {
    return std::any_of(request.form.begin(), request.form.end(),
                       [&](const auto& kv) { return kv.first == key; });
}

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : request.headers)
        if (SameName(k, name)) return v;
    return {};
}

bool RecordedRequest::HasHeader(const std::string& name) const {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& kv) { return SameName(kv.first, name); });
}

}  // namespace nolvi::testing
