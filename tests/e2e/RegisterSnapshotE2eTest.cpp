// The registration page as a rider sees it after the simulator refused the form: each field's
// error beside it, every text inside its box, every control a touch high.
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "e2e/E2eHarness.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

constexpr const char* kPage = "MobileAPP/Pages/3-4";
constexpr const char* kForm = "MobileAPP/Pages/3-4/Scroll/Content/";

// Visits a node before its children, depth first. An inactive node ends the walk for its whole
// subtree, so hidden parts of the page are never measured. A return inside visit ends that one
// visit only; the children still follow.
void Walk(const Node& node, const std::function<void(const Node&)>& visit) {
    if (!node.ActiveInHierarchy()) return;
    visit(node);
    for (const auto& child : node.Children()) Walk(*child, visit);
}

class RegisterSnapshotE2eTest : public ::testing::Test {
protected:
    Cat3Manager& Account() { return *PageManager::instance->cat3Manager.Get(); }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }
    // Looked up on every call and dereferenced unchecked, so the page must already exist in the
    // tree.
    ScrollRect& Scroll() {
        return *Find(std::string(kPage) + "/Scroll")->GetComponent<ScrollRect>();
    }
    // Only the vertical extent counts, with half a unit of slack for rounding: in a view from 100
    // to 500, a node ending at 500.4 is in view and one ending at 500.6 is not.
    bool InView(const Node& node) {
        const Rect view = Scroll().ViewRect();
        const Rect r = node.WorldRect();
        return r.y >= view.y - 0.5f && r.y + r.h <= view.y + view.h + 0.5f;
    }
    void Tap(const std::string& name) {
        Node* node = Find(kForm + name);
        ASSERT_NE(node, nullptr) << name;
        // The view is tested before each move, so a control already in view is tapped without
        // scrolling. Otherwise the form jumps to the top and steps down by 0.05 until the control
        // fits.
        for (float p = 1; p >= 0 && !InView(*node); p -= 0.05f)
            Scroll().SetVerticalNormalizedPosition(p);
        h.RunFor(0.05);
        ASSERT_TRUE(e2e::Tap(node)) << name;
        h.RunFor(0.05);
    }
    void Type(const std::string& name, const std::string& text) {
        Tap(name);
        h.GetApp().GetInput().TypeText(text);
        h.GetApp().GetInput().Submit();
    }
    // Texts of the page in view that leave their box, and controls in view below a touch.
    std::vector<std::string> LookFaults(QtRenderer& renderer) {
        // Faults are collected rather than failed here, so that Snapshot can put the picture's
        // name before each one.
        std::vector<std::string> bad;
        Walk(*Find(kPage), [&](const Node& n) {
            // The view test applies to direct children of Content only; nodes elsewhere on the
            // page are measured wherever they are.
            if (!InView(n) && n.Parent() && n.Parent()->Name() == "Content") return;
            const Rect r = n.WorldRect();
            // Error lines without a message hold an empty text and have nothing to fit.
            if (const auto* text = n.GetComponent<Text>(); text && !text->text.empty()) {
                const QRectF box(r.x, r.y, r.w, r.h);
                const QRectF laid = renderer.TextBounds(*text, box);
                // The box is widened by half a unit on each side: a text 0.4 over the edge passes,
                // one 0.6 over is reported.
                if (!box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(laid))
                    bad.push_back(n.Path() + " \"" + text->text + "\" does not fit");
            }
            // Height alone is compared, and controls that can't be used at the moment are exempt.
            if (const auto* control = n.GetComponent<Selectable>();
                control && control->IsInteractable() && r.h < theme::kTouchMin - 0.5f)
                bad.push_back(n.Path() + " is below a touch");
        });
        return bad;
    }
    void Snapshot(const std::string& name) {
        h.RunFor(0.1);
        QtRenderer renderer(h.GetApp());
        renderer.Render();
        // These failures are not fatal, so every fault is listed and the picture is still saved to
        // look at.
        for (const auto& fault : LookFaults(renderer)) ADD_FAILURE() << name << ": " << fault;
        const std::filesystem::path dir = NOLVI_REGISTER_SNAPSHOT_DIR;
        // Creates missing parent folders too, and does nothing when the folder is already there.
        std::filesystem::create_directories(dir);
        const std::string file = (dir / (name + ".png")).string();
        EXPECT_TRUE(renderer.SavePng(file));
        // Reading the file back shows that it decodes as an image, which the save's own result
        // does not.
        EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
    }

    E2eHarness h;
};

TEST_F(RegisterSnapshotE2eTest, TheFormWithTheSimulatorsFieldErrors) {
    ASSERT_TRUE(h.RunUntil([&] {
        auto prompt = Account().loginPrompt.lock();
        return PageKey() == "3-5" && prompt && prompt->ActiveInHierarchy() &&
               !PageManager::instance->switchingBetweenScreens;
    }));
    ASSERT_TRUE(e2e::Tap(Find("MobileAPP/Pages/3-5/loginPrompt/Form/CreateAccount")));
    ASSERT_TRUE(h.RunUntil(
        [&] { return PageKey() == "3-4" && !PageManager::instance->switchingBetweenScreens; }));
    // Taken before anything is typed, so the untouched form passes through the same fit and touch
    // checks as the refused one.
    Snapshot("register-empty");

    // No @ sign, so the server objects to the format and not to an address already taken. The last
    // name is left out and the terms stay untouched to bring up their lines as well.
    Type("Email", "rider.at.example");
    Type("FirstName", "Zoe");
    Type("Password", "short");
    Type("Confirm", "shirt");
    Tap("Newsletter/Toggle");
    Tap("RegisterButton");
    // The wait screen must be gone too, or it would still be up when the pictures are taken.
    ASSERT_TRUE(h.RunUntil([&] {
        return !Account().errorLabels[3]->text.empty() &&
               !PageManager::instance->waitScreen.lock()->ActiveSelf();
    }));
    EXPECT_EQ(Account().errorLabels[3]->text, "The email must be a valid email address.");
    EXPECT_EQ(Account().errorLabels[2]->text, "The last name field is required.");
    EXPECT_EQ(Account().errorLabels[11]->text, "Please accept");
    // The tap on the register button may have left the form at any position, so each picture sets
    // its own: 1 for the top end, 0 for the bottom.
    Scroll().SetVerticalNormalizedPosition(1);
    Snapshot("register-errors-top");
    Scroll().SetVerticalNormalizedPosition(0);
    Snapshot("register-errors-bottom");
}

}  // namespace
}  // namespace nolvi::e2e
