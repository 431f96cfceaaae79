#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QLineEdit;

namespace nolvi {

class Component;
class Engine;
class QtRenderer;

// The app's resizable portrait window. It shows the renderer's picture of the scene, turns
// mouse presses, moves and releases into pointer input on the canvas, and lays a real text field
// over the focused input so that typing, editing keys and input methods work: its text goes to
// Input::TypeText, Return to Input::Submit. Input reaches the engine through Post, so it is
// handled at the start of the next frame like every platform event.
class QtAppWindow : public QWidget {
public:
    QtAppWindow(Engine& engine, QtRenderer& renderer);
    ~QtAppWindow() override;

    // Call after each frame: places the text field and schedules a repaint when the picture
    // changed since the window was last painted (resizes and exposes repaint on their own).
    void Frame();
    // Repaints at every frame, changed or not: the reference that measurements compare with.
    bool repaintEveryFrame = false;
    // Paints of the window so far.
    std::int64_t Paints() const { return paints_; }

    QLineEdit& TextField() const { return *field_; }
    // True while the text field edits the focused input.
    bool Editing() const;
    QPointF ToCanvas(QPointF windowPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Pointer { Down, Move, Up };
    void PostPointer(Pointer kind, QPointF windowPoint);
    void SyncTextField();
    void StopEditing();

    Engine& engine_;
    QtRenderer& renderer_;
    QLineEdit* field_;  // a child widget: deleted with the window
    std::weak_ptr<Component> editing_;
    std::optional<std::uint64_t> paintedDigest_;
    std::int64_t paints_ = 0;
};

}  // namespace nolvi
