/*
 * Opens nothing: each address is sorted into opened_ or refused_ by its scheme, and the caller
 * gets the verdict as the result.
 */
#include "support/TestBrowser.h"

#include <cctype>

namespace nolvi::testing {

namespace {
// Only s is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

bool TestBrowser::Open(const std::string& url) {
    std::lock_guard lock(mutex_);
    const bool web = (StartsWithNoCase(url, "http://") && url.size() > 7) ||
                     (StartsWithNoCase(url, "https://") && url.size() > 8);
    (web ? opened_ : refused_).push_back(url);
    return web;
}

std::vector<std::string> TestBrowser::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::string> TestBrowser::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::string TestBrowser::lastOpened() const {
    std::lock_guard lock(mutex_);
    return opened_.empty() ? std::string() : opened_.back();
}

}  // namespace nolvi::testing
