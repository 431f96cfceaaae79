/*
 * Chooses the clipboard afresh on each call: the system's under a GUI application, otherwise a
 * string kept in this object.
 */
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace nolvi {

namespace {
// Null also when no application object exists yet.
QClipboard* System() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}
}  // namespace

std::string QtClipboard::Text() const {
    if (auto* c = System()) return c->text().toStdString();
    return local_;
}

void QtClipboard::SetText(const std::string& text) {
    if (auto* c = System())
        c->setText(QString::fromStdString(text));
    else
        local_ = text;
}

}  // namespace nolvi
