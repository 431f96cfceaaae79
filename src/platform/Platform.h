#pragma once

#include <memory>

#include "platform/BleNative.h"
#include "platform/Clipboard.h"
#include "platform/DataFolder.h"
#include "platform/DeepLinks.h"
#include "platform/Device.h"
#include "platform/Dispatcher.h"
#include "platform/Http.h"
#include "platform/ImageDecoder.h"
#include "platform/Notifications.h"
#include "platform/Pickers.h"
#include "platform/SecureStore.h"
#include "platform/Settings.h"
#include "platform/Sockets.h"
#include "platform/Timers.h"
#include "platform/WallClock.h"

namespace nolvi {

// The phone services the app runs on. The engine owns them for its lifetime.
struct Platform {
    std::shared_ptr<WallClock> wallClock;
    std::shared_ptr<Http> http;
    std::shared_ptr<Sockets> sockets;
    std::shared_ptr<Timers> timers;  // repeating timers on pool threads
    std::shared_ptr<Settings> settings;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<DataFolder> dataFolder;
    std::shared_ptr<BleNative> ble;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<Push> push;
    std::shared_ptr<DeepLinks> deepLinks;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Browser> browser;
    std::shared_ptr<Device> device;
    std::shared_ptr<Analytics> analytics;
    std::shared_ptr<Pickers> pickers;
    std::shared_ptr<Permissions> permissions;
    std::shared_ptr<ScreenCapture> screenCapture;
    // None: pictures are checked by their header only.
    std::shared_ptr<ImageDecoder> imageDecoder;
};

// A platform service that needs to know the main-thread dispatcher (for its completions).
class NeedsDispatcher {
public:
    virtual ~NeedsDispatcher() = default;
    virtual void SetDispatcher(Dispatcher* dispatcher) = 0;
};

}  // namespace nolvi
