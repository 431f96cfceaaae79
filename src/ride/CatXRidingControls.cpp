#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

#include <array>
#include <charconv>

#include "link/MobileTCP.h"
#include "platform/Log.h"
#include "sensors/SensorManager.h"

namespace nolvi {

using namespace riding_parts;

// --- Cameras ------------------------------------------------------------------------------------

bool CatXRiding::SupportsLookCommand(const std::string& controlMinVersion) {
    // Dotted numbers compared part by part (major, minor, build); a part that does not read
    // counts as 0.
    const auto parts = [](const std::string& text) {
        std::array<long, 3> out{0, 0, 0};
        std::size_t at = 0;
        for (long& part : out) {
            if (at > text.size()) break;
            const std::size_t dot = text.find('.', at);
            const std::string piece = text.substr(at, dot == std::string::npos ? dot : dot - at);
            long value = 0;
            const auto [ptr, ec] =
                std::from_chars(piece.data(), piece.data() + piece.size(), value);
            part = (ec == std::errc() && ptr == piece.data() + piece.size()) ? value : 0;
            if (dot == std::string::npos) break;
            at = dot + 1;
        }
        return out;
    };
    return parts(controlMinVersion) > std::array<long, 3>{2021, 2, 11};
}

int CatXRiding::StoredCamera() const {
    Settings* s = StoredSettings(*this);
    return s ? s->GetInt("camera", 2) : 2;
}

void CatXRiding::SelectCameraButton(int camID, bool selected) {
    if (camID < 0 || camID >= static_cast<int>(cameraButtons.size())) return;
    if (Button* b = cameraButtons[static_cast<std::size_t>(camID)].Get())
        if (Node* mark = b->GetNode().Find("Selected")) mark->SetActive(selected);
}

void CatXRiding::SetCameraButton(int camID) {
    for (int i = 0; i < static_cast<int>(cameraButtons.size()); ++i)
        SelectCameraButton(i, i == camID);
    if (Settings* s = StoredSettings(*this)) {
        s->SetInt("camera", camID);
        s->Save();
    }
}

void CatXRiding::DisableCameraBtns(bool disable) {
    for (const auto& ref : cameraButtons)
        if (Button* b = ref.Get()) b->interactable = !disable;
}

void CatXRiding::ClickCameraButton(int camId) {
    lastTryCamID = camId;
    if (CameraRequestPending()) return;
    if (camId == kLookBehindCamera) {
        const LoginManager* login = LoginManager::instance;
        const std::string version = login && login->loggedInUserInfo
                                        ? login->loggedInUserInfo->control_min_version
                                        : std::string();
        if (!version.empty() && version != "0") {
            Log::Info("control_min_version " + version);
            if (SupportsLookCommand(version))
                if (SensorManager* sensors = SensorManager::instance; sensors && sensors->TCP)
                    sensors->TCP->SendChat("/look");
        }
    }
    Ref<CatXRiding> self(this);
    cameraStatusToken_ = MobileGateway::OnReceveicedClientStatusEvent.Add([self](const auto&) {
        if (CatXRiding* me = self.Get()) me->OnCameraStatus();
    });
    lastCamID = camId;
    DisableCameraBtns(true);
    Invoke("CameraRequestTimeout", kCameraRequestWait, [this] { ResetCameraChangeCall(false); });
}

void CatXRiding::OnCameraStatus() {
    if (!CameraRequestPending()) return;
    if (lastCamID == kLookBehindCamera) {
        // The look behind is a glance: the buttons come back on the stored camera, which it
        // leaves as it was.
        for (int i = 0; i < static_cast<int>(cameraButtons.size()); ++i)
            SelectCameraButton(i, i == kLookBehindCamera);
        Invoke("LookBehindEnd", lookBehindCameraTimer, [this] {
            DisableCameraBtns(false);
            const int stored = StoredCamera();
            for (int i = 0; i < static_cast<int>(cameraButtons.size()); ++i)
                SelectCameraButton(i, i == stored);
        });
    } else {
        DisableCameraBtns(false);
        SetCameraButton(lastCamID);
    }
    if (MobileGateway* gateway = Gateway()) gateway->SendCameraChange(lastCamID);
    ResetCameraChangeCall(true);
}

void CatXRiding::ResetCameraChangeCall(bool success) {
    if (!success) {
        SelectCameraButton(lastTryCamID, false);
        SelectCameraButton(StoredCamera(), true);
        DisableCameraBtns(false);
    }
    CancelInvoke("CameraRequestTimeout");
    if (cameraStatusToken_)
        MobileGateway::OnReceveicedClientStatusEvent.Remove(*cameraStatusToken_);
    cameraStatusToken_.reset();
}

void CatXRiding::OnDisable() {
    if (cameraStatusToken_) ResetCameraChangeCall(false);
}

void CatXRiding::Wave() {
    if (SensorManager* sensors = SensorManager::instance; sensors && sensors->TCP)
        sensors->TCP->SendChat("/wave");
}

void CatXRiding::RefreshGuiSettings() {
    Settings* s = StoredSettings(*this);
    if (!s) return;
    if (!s->HasKey("gui_set0")) s->SetInt("gui_set0", 0);
    if (s->GetInt("gui_set0", 0) == 1) return;
    for (int i = 1; i <= 6; ++i)
        if (const std::string key = "gui_set" + std::to_string(i); !s->HasKey(key))
            s->SetInt(key, 1);
}

void CatXRiding::SendGuiVisibilities() {
    MobileGateway* gateway = Gateway();
    if (!gateway) return;
    Settings* s = StoredSettings(*this);
    const bool hideAll = s && s->GetInt("gui_set0", 0) == 1;
    // Toggles 1 to 6 switch these elements of the Screen App.
    static constexpr int kElements[] = {2, 0, 4, 1, 3, 5};
    for (int i = 1; i <= 6; ++i) {
        const bool shown = !hideAll && (!s || s->GetInt("gui_set" + std::to_string(i), 1) == 1);
        gateway->SendGuiElementVisibility(kElements[i - 1], shown);
    }
}

void CatXRiding::SetCameraFromScreenApp(int camera) {
    screenAppCamera = camera;
    Log::Info("CatXRiding: camera from the Screen App " + std::to_string(camera));
}

void CatXRiding::SetScanMsg(const std::string& msg, bool spinner) {
    auto label = scanLabel.lock();
    if (label) label->SetActive(false);
    if (msg.empty()) {
        if (auto wheel = scanSpinner.lock()) wheel->SetActive(false);
        return;
    }
    if (!label) return;
    if (auto* text = label->GetComponentInChildren<Text>(true)) text->text = msg;
    label->SetActive(spinner);
}

}  // namespace nolvi
