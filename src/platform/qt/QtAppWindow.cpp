/*
 * Connects a Qt widget to the engine in both directions. Mouse and typing events are posted to the
 * engine as closures, and Frame, run after each engine frame, brings the result back: it matches
 * the text field to the focused input and asks for a paint if the renderer's digest differs from
 * the one last painted. The input's own text is authoritative, and the Qt field is corrected to
 * it.
 */
#include "platform/qt/QtAppWindow.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"

namespace nolvi {

QtAppWindow::QtAppWindow(Engine& engine, QtRenderer& renderer)
    : engine_(engine), renderer_(renderer), field_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Nolvi"));
    resize(450, 800);
    setMinimumSize(180, 320);
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted each time
    field_->hide();
    field_->setFrame(false);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: black; padding: 0 4px; }"));
    Engine* e = &engine_;
    // textEdited fires for the user's edits but not for setText, so the corrections SyncTextField
    // makes do not come back as typing.
    QObject::connect(field_, &QLineEdit::textEdited, field_, [e](const QString& text) {
        e->Post([e, t = text.toStdString()] { e->GetInput().TypeText(t); });
    });
    QObject::connect(field_, &QLineEdit::returnPressed, field_, [this, e] {
        e->Post([e] { e->GetInput().Submit(); });
        // The field closes at once while Submit still waits in the queue. If the input keeps the
        // focus, the next Frame opens the field again.
        StopEditing();
    });
}

QtAppWindow::~QtAppWindow() = default;

void QtAppWindow::Frame() {
    SyncTextField();
    // A digest walk costs a small part of a paint, and most frames of a page change nothing.
    if (repaintEveryFrame || paintedDigest_ != renderer_.Digest()) update();
}

bool QtAppWindow::Editing() const {
    return !editing_.expired() && field_->isVisible();
}

QPointF QtAppWindow::ToCanvas(QPointF windowPoint) const {
    return QtRenderer::ToCanvas(windowPoint, size());
}

void QtAppWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintedDigest_ = renderer_.Digest();
    renderer_.Paint(p, size());
    ++paints_;
}

void QtAppWindow::PostPointer(Pointer kind, QPointF windowPoint) {
    // Converted now, with the size the window had at the event; a resize could come before the
    // closure runs.
    const QPointF c = ToCanvas(windowPoint);
    const Vec2 at{float(c.x()), float(c.y())};
    Engine* e = &engine_;
    engine_.Post([e, kind, at] {
        Input& input = e->GetInput();
        switch (kind) {
            case Pointer::Down:
                input.PointerDown(at);
                break;
            case Pointer::Move:
                input.PointerMove(at);
                break;
            case Pointer::Up:
                input.PointerUp(at);
                break;
        }
    });
}

void QtAppWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) PostPointer(Pointer::Down, event->position());
}

void QtAppWindow::mouseMoveEvent(QMouseEvent* event) {
    // Moves carry no button of their own, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) PostPointer(Pointer::Move, event->position());
}

void QtAppWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) PostPointer(Pointer::Up, event->position());
}

void QtAppWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SyncTextField();
}

void QtAppWindow::StopEditing() {
    editing_.reset();
    field_->hide();
    setFocus();
}

void QtAppWindow::SyncTextField() {
    Component* focused = engine_.GetInput().Focused();
    auto* receiver = dynamic_cast<TextReceiver*>(focused);
    // The cast of a null pointer gives null, so having no focused component also ends here, before
    // focused is dereferenced.
    if (!receiver || !focused->IsActiveAndEnabled()) {
        if (field_->isVisible()) StopEditing();
        editing_.reset();
        return;
    }
    auto* inputField = dynamic_cast<InputField*>(focused);
    // Compared through the weak pointer: a destroyed input gives null, so a new one at the same
    // address still counts as new.
    if (editing_.lock().get() != focused) {
        // A newly focused input: the field starts from its text and hides a password.
        editing_ = focused->weak_from_this();
        const bool password =
            inputField && inputField->contentType == InputField::ContentType::Password;
        field_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        field_->setText(inputField ? QString::fromStdString(inputField->GetText()) : QString());
    } else if (inputField) {
        // The input may have cut or cleaned what was typed (limits, number fields).
        const QString shown = QString::fromStdString(inputField->GetText());
        // Written only on a difference, since setText moves the cursor to the end.
        if (field_->text() != shown) field_->setText(shown);
    }
    const QRectF r = QtRenderer::ToOutput(focused->GetNode().WorldRect(), size());
    field_->setGeometry(r.toAlignedRect());
    QFont f = field_->font();
    // Half the field's height, but at least 8: a field 40 pixels high gets 20 pixel text.
    f.setPixelSize(std::max(8, int(r.height() * 0.5)));
    field_->setFont(f);
    if (!field_->isVisible()) {
        field_->show();
        field_->setFocus();
    }
}

}  // namespace nolvi
