#pragma once

#include <string>

#include "platform/Component.h"

namespace nolvi {

class Image;
class Text;

// One shown line of the ride chat: who wrote it, when it was shown, the line and the writer's
// flag. Names and lines are shown as written: the labels draw plain text.
class ChatMessage : public Cloneable<ChatMessage> {
public:
    Ref<Text> nameLabel;
    Ref<Text> timeLabel;
    Ref<Text> msgLabel;
    Ref<Image> flagImage;

    // The time is the device's local time now, in short form; a code with no flag of its own
    // hides the flag rather than show an empty box.
    void SetMessage(const std::string& name, const std::string& countryCode,
                    const std::string& msg);

    void RemapReferences(const CloneMap& map) override;
};

}  // namespace nolvi
