#include "link/ChatMessage.h"

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

void ChatMessage::SetMessage(const std::string& name, const std::string& countryCode,
                             const std::string& msg) {
    if (Text* label = nameLabel.Get()) label->text = name;
    if (Text* label = msgLabel.Get()) {
        label->text = msg;
        // A long line makes its row taller: the row's other parts keep their room.
        Node& box = label->GetNode();
        const float fixed = GetNode().sizeDelta.y - box.sizeDelta.y;
        const float needed =
            ui::TextHeight(msg, {label->fontSize, label->color, label->bold}, box.sizeDelta.x);
        if (needed > box.sizeDelta.y) {
            box.sizeDelta.y = needed;
            GetNode().sizeDelta.y = fixed + needed;
        }
    }
    if (Text* label = timeLabel.Get())
        label->text = NolviUtils::GetHumanReadableTime(
            static_cast<double>(GetEngine().GetClock().UtcSeconds()));
    if (Image* flag = flagImage.Get()) {
        // The code comes from another rider: only a known country's letters name a sprite.
        const auto sprite = PageManager::GetFlagSprite(countryCode);
        flag->sprite = sprite.value_or("");
        flag->GetNode().SetActive(sprite.has_value());
    }
}

void ChatMessage::RemapReferences(const CloneMap& map) {
    RemapComponent(nameLabel, map);
    RemapComponent(timeLabel, map);
    RemapComponent(msgLabel, map);
    RemapComponent(flagImage, map);
}

}  // namespace nolvi
