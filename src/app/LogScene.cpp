#include "app/App.h"
#include "app/AppLog.h"
#include "app/DebugM.h"
#include "app/Scenes.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace nolvi {

// MobileAPP/AppLog                  the in-app log (always active: it captures while enabled)
//   DebugPanel                      hidden unless shown; the last entries and the upload control
//     LogText
//     UploadButton/Label            "Upload log"
//   DebugM                          inactive; activating it runs the grade-packet self-test
void BuildLogScene(App& app, Node& mobileApp) {
    (void)app;
    NodePtr host = mobileApp.AddChild("AppLog");
    host->Stretch();
    auto& log = host->AddComponent<AppLog>();

    NodePtr panel = host->AddChild("DebugPanel");
    panel->anchorMin = {0, 0.55f};
    panel->anchorMax = {1, 1};
    panel->sizeDelta = {0, 0};
    panel->AddComponent<Image>().color = Color{0, 0, 0, 0.85f};

    NodePtr label = panel->AddChild("LogText");
    label->anchorMin = {0, 0};
    label->anchorMax = {1, 1};
    label->sizeDelta = {-40, -160};
    label->anchoredPosition = {0, -50};
    auto& text = label->AddComponent<Text>("", 22);
    text.alignment = TextAlign::Left;

    NodePtr upload = panel->AddChild("UploadButton");
    upload->anchorMin = upload->anchorMax = {0.5f, 1};
    upload->pivot = {0.5f, 1};
    upload->anchoredPosition = {0, -20};
    upload->sizeDelta = {360, 90};
    upload->AddComponent<Image>().color = Color::Rgb(60, 60, 60);
    auto& button = upload->AddComponent<Button>();
    button.onClick.Add([ref = Ref<AppLog>(&log)] {
        if (AppLog* l = ref.Get()) l->UploadLog();
    });
    NodePtr uploadLabel = upload->AddChild("Label");
    uploadLabel->Stretch();
    uploadLabel->AddComponent<Text>("Upload log", 36);

    log.textLabel = &text;
    log.panel = panel->Weak();
    panel->SetActive(false);

    NodePtr selfTest = host->AddChild("DebugM");
    selfTest->AddComponent<DebugM>();
    selfTest->SetActive(false);
}

}  // namespace nolvi
