/*
 * Builds the widgets of page 10-4 once and shares them between two components. CatXRiding receives
 * the scroll, the spacer and the input's node; Chat receives the input, the same scroll and the
 * row template. No chat line is made here: the scrolled content starts with just the spacer, and
 * its layout group fits it to its children. Ending an edit and tapping the send button both lead
 * to Chat::OnChatSubmit, through a Ref that is tested on each call, so an event after the Chat is
 * gone does nothing.
 */
#include "app/MAPage.h"
#include "link/Chat.h"
#include "link/ChatMessage.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"

namespace nolvi {

using namespace riding_scene;

namespace {

constexpr float kPageWidth = Engine::kCanvasWidth - 2 * theme::kMargin;
// Below the top bar and the page's title.
constexpr float kPageTop = 340;
// One chat row: the flag, the name and the time on the first line, two lines of text below.
constexpr float kRowHeight = 210;
constexpr float kFlagWidth = 72;
constexpr float kFlagHeight = 54;
constexpr float kTimeWidth = 130;
constexpr float kNameTop = 20;
constexpr float kNameHeight = 60;
// The name line ends at 20 + 60 = 80, so the text starts 4 below it.
constexpr float kMessageTop = 84;

// The row every shown line is copied from: inactive, under the page, never shown itself.
ChatMessage& BuildRowTemplate(Node& root) {
    NodePtr row = Place(root, "ChatMessageTemplate", {0, 0, kPageWidth, kRowHeight});
    auto& fill = row->AddComponent<Image>();
    fill.color = theme::kSurface;
    fill.cornerRadius = theme::kCardRadius;
    fill.raycastTarget = false;  // the list takes the drag
    auto& message = row->AddComponent<ChatMessage>();
    const float inner = kPageWidth - 2 * theme::kPadding;

    // Centred on the name line: 20 + (60 - 54) / 2 = 23, which leaves 3 above the flag and 3
    // below.
    NodePtr flag = Place(
        *row, "Flag",
        {theme::kPadding, kNameTop + (kNameHeight - kFlagHeight) / 2, kFlagWidth, kFlagHeight});
    auto& flagImage = flag->AddComponent<Image>();
    flagImage.preserveAspect = true;
    flagImage.raycastTarget = false;
    message.flagImage = &flagImage;

    const float nameLeft = theme::kPadding + kFlagWidth + theme::kGap;
    // The name takes the width that the flag and the time leave. nameLeft counts from the row's
    // edge but inner from the padding, so the padding comes off nameLeft first; the name then ends
    // exactly where the time begins.
    Text& name =
        TextAt(*row, "Name",
               {nameLeft, kNameTop, inner - (nameLeft - theme::kPadding) - kTimeWidth, kNameHeight},
               "", theme::kBodyText);
    name.bold = true;
    name.wrap = false;  // a long name is cut on its line
    message.nameLabel = &name;
    Text& time =
        TextAt(*row, "Time",
               {kPageWidth - theme::kPadding - kTimeWidth, kNameTop, kTimeWidth, kNameHeight}, "",
               theme::kSecondaryText, TextAlign::Right);
    time.wrap = false;
    message.timeLabel = &time;
    Text& text =
        TextAt(*row, "Message",
               {theme::kPadding, kMessageTop, inner, kRowHeight - kMessageTop - theme::kGap}, "",
               theme::kBodyText);
    message.msgLabel = &text;
    row->SetActive(false);
    // The reference stays valid after the local NodePtr goes, because root keeps the row as its
    // child.
    return message;
}

}  // namespace

// Page 10-4: the ride chat's rows, the spacer that lifts them over the on-screen keyboard, and
// the input with its send button.
void BuildChatPage(MAPage& page, CatXRiding& riding, Chat& chat) {
    Node& root = page.GetNode();
    constexpr float kInputTop = Engine::kCanvasHeight - theme::kMargin - theme::kTouchMin;
    constexpr float kSendWidth = theme::kTouchMin + 40;
    NodePtr list =
        Place(root, "ChatList",
              {theme::kMargin, kPageTop, kPageWidth, kInputTop - theme::kGap - kPageTop});
    NodePtr content = Place(*list, "Content", {0, 0, kPageWidth, 0});
    NodePtr spacer = content->AddChild("KeyboardSpacer");
    spacer->sizeDelta = {kPageWidth, 0};
    auto& column = content->AddComponent<VerticalLayoutGroup>();
    column.spacing = theme::kGap;
    column.fitToChildren = true;
    list->AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes the drag, draws nothing
    // Cuts the rows scrolled past the list's ends, which would otherwise draw over the page's
    // title and the input.
    list->AddComponent<RectMask>();
    auto& scroll = list->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    scroll.content = content->Weak();
    riding.chatScroll = &scroll;
    riding.keyboardSpacer = spacer->Weak();

    const float inputWidth = kPageWidth - kSendWidth - theme::kGap;
    // The position is the centre of the input, not its corner, hence the added halves; the same
    // holds for the send button. The input's right edge falls one gap short of the button's left
    // edge.
    InputField& input =
        ui::MakeInput(root, "ChatInput", {0, 0},
                      {theme::kMargin + inputWidth / 2, kInputTop + theme::kTouchMin / 2},
                      {inputWidth, theme::kTouchMin});
    input.characterLimit = 200;
    // An input without a placeholder, or with one that has no Text, keeps what it has.
    if (Node* hint = input.placeholder.lock().get())
        if (Text* t = hint->GetComponent<Text>()) t->text = "Say something to the riders";
    input.GetNode().AddComponent<CanvasGroup>();
    riding.chatInput = input.GetNode().Weak();
    NodePtr send = ui::MakeIconButton(
        root, "SendButton", {0, 0},
        {Engine::kCanvasWidth - theme::kMargin - kSendWidth / 2, kInputTop + theme::kTouchMin / 2},
        {kSendWidth, theme::kTouchMin}, "send", theme::kPrimaryButton);

    chat.chatInput = &input;
    chat.scrollView = &scroll;
    chat.chatMessageItemPrefab = &BuildRowTemplate(root);
    Ref<Chat> self(&chat);
    // The event's text is dropped so that one handler serves both ways of sending: the button has
    // no text to pass, and the chat can reach the input through chatInput.
    input.onEndEdit.Add([self](const std::string&) {
        if (Chat* c = self.Get()) c->OnChatSubmit();
    });
    send->GetComponent<Button>()->onClick.Add([self] {
        if (Chat* c = self.Get()) c->OnChatSubmit();
    });
}

}  // namespace nolvi
