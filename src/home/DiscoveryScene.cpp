/*
 * Builds a checklist page from a constant table: a card per task with two marks, a text and, where
 * the table gives a label, a button, then a survey button under the cards. Enabling the page has
 * DiscoveryManager set the items up again. A tap on a row's button goes through the DiscoveryItem
 * of that row to open its target, then reports the task to DiscoveryManager. The survey button
 * hands over to QuizManager.
 */
#include "home/DiscoveryItem.h"
#include "home/DiscoveryManager.h"
#include "home/QuizManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

namespace {

constexpr float kRowWidth = 1000;
constexpr float kRowHeight = 140;
constexpr float kRowStep = kRowHeight + 14;
constexpr float kFirstRowY = 400;  // below the page title
constexpr float kMarkSize = 72;
constexpr float kTextLeft = 140;
constexpr Vec2 kActionSize{240, theme::kTouchMin};
// The rows step by 154, so the eighth sits at 400 + 7 * 154 = 1478. A ninth would land at 1632 and
// run into the survey button, so a longer table needs this moved down.
constexpr float kSurveyY = 1650;

struct Task {
    DiscoveryManager::Item item;
    const char* text;
    const char* action;  // the row button's label, or none
};

constexpr Task kTasks[] = {
    {DiscoveryManager::kAccount, "Create your account", nullptr},
    {DiscoveryManager::kTour, "Take the app tour", "TOUR"},
    {DiscoveryManager::kSensor, "Pair a sensor", nullptr},
    {DiscoveryManager::kScreenApp, "Link the Screen App", nullptr},
    {DiscoveryManager::kRideWith, "Ride with another rider", nullptr},
    {DiscoveryManager::kWorkout, "Start a workout", nullptr},
    {DiscoveryManager::kGear, "Equip new gear or an avatar", nullptr},
    {DiscoveryManager::kCommunity, "Join the riders' community", "JOIN"},
};

// Shows the checklist's state each time the page opens.
class ChecklistPage : public Component {
protected:
    void OnEnable() override { DiscoveryManager::SetupDiscoveryItems(); }
};

// Both marks of a row go to the same spot, centred at x 70 and 72 wide, so they span 34 to 106 and
// stay clear of the text that starts at 140.
Image& Mark(Node& row, const std::string& name, const std::string& sprite, Color color) {
    NodePtr n = ui::Anchored(row, name, {0, 0.5f}, {kTextLeft / 2, 0}, {kMarkSize, kMarkSize});
    auto& image = n->AddComponent<Image>();
    image.sprite = sprite;
    image.color = color;
    image.raycastTarget = false;
    return image;
}

}  // namespace

// Pages/2-4/DItem<N>                    a task: LeftImgChecked, LeftImgUnchecked, Text
// Pages/2-4/DItem2/Button               opens the tutorial screens
// Pages/2-4/DItem8/Button               opens the riders' group page
// Pages/2-4/SurveyBtn                   starts the rider survey
void BuildChecklistPage(Node& page) {
    page.AddComponent<ChecklistPage>();
    float y = kFirstRowY;
    for (const Task& task : kTasks) {
        // The name comes from the task's Item value, not from its place in kTasks, so reordering
        // the table moves the rows but keeps their names.
        const std::string name = "DItem" + std::to_string(task.item);
        NodePtr row =
            ui::Card(page, name, {0.5f, 0}, {0, y}, {kRowWidth, kRowHeight}, theme::kSurface);
        auto& item = row->AddComponent<DiscoveryItem>();
        Mark(*row, "LeftImgChecked", "check", theme::kAccentText);
        Mark(*row, "LeftImgUnchecked", "lens", theme::kToggleOff);
        // A row with a button gives up the button's width and a gap. The text is then centred at
        // kTextLeft plus half its width, which keeps the left edge at 140 for both kinds of row.
        const float textWidth = kRowWidth - kTextLeft - theme::kPadding -
                                (task.action ? kActionSize.x + theme::kGap : 0);
        ui::TextAt(*row, "Text", {0, 0.5f}, {kTextLeft + textWidth / 2, 0}, {textWidth, kRowHeight},
                   theme::kBodyText, TextAlign::Left)
            .text = task.text;
        if (task.action) {
            NodePtr button = ui::MakeButton(*row, "Button", {1, 0.5f},
                                            {-theme::kPadding / 2 - kActionSize.x / 2, 0},
                                            kActionSize, task.action, theme::kRowButton);
            const Ref<DiscoveryItem> ref(&item);
            // The listener outlives this loop, so it keeps a weak Ref and a copy of the item value
            // instead of references to the locals.
            const auto which = task.item;
            button->GetComponent<Button>()->onClick.Add([ref, which] {
                DiscoveryItem* row = ref.Get();
                if (!row) return;
                // The else branch serves kCommunity, the one other task with a label. A third
                // labelled task would open the group page too unless it gets its own branch.
                if (which == DiscoveryManager::kTour)
                    row->OpenTutorialPages();
                else
                    row->OpenFacebookPage();
                // Reported on the tap itself, without waiting for the rider to finish the tutorial
                // or join the group.
                DiscoveryManager::UpdateDiscoveryItem(which, true);
            });
        }
        y += kRowStep;
    }
    NodePtr survey =
        ui::MakeButton(page, "SurveyBtn", {0.5f, 0}, {0, kSurveyY}, {kRowWidth, theme::kTouchMin},
                       "ANSWER THE RIDER SURVEY", theme::kPrimaryButton);
    survey->GetComponent<Button>()->onClick.Add([] {
        if (QuizManager* quiz = QuizManager::instance)
            quiz->DisplayQuiz(QuizManager::QuizType::Default);
    });
}

}  // namespace nolvi
