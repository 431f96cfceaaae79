#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"
#include "qtsupport/TextFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Theme.h"
#include "ride/ChatFixture.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("chat_snapshots");

// The ride chat with its rows and the side panel's feedback box, as a rider sees them.
class ChatSnapshotTest : public ChatFixture {
protected:
    QImage Snapshot(QtRenderer& renderer, const std::string& name) {
        h.StepFrames(3);
        return SavedSnapshot(renderer, NOLVI_CHAT_SNAPSHOT_DIR, name);
    }
    // Shown texts under root that do not fit their boxes, and shown controls below a touch.
    // One-line texts are cut with an ellipsis by the renderer; checked on their own.
    std::vector<std::string> LookFaults(const std::string& root) {
        return LookFaultsUnder(*h.Find(root), MeasuredTexts::Wrapping);
    }
};

// Page 10-4 with the road's lines: flags from the senders' countries, a long line on two lines,
// markup shown as typed, the input with its send button in the accent.
TEST_F(ChatSnapshotTest, TheChatWithRows) {
    ASSERT_NO_FATAL_FAILURE(RideAndOpenChat());
    Relay("Nice pace everyone!", "Bot Alba", "it");
    Relay("Anyone up for the next climb? The col starts after the village, 8 km at 6 %",
          "Mara Quist", "nl");
    Relay("<b>not bold</b> & <i>not italic</i>", "<font color=red>Ann</font>", "se");
    Relay(
        "A sender with no flag, and a line as long as a line can be: the chat input takes "
        "two hundred characters, so the row grows to show all of them, however many lines",
        "Somebody", "../x");
    Relay("Thanks for the draft!", "Maximilian Alexander von Hohenberg-Schwarzenfels", "at");
    h.Advance(1.0);
    EXPECT_EQ(h.TextOf(std::string(kChatPage) + "ChatInput/Placeholder"),
              "Say something to the riders");
    EXPECT_FALSE(h.IsShown(std::string(kChatPage) + "ChatMessageTemplate"));
    ChatInput().SetText("On my way");
    QtRenderer renderer(h.app());
    const QImage image = Snapshot(renderer, "ride-chat");
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-4"), std::vector<std::string>{});
    ASSERT_EQ(chat().ChatMessageItemList.size(), 5u);
    for (const auto& row : chat().ChatMessageItemList) {
        const Image& flag = *row.Get()->flagImage.Get();
        if (flag.GetNode().ActiveSelf()) {
            EXPECT_TRUE(renderer.DrawsSprite(flag.sprite)) << flag.sprite;
        }
    }
    EXPECT_FALSE(chat().ChatMessageItemList[3].Get()->flagImage.Get()->GetNode().ActiveSelf());
    // Markup is drawn as its characters: the tagged name is as wide as its whole text.
    const Text& tagged = *chat().ChatMessageItemList[2].Get()->nameLabel.Get();
    Text plain = tagged;
    plain.text = "Ann";
    const Rect box = tagged.GetNode().WorldRect();
    const QRectF rect(box.x, box.y, box.w, box.h);
    EXPECT_GT(renderer.TextBounds(tagged, rect).width(),
              3 * renderer.TextBounds(plain, rect).width());
    // A long name stays on its one line, cut.
    const Text& longName = *chat().ChatMessageItemList[4].Get()->nameLabel.Get();
    const Rect nameBox = longName.GetNode().WorldRect();
    EXPECT_LE(
        renderer.TextBounds(longName, QRectF(nameBox.x, nameBox.y, nameBox.w, nameBox.h)).height(),
        nameBox.h);
    // The rows lie inside the list, above the input.
    const Rect list = h.Find(std::string(kChatPage) + "ChatList")->WorldRect();
    for (const auto& row : chat().ChatMessageItemList) {
        const Rect r = row.Get()->GetNode().WorldRect();
        EXPECT_GE(r.y, list.y - 0.5f);
        EXPECT_LE(r.y + r.h, list.y + list.h + 0.5f);
    }
    Node& send = *h.Find(std::string(kChatPage) + "SendButton");
    EXPECT_TRUE(Near(PixelAt(image, send, 8, send.WorldRect().h / 2), theme::kAccent));

    // The page's geometry: the list and the input row within the margins, rows a gap apart,
    // each row's parts side by side inside it.
    EXPECT_FLOAT_EQ(list.x, theme::kMargin);
    EXPECT_FLOAT_EQ(list.x + list.w, Engine::kCanvasWidth - theme::kMargin);
    const Rect input = h.Find(std::string(kChatPage) + "ChatInput")->WorldRect();
    const Rect button = send.WorldRect();
    EXPECT_FLOAT_EQ(input.x, theme::kMargin);
    EXPECT_FLOAT_EQ(button.x + button.w, Engine::kCanvasWidth - theme::kMargin);
    EXPECT_LE(input.x + input.w + theme::kGap, button.x + 0.5f);
    EXPECT_GE(input.y, list.y + list.h);
    EXPECT_FLOAT_EQ(input.y, button.y);
    const Rect* previous = nullptr;
    Rect rows[5];
    int n = 0;
    for (const auto& ref : chat().ChatMessageItemList) {
        const ChatMessage& row = *ref.Get();
        const Rect r = rows[n++] = row.GetNode().WorldRect();
        EXPECT_FLOAT_EQ(r.x, list.x);
        EXPECT_FLOAT_EQ(r.w, list.w);
        if (previous) {
            EXPECT_NEAR(r.y - (previous->y + previous->h), theme::kGap, 0.5f);
        }
        previous = &rows[n - 1];
        const Rect flag = row.flagImage.Get()->GetNode().WorldRect();
        const Rect name = row.nameLabel.Get()->GetNode().WorldRect();
        const Rect time = row.timeLabel.Get()->GetNode().WorldRect();
        const Rect text = row.msgLabel.Get()->GetNode().WorldRect();
        for (const Rect& part : {flag, name, time, text}) {
            EXPECT_GE(part.x, r.x + theme::kPadding - 0.5f);
            EXPECT_LE(part.x + part.w, r.x + r.w - theme::kPadding + 0.5f);
            EXPECT_GE(part.y, r.y);
            EXPECT_LE(part.y + part.h, r.y + r.h);
        }
        EXPECT_NEAR(text.x + text.w, r.x + r.w - theme::kPadding, 0.5f) << "the line's full width";
        EXPECT_LE(flag.x + flag.w, name.x);
        EXPECT_LE(name.x + name.w, time.x);
        EXPECT_GE(text.y, name.y + name.h);
        EXPECT_NEAR(flag.y + flag.h / 2, name.y + name.h / 2, 0.5f) << "the flag beside the name";
    }
}

// The settings panel of the side panel: the feedback text and its send button.
TEST_F(ChatSnapshotTest, TheFeedbackBox) {
    SidePanel& panel = *pages().sidePanel.Get();
    panel.Open();
    h.Advance(1.0);
    panel.isSettingsPanelActive(true);
    FeedbackInput().SetText("The trainer drops out after ten minutes on the col.");
    QtRenderer renderer(h.app());
    const QImage image = Snapshot(renderer, "feedback-box");
    EXPECT_EQ(LookFaults(std::string(kSettings).substr(0, std::string(kSettings).size() - 1)),
              std::vector<std::string>{});
    Node& send = *h.Find(std::string(kSettings) + "SendFeedbackButton");
    EXPECT_TRUE(Near(PixelAt(image, send, 8, send.WorldRect().h / 2), theme::kAccent));
    const Rect box =
        h.Find(std::string(kSettings).substr(0, std::string(kSettings).size() - 1))->WorldRect();
    for (const char* part : {"FeedbackScroll", "SendFeedbackButton"}) {
        const Rect r = h.Find(std::string(kSettings) + part)->WorldRect();
        EXPECT_GE(r.y, box.y) << part;
        EXPECT_LE(r.y + r.h, box.y + box.h) << part << " inside the settings panel";
    }
}

}  // namespace
}  // namespace nolvi::testing
