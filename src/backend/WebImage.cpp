#include "backend/WebImage.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"

namespace nolvi {

namespace {

// "scheme:" followed by something: the URL is absolute.
bool HasScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::string WebImage::FileNameOf(const std::string& url) {
    if (!HasScheme(url)) return {};
    std::string rest = url.substr(url.find(':') + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Skip the authority of "scheme://host/..."; what follows is the path.
    if (rest.rfind("//", 0) == 0) {
        const auto slash = rest.find('/', 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    const auto last = rest.rfind('/');
    return PercentDecode(last == std::string::npos ? rest : rest.substr(last + 1));
}

void WebImage::Awake() {
    if (!raw) raw = GetNode().GetComponent<RawImage>();
}

RawImage* WebImage::View() {
    if (!raw) raw = GetNode().GetComponent<RawImage>();
    return raw.Get();
}

void WebImage::LoadImage(const std::string& url) {
    if (url.empty() || url == prevUrl) return;
    if (!HasScheme(url)) return;
    prevUrl = url;
    if (FileNameOf(url).empty()) return;
    onDisplayRequested.Invoke(*this, url);
}

void WebImage::StartLoad(const std::string& url) {
    if (!IsActiveAndEnabled()) return;
    // The download and the disk-cache lookup start here.
    loadingUrl = url;
}

void WebImage::Clear() {
    RawImage* view = View();
    if (!view) return;
    wasLoaded = false;
    view->texture.reset();
    view->color = Color::Clear();
}

void WebImage::ClearQueue() {
    onQueueCleared.Invoke();
}

void WebImage::CleanCache() {
    Engine* engine = Engine::Current();
    if (!engine || !engine->GetPlatform().dataFolder) return;
    const std::filesystem::path root = engine->GetPlatform().dataFolder->Root();
    std::error_code ec;
    std::filesystem::directory_iterator it(root / "webimages", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError)) std::filesystem::remove(it->path(), fileError);
        if (fileError) Log::Warning("WebImage: cannot delete " + it->path().filename().string());
    }
    std::filesystem::remove(root / "webImageReg", ec);
}

}  // namespace nolvi
