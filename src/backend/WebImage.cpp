/*
 * Shows pictures from web addresses in a RawImage and keeps them in a disk cache. LoadImage
 * filters the URL and raises onDisplayRequested; StartLoad then runs Load, which tries the cache
 * first, downloads on a miss, stores the bytes and shows the picture. Preloading runs beside it:
 * Update asks for a job through an event, and Preload downloads into the cache without showing
 * anything. The cache is a folder of files plus a register that tells which URL each file belongs
 * to. GetTextureFromURL serves callers that want a texture without a view.
 */
#include "backend/WebImage.h"

#include "platform/ui/RemapRefs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/Spinner.h"
#include "backend/WebCache.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

namespace {

// Only web addresses are fetched: another scheme could make the client read local files.
std::optional<url::Url> ParseWebUrl(const std::string& text) {
    auto parsed = url::Parse(text);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || parsed->host.empty())
        return std::nullopt;
    return parsed;
}

Platform* CurrentPlatform() {
    Engine* engine = Engine::Current();
    return engine ? &engine->GetPlatform() : nullptr;
}

// The cache folder's parent; none without a data folder.
std::optional<std::filesystem::path> CacheRoot() {
    Platform* platform = CurrentPlatform();
    if (!platform || !platform->dataFolder) return std::nullopt;
    return platform->dataFolder->Root();
}

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// --- Names ---------------------------------------------------------------------------------------

bool WebImage::HasFileName(const std::string& url) {
    // A path such as "/a/b.png" names a file; an empty path or one that ends in "/" does not.
    const auto parsed = ParseWebUrl(url);
    return parsed && !parsed->path.empty() && parsed->path.back() != '/';
}

// The hash is signed, so a name may begin with a minus sign. The text "abc" gives "1099313834img".
std::string WebImage::CacheFileName(const std::string& url) {
    return std::to_string(CacheTextHash(url)) + "img";
}

// --- Disk cache ----------------------------------------------------------------------------------

TexturePtr WebImage::LoadFromCache(const std::string& url) {
    if (!ParseWebUrl(url)) return nullptr;
    const auto root = CacheRoot();
    if (!root) return nullptr;
    const CacheRegister reg = ReadCacheRegister(*root / kRegister);
    const std::string name = CacheFileName(url);
    // The file holds what the last store under its name wrote; it serves only that store's URL,
    // so two URLs whose hashes collide never show each other's picture.
    const CacheEntry* owner = nullptr;
    // The loop runs on after a match because saves append to the register: the last entry with
    // this name tells whose bytes the file holds now.
    for (const CacheEntry& entry : reg.list)
        if (entry.filename == name) owner = &entry;
    if (!owner || owner->url != url) return nullptr;
    const std::string bytes = ReadWhole(*root / kFolder / name);
    // An empty or missing file counts as a miss, so the caller downloads again.
    if (bytes.empty()) return nullptr;
    return DecodePicture(bytes);
}

void WebImage::SaveFileAndRegisterCache(const std::string& bytes, const std::string& url) {
    const auto root = CacheRoot();
    if (!root) return;
    const std::string name = CacheFileName(url);
    const std::filesystem::path registerFile = *root / kRegister;
    CacheRegister reg = ReadCacheRegister(registerFile);
    CacheEntry entry;
    entry.url = url;
    entry.filename = name;
    // Entries are appended, never replaced, so saving a URL twice lists it twice; LoadFromCache
    // goes by the later one.
    reg.list.push_back(std::move(entry));

    // The picture is written before the register, and a failure returns here, so a picture that
    // could not be stored gets no new entry.
    if (!MakeCacheFolder(*root / kFolder) || !WriteCacheFile(*root / kFolder / name, bytes)) {
        Log::Warning("WebImage: cannot write the cache file " + name);
        return;
    }
    if (!WriteCacheRegister(registerFile, reg)) Log::Warning("WebImage: cannot write the register");
}

void WebImage::CleanCache() {
    const auto root = CacheRoot();
    if (!root) return;
    std::error_code ec;
    std::filesystem::directory_iterator it(*root / kFolder, ec), end;
    // With no cache folder ec is set and the loop is skipped. A file that cannot be deleted has
    // its own error code, so the others are still tried.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError)) std::filesystem::remove(it->path(), fileError);
        if (fileError) Log::Warning("WebImage: cannot delete " + it->path().filename().string());
    }
    // Without its register the cache serves nothing, so files that could not be deleted above are
    // no longer shown.
    std::filesystem::remove(*root / kRegister, ec);
}

// --- Pictures and downloads ----------------------------------------------------------------------

TexturePtr WebImage::DecodePicture(const std::string& bytes) {
    Platform* platform = CurrentPlatform();
    // Without a decoder the size comes from the picture's header alone. Either way the texture
    // keeps the encoded bytes, not pixels.
    const auto size = platform && platform->imageDecoder ? platform->imageDecoder->Decode(bytes)
                                                         : ReadPictureHeader(bytes);
    if (!size) return nullptr;
    auto texture = std::make_shared<Texture>();
    texture->width = size->width;
    texture->height = size->height;
    texture->encoded = bytes;
    return texture;
}

HttpExchange WebImage::Download(const std::string& url) {
    // A refused address yields an exchange that has already failed, so callers await it and handle
    // it like a lost connection.
    if (!ParseWebUrl(url)) return HttpExchange::Failed("not a web address");
    Platform* platform = CurrentPlatform();
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = kDownloadTimeoutSeconds;
    request.maxReplyBytes = kMaxPictureBytes;
    return HttpExchange(platform ? platform->http : nullptr, std::move(request));
}

// Calls done once when it runs to its end, with nullptr when the download or the decoding failed.
// It reads the disk cache but does not store what it downloads.
Routine WebImage::GetTextureFromURL(std::string url, std::function<void(TexturePtr)> done) {
    if (TexturePtr cached = LoadFromCache(url)) {
        if (done) done(std::move(cached));
        co_return;
    }
    auto exchange = Download(url);
    const HttpResponse reply = co_await exchange;
    TexturePtr picture = reply.Ok() ? DecodePicture(reply.body) : nullptr;
    if (!reply.Ok()) Log::Info("WebImage: download failed: " + url);
    if (done) done(std::move(picture));
}

// --- The view ------------------------------------------------------------------------------------

std::shared_ptr<Component> WebImage::Clone() const {
    // The copied references still point at the original's components until RemapReferences moves
    // them to the clone's. URLs and load flags are not copied, so the clone begins without a load
    // of its own.
    auto copy = std::make_shared<WebImage>();
    copy->raw = raw;
    copy->spinner = spinner;
    copy->noCache = noCache;
    copy->SetEnabled(Enabled());
    return copy;
}

void WebImage::RemapReferences(const CloneMap& map) {
    RemapComponent(raw, map);
    RemapComponent(spinner, map);
}

void WebImage::Awake() {
    if (!raw) raw = GetNode().GetComponent<RawImage>();
}

// Looks the component up again when Awake has not run yet or found none, so Show and Clear work in
// those cases too.
RawImage* WebImage::View() {
    if (!raw) raw = GetNode().GetComponent<RawImage>();
    return raw.Get();
}

void WebImage::Show(TexturePtr picture) {
    RawImage* view = View();
    if (!view) return;
    // Clear leaves the view transparent; without white here a picture shown after it would stay
    // invisible.
    view->color = Color::White();
    view->texture = std::move(picture);
    wasLoaded = true;
}

void WebImage::AddSpinner() {
    if (Spinner* s = Spinner::ShowCopy(spinnerTemplate ? spinnerTemplate() : nullptr, GetNode()))
        spinner = s;
}

void WebImage::RemoveSpinner() {
    // Get gives null when the spinner is already gone, so calling this twice or without a spinner
    // does no harm.
    if (Spinner* s = spinner.Get()) s->Destroy();
    spinner = nullptr;
}

void WebImage::LoadImage(const std::string& url) {
    if (url.empty() || url == prevUrl) return;
    if (!ParseWebUrl(url)) return;
    // Remembered before the file-name check: a web address without a file name raises no request,
    // but does count as the previous URL. Addresses refused above leave prevUrl as it was.
    prevUrl = url;
    if (!HasFileName(url)) return;
    RemoveSpinner();
    // The download does not start here; whoever handles the event decides when to call StartLoad.
    onDisplayRequested.Invoke(*this, url);
}

void WebImage::StartLoad(const std::string& url) {
    // An inactive view ignores the call, and a load already noted in loadingUrl stays as it is.
    if (!IsActiveAndEnabled()) return;
    loadingUrl = url;
    // A newer URL replaces a display still running, so a slow old picture cannot land last.
    StopCoroutine("Load");
    StartCoroutine(Load(url), "Load");
}

Routine WebImage::Load(std::string url) {
    // A Load stopped by StartLoad never reaches its last line, so its spinner may still be up and
    // has to go before a new one is added.
    RemoveSpinner();
    AddSpinner();
    // noCache turns off the read here and the store after the download, so such a view leaves the
    // disk cache alone.
    if (!noCache) {
        if (TexturePtr cached = LoadFromCache(url)) {
            Show(std::move(cached));
            RemoveSpinner();
            co_return;
        }
    }
    auto exchange = Download(url);
    const HttpResponse reply = co_await exchange;
    if (reply.Ok()) {
        // Stored before it is decoded, so bytes that are not a picture land in the cache as well;
        // a later LoadFromCache fails to decode them and the picture is downloaded again.
        if (!noCache) SaveFileAndRegisterCache(reply.body, url);
        if (TexturePtr picture = DecodePicture(reply.body))
            Show(std::move(picture));
        else
            Log::Info("WebImage: not a picture: " + url);
    } else {
        Log::Info("WebImage: download failed (" +
                  (reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error) +
                  "): " + url);
    }
    RemoveSpinner();
}

void WebImage::AddToPreloadQueue(const std::string& url) {
    onPreloadRequested.Invoke(*this, url);
}

void WebImage::Update() {
    // One preload at a time for this view; the next job is asked for once the last one has been
    // stored.
    if (preloading) return;
    std::optional<std::string> job;
    // The handler fills in job when it has a URL waiting; left empty, nothing starts and the
    // question is put again at the next Update.
    onPreloadJobWanted.Invoke(job);
    if (job) StartCoroutine(Preload(std::move(*job)), "Preload");
}

Routine WebImage::Preload(std::string url) {
    // Holds Update back during the download. A routine that is stopped never reaches the reset at
    // the end, which is why OnDisable clears the flag too.
    preloading = true;
    auto exchange = Download(url);
    const HttpResponse reply = co_await exchange;
    // What arrived is kept even after a failure: a display finds no picture in it and
    // downloads again.
    if (ParseWebUrl(url)) SaveFileAndRegisterCache(reply.body, url);
    preloading = false;
}

void WebImage::OnDisable() {
    // The node going inactive ended the routines: no spinner stays, and the view can preload
    // again once it is back.
    RemoveSpinner();
    preloading = false;
}

void WebImage::OnDestroy() {
    // Uses raw directly instead of View, so no component lookup takes place on a node being torn
    // down.
    if (RawImage* view = raw.Get()) view->texture.reset();
}

void WebImage::Clear() {
    RawImage* view = View();
    if (!view) return;
    wasLoaded = false;
    view->texture.reset();
    // A view without a texture would draw as a plain filled rectangle, so the colour is made
    // transparent until Show sets it back to white.
    view->color = Color::Clear();
}

void WebImage::ClearQueue() {
    onQueueCleared.Invoke();
}

}  // namespace nolvi
