#include "app/App.h"
#include "app/AppLog.h"
#include "app/DebugM.h"
#include "app/Scenes.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"

namespace nolvi {

// MobileAPP/AppLog                  the in-app log (always active: it captures while enabled)
//   DebugPanel                      hidden unless shown; the last entries and the upload control
//     LogText
//     UploadButton/Label            "Upload log"
//   DebugM                          inactive; activating it runs the grade-packet self-test
void BuildLogScene(App& app, Node& mobileApp) {
    (void)app;
    NodePtr host = ui::Stretched(mobileApp, "AppLog");
    auto& log = host->AddComponent<AppLog>();

    NodePtr panel = host->AddChild("DebugPanel");
    panel->anchorMin = {0, 0.55f};
    panel->anchorMax = {1, 1};
    panel->sizeDelta = {0, 0};
    panel->AddComponent<Image>().color = Color{0, 0, 0, 0.85f};

    // A developer's view: small type keeps many lines in sight.
    NodePtr label = panel->AddChild("LogText");
    label->anchorMin = {0, 0};
    label->anchorMax = {1, 1};
    label->sizeDelta = {-2 * theme::kMargin, -160};
    label->anchoredPosition = {0, -50};
    auto& text = ui::Label(*label, "", {22, theme::kText});
    text.alignment = TextAlign::Left;

    NodePtr upload = ui::MakeButton(*panel, "UploadButton", {0.5f, 1}, {0, -theme::kGap},
                                    {360, theme::kSecondaryButton.height}, "Upload log",
                                    theme::kSecondaryButton);
    upload->pivot = {0.5f, 1};
    upload->GetComponent<Button>()->onClick.Add([ref = Ref<AppLog>(&log)] {
        if (AppLog* l = ref.Get()) l->UploadLog();
    });

    log.textLabel = &text;
    log.panel = panel->Weak();
    panel->SetActive(false);

    NodePtr selfTest = host->AddChild("DebugM");
    selfTest->AddComponent<DebugM>();
    selfTest->SetActive(false);
}

}  // namespace nolvi
