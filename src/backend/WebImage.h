#pragma once

#include <string>

#include "platform/Component.h"

namespace nolvi {

class RawImage;

// An image view that shows a picture from a URL. Display jobs go through the page manager's
// queue, which starts at most one a frame.
class WebImage : public Component {
public:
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
