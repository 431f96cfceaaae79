#pragma once

// What the riding page's source files share: small scene helpers and the managers they reach.

#include <memory>
#include <string>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "link/MobileGateway.h"
#include "link/ScreenApp.h"
#include "link/ScreenManager.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorMenuItem.h"

namespace nolvi::riding_parts {

// Behind the road's picture until it loads.
inline constexpr Color kRideBackground = Color::Rgb(30, 42, 57);
// A figure with nothing measured yet: a zero would read as a measurement.
inline constexpr const char* kNoValue = "-";
// The status line while the road server does not answer.
inline constexpr const char* kRoadLostText = "ROAD CONNECTION LOST, RECONNECTING...";

inline void Show(const NodeRef& ref, bool shown) {
    if (auto node = ref.lock()) node->SetActive(shown);
}
inline void SetInteractable(const NodeRef& ref, bool interactable) {
    if (auto node = ref.lock())
        if (auto* button = node->GetComponent<Button>()) button->interactable = interactable;
}
inline void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

inline Settings* StoredSettings(const Component& c) {
    return c.GetEngine().GetPlatform().settings.get();
}

inline MobileGateway* Gateway() {
    return MobileGateway::instance;
}

inline std::shared_ptr<const MobileGateway::ServerResponses::ClientStatus> LatestStatus() {
    ScreenManager* screens = ScreenManager::instance;
    if (!screens || !screens->connectedScreenApp) return nullptr;
    return screens->connectedScreenApp->latestStatus;
}

inline Cat5Manager* Roads() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat5Manager.Get() : nullptr;
}

inline bool LoggedIn() {
    LoginManager* login = LoginManager::instance;
    return login && login->loggedInUserInfo;
}

template <class Role>
const Role* SensorOf(const SensorMenuItem* row) {
    return row ? dynamic_cast<const Role*>(row->sensor.get()) : nullptr;
}

inline std::string Upper(const std::string& text) {
    return NolviUtils::ToUpper(text);
}

}  // namespace nolvi::riding_parts
