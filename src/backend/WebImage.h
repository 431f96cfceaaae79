#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/HttpExchange.h"
#include "platform/Routine.h"
#include "platform/ui/Texture.h"

namespace nolvi {

class RawImage;
class Spinner;

// An image view that shows a picture from a URL. Display jobs go through the shell's queue,
// which starts at most one a frame; the loader sits below the shell, so it only announces jobs
// and the shell, subscribed while it lives, queues them. Pictures are kept for one run of the
// app in "webimages/", named by a hash of their URL, with the register "webImageReg".
class WebImage : public Component {
public:
    // A display job for a view (a new URL); no subscriber, no display.
    static inline Event<WebImage&, const std::string&> onDisplayRequested;
    // The pending display jobs are to be dropped.
    static inline Event<> onQueueCleared;
    // A URL to download into the cache without showing it.
    static inline Event<WebImage&, const std::string&> onPreloadRequested;
    // An idle view asks for the next preload job; the shell fills in its URL, if any.
    static inline Event<std::optional<std::string>&> onPreloadJobWanted;
    // The template a loading view copies as its spinner; none: no spinner.
    static inline std::function<const Spinner*()> spinnerTemplate;

    // A download that has not completed by then fails, so no spinner stays for good.
    static constexpr double kDownloadTimeoutSeconds = 30;
    static constexpr std::size_t kMaxPictureBytes = 16 * 1024 * 1024;
    static constexpr const char* kFolder = "webimages";
    static constexpr const char* kRegister = "webImageReg";

    WebImage() { wantsUpdate_ = true; }
    // A copy of a template: its settings, not what it shows or loads.
    std::shared_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;

    // The view that shows the picture; the raw image on the same node when unset.
    Ref<RawImage> raw;
    // The spinner shown while loading, or none.
    Ref<Spinner> spinner;
    // Neither read nor store the disk cache.
    bool noCache = false;
    // The last URL accepted by LoadImage.
    std::string prevUrl;
    // A picture from a URL is shown.
    bool wasLoaded = false;
    // This view runs a preload.
    bool preloading = false;
    // The URL of the display that StartLoad began last (empty: none began).
    std::string loadingUrl;

    // Queues the display of url, once per new URL.
    void LoadImage(const std::string& url);
    // One dequeued display job; dropped unless this view is enabled and shown.
    void StartLoad(const std::string& url);
    // Queues url for download into the cache (any idle view runs it).
    void AddToPreloadQueue(const std::string& url);
    // Releases the shown picture and blanks the view; prevUrl stays.
    void Clear();

    // A step routine for the caller to run: hands `done` the picture of url from the cache or a
    // download, or null when the download fails. It stores nothing.
    static Routine GetTextureFromURL(std::string url, std::function<void(TexturePtr)> done);
    // Drops the pending display jobs.
    static void ClearQueue();
    // Empties the disk cache of pictures (the folder stays).
    static void CleanCache();
    // The cached picture of url, or null.
    static TexturePtr LoadFromCache(const std::string& url);
    // Stores the bytes received for url (a later store for the URL replaces the file).
    static void SaveFileAndRegisterCache(const std::string& bytes, const std::string& url);
    // The name of url's file in the cache folder: its text hash, never text from outside.
    static std::string CacheFileName(const std::string& url);
    // The bytes as a picture, or null when they are none.
    static TexturePtr DecodePicture(const std::string& bytes);

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The URL's path names a file: it has a last segment (a path ending with "/" or no path
    // names none). The cache names its files by the URL's hash, never by this name.
    static bool HasFileName(const std::string& url);
    // A plain GET of an http or https URL, under the time-out and size limit.
    static HttpExchange Download(const std::string& url);
    RawImage* View();
    void Show(TexturePtr picture);
    void AddSpinner();
    void RemoveSpinner();
    Routine Load(std::string url);
    Routine Preload(std::string url);
};

}  // namespace nolvi
