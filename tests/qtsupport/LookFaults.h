#pragma once

#include <string>
#include <vector>

#include "platform/Node.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "qtsupport/TextFit.h"

namespace nolvi::testing {

// Which shown texts LookFaultsUnder measures: all, or only those that wrap (the renderer cuts a
// one-line text with an ellipsis, so such texts are checked on their own).
enum class MeasuredTexts { All, Wrapping };

// Shown texts under root that do not fit their boxes, and shown controls below a touch.
inline std::vector<std::string> LookFaultsUnder(Node& root,
                                                MeasuredTexts measured = MeasuredTexts::All) {
    std::vector<std::string> out;
    for (const Text* text : root.GetComponentsInChildren<Text>()) {
        if (text->text.empty() || !text->GetNode().ActiveInHierarchy()) continue;
        if (measured == MeasuredTexts::Wrapping && !text->wrap) continue;
        if (auto misfit = TextMisfit(*text)) out.push_back(*misfit);
    }
    for (const Selectable* control : root.GetComponentsInChildren<Selectable>())
        if (control->GetNode().ActiveInHierarchy() &&
            control->GetNode().WorldRect().h < theme::kTouchMin - 0.5f)
            out.push_back(control->GetNode().Path() + " is below a touch");
    return out;
}

}  // namespace nolvi::testing
