#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <cmath>
#include <optional>
#include <string>

#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace nolvi::testing {

// A text that does not fit its box by the renderer's font metrics, as "path \"text\" needs WxH
// in WxH"; none when it fits.
inline std::optional<std::string> TextMisfit(const Text& text) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(text.bold);
    font.setPixelSize(int(std::lround(text.fontSize)));
    const QFontMetricsF metrics(font);
    const Rect box = text.GetNode().WorldRect();
    const QRectF need = metrics.boundingRect(QRectF(0, 0, box.w, 100000), Qt::TextWordWrap,
                                             QString::fromStdString(text.text));
    if (need.width() <= box.w + 0.5 && need.height() <= box.h + 0.5) return std::nullopt;
    return text.GetNode().Path() + " \"" + text.text + "\" needs " +
           std::to_string(int(need.width())) + "x" + std::to_string(int(need.height())) + " in " +
           std::to_string(int(box.w)) + "x" + std::to_string(int(box.h));
}

}  // namespace nolvi::testing
