/*
 * Drives a real QtAppWindow with simulated mouse and key events and checks what reaches the engine
 * and what is painted. Input is queued by the window and handled in Engine::Tick, while
 * QtAppWindow::Frame brings the native text field and the screen up to date. The order of these
 * two calls is therefore what the tests turn on: tick to see the effect of input, then call Frame
 * to see it in the window.
 */
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "QtTestApp.h"
#include "platform/Engine.h"
#include "platform/qt/QtAppWindow.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtWallClock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace nolvi::qttest {
namespace {

// A minimal receiver that records what the input system hands over, without the editing rules of
// InputField.
class TextBox : public Component, public TextReceiver {
public:
    // Replaces the text, since each call brings the whole content of the field and not just the
    // new letters.
    void ReceiveText(const std::string& t) override { text = t; }
    void Submit() override { ++submits; }
    std::string text;
    int submits = 0;
};

class QtWindowTest : public ::testing::Test {
protected:
    static Platform ClockOnly() {
        Platform p;
        p.wallClock = std::make_shared<QtWallClock>();
        return p;
    }
    void SetUp() override {
        // Half the canvas in both directions: one window pixel is two canvas units.
        window_.resize(540, 960);
        window_.show();
        PumpFor(20);
    }
    // The rectangle is in canvas units, measured from the top left corner.
    Node& Box(float x, float y, float w, float h) {
        auto n = engine_.CreateNode("box");
        n->SetTopLeftRect({x, y, w, h});
        return *n;
    }

    // The order matters: the renderer and the window refer to the engine, so it is built first and
    // destroyed last.
    Engine engine_{ClockOnly()};
    QtRenderer renderer_{engine_};
    QtAppWindow window_{engine_, renderer_};
};

TEST_F(QtWindowTest, ClicksAreMappedToTheCanvasAndHandledAtTheNextFrame) {
    Node& node = Box(400, 800, 280, 320);
    node.AddComponent<Image>();
    int clicks = 0;
    node.AddComponent<Button>().onClick.Add([&] { ++clicks; });
    // Twice the window position, and the centre of the box, which spans 400 to 680 across and 800
    // to 1120 down.
    ASSERT_EQ(window_.ToCanvas(QPointF(270, 480)), QPointF(540, 960));

    QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(270, 480));
    QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(100, 100));  // outside the button
    // Both clicks are still waiting here; the tick handles them, and only the first one counts.
    EXPECT_EQ(clicks, 0);
    engine_.Tick(0.008);
    EXPECT_EQ(clicks, 1);
}

TEST_F(QtWindowTest, FocusedInputGetsARealTextField) {
    Node& node = Box(100, 200, 880, 120);
    auto& box = node.AddComponent<TextBox>();
    window_.Frame();
    EXPECT_FALSE(window_.TextField().isVisible());

    engine_.GetInput().Focus(&box);
    window_.Frame();
    ASSERT_TRUE(window_.TextField().isVisible());
    // The box at 100, 200 with size 880 by 120 is halved to window pixels.
    EXPECT_EQ(window_.TextField().geometry(), QRect(50, 100, 440, 60));

    QTest::keyClicks(&window_.TextField(), "r@x.io");
    QTest::keyClick(&window_.TextField(), Qt::Key_Backspace);
    engine_.Tick(0.008);
    EXPECT_EQ(box.text, "r@x.i");
    QTest::keyClick(&window_.TextField(), Qt::Key_Return);
    engine_.Tick(0.008);
    EXPECT_EQ(box.submits, 1);
    // Return also ends the focus, and the next Frame hides the field because nothing is focused.
    EXPECT_EQ(engine_.GetInput().Focused(), nullptr);
    window_.Frame();
    EXPECT_FALSE(window_.TextField().isVisible());
}

TEST_F(QtWindowTest, InputFieldStartsFromItsTextHidesPasswordsAndShowsWhatItKept) {
    Node& node = Box(100, 200, 880, 120);
    node.AddComponent<Image>();
    auto& field = node.AddComponent<InputField>();
    field.contentType = InputField::ContentType::Password;
    field.characterLimit = 4;
    field.SetText("ab");
    field.ActivateInputField();
    window_.Frame();
    ASSERT_TRUE(window_.TextField().isVisible());
    EXPECT_EQ(window_.TextField().text(), "ab");
    EXPECT_EQ(window_.TextField().echoMode(), QLineEdit::Password);

    // The field now holds "abcdef", and the limit of 4 cuts it to "abcd" when the tick passes the
    // text on. The field itself is corrected only by the next Frame.
    QTest::keyClicks(&window_.TextField(), "cdef");
    engine_.Tick(0.008);
    EXPECT_EQ(field.GetText(), "abcd");
    window_.Frame();
    EXPECT_EQ(window_.TextField().text(), "abcd") << "the field shows what the input kept";
}

TEST_F(QtWindowTest, AnUnchangedScreenIsNotRepaintedAndAChangeShowsAtTheNextFrame) {
    Node& node = Box(100, 200, 880, 120);
    node.AddComponent<Image>().color = Color::Rgb(0, 0, 255);
    Text& value = node.AddComponent<Text>("250");
    Node& popup = Box(0, 1000, 1080, 600);
    popup.AddComponent<Image>();
    popup.SetActive(false);
    // One frame of the app as the program runs it: tick, then the window.
    auto frame = [&] {
        // Paint events are delivered by the event loop, so without the short pump at the end
        // Paints would not yet count this frame.
        engine_.Tick(0.008);
        window_.Frame();
        PumpFor(5);
    };
    frame();
    // Taken after the first frame, which may paint the new nodes.
    const auto painted = window_.Paints();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(window_.Paints(), painted) << "ten frames of an unchanged screen";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The order matters: the second change makes the popup visible, so the tween of the third
    // moves something that can be seen.
    const Change changes[] = {
        {"a text", [&] { value.text = "251"; }},
        {"a popup", [&] { popup.SetActive(true); }},
        {"a tween",
         [&] {
             engine_.GetTweens().AnchorPos(popup, {0, 300}, 1.0);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const auto before = window_.Paints();
        c.apply();
        frame();
        EXPECT_EQ(window_.Paints(), before + 1) << "on the next frame";
    }
    // The tween lasts 1 second and a tick is 0.008, so it is still moving in this second frame.
    const auto tweening = window_.Paints();
    frame();
    EXPECT_EQ(window_.Paints(), tweening + 1) << "every frame while the tween moves";

    window_.repaintEveryFrame = true;
    // Ends the tween, so that the three paints counted next come from the flag alone.
    engine_.GetTweens().KillAll(popup);
    const auto reference = window_.Paints();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(window_.Paints(), reference + 3) << "the reference mode paints every frame";
}

}  // namespace
}  // namespace nolvi::qttest
