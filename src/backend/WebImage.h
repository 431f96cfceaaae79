#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Event.h"

namespace nolvi {

class RawImage;

// An image view that shows a picture from a URL. Display jobs go through the shell's queue,
// which starts at most one a frame; the loader sits below the shell, so it only announces jobs
// and the shell, subscribed while it lives, queues them.
class WebImage : public Component {
public:
    // A display job for a view (a new URL); no subscriber, no display.
    static inline Event<WebImage&, const std::string&> onDisplayRequested;
    // The pending display jobs are to be dropped.
    static inline Event<> onQueueCleared;

    // The view that shows the picture; the raw image on the same node when unset.
    Ref<RawImage> raw;
    bool noCache = false;
    // The last URL accepted by LoadImage.
    std::string prevUrl;
    // A picture from a URL is shown.
    bool wasLoaded = false;
    // The URL of the display that StartLoad began last (empty: none began).
    std::string loadingUrl;

    // Queues the display of url, once per new URL.
    void LoadImage(const std::string& url);
    // One dequeued display job; dropped unless this view is enabled and shown.
    void StartLoad(const std::string& url);
    // Releases the shown picture and blanks the view; prevUrl stays.
    void Clear();

    // Drops the pending display jobs.
    static void ClearQueue();
    // Empties the disk cache of pictures (the folder stays).
    static void CleanCache();

protected:
    void Awake() override;

private:
    // The file name of a URL's path (last segment, percent-escapes decoded, no query); empty
    // when the URL is not absolute or its path ends with "/".
    static std::string FileNameOf(const std::string& url);
    RawImage* View();
};

}  // namespace nolvi
