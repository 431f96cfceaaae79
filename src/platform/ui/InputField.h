#pragma once

#include <string>
#include <string_view>

#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/ui/Selectable.h"

namespace nolvi {

// A one-line text entry. A tap focuses it; the platform's keyboard then hands it the whole text
// on every change (ReceiveText) and ends the edit with Submit. Losing the focus otherwise also
// ends the edit. Lengths count code points, so a limit never cuts a character in two.
class InputField : public Selectable, public TextReceiver {
public:
    enum class ContentType {
        Standard,
        Password,       // shown as one asterisk per character
        IntegerNumber,  // digits, with a minus sign only in front
        DecimalNumber,  // digits and one decimal point, with a minus sign only in front
    };

    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0: no limit
    bool multiLine = false;  // single-line fields drop line breaks and tabs
    char asteriskChar = '*';
    NodeRef textComponent;  // node whose Text shows DisplayText()
    NodeRef placeholder;    // node shown while the text is empty
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& GetText() const { return text_; }
    // Applies the content type and the limit; onValueChanged runs when the text changed.
    void SetText(std::string_view text) { Set(text, true); }
    void SetTextWithoutNotify(std::string_view text) { Set(text, false); }
    std::string DisplayText() const;

    bool IsFocused() const;
    // Takes the keyboard focus, as a tap does.
    void ActivateInputField();
    // Gives the focus up and ends the edit.
    void DeactivateInputField();
    // Shows the text and the placeholder (runs on every change).
    void UpdateLabel() const;

    // Code points in a UTF-8 text (a malformed byte counts as one).
    static std::size_t CodePointCount(std::string_view text);

    bool TakesClicks() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;
    void ReceiveText(const std::string& text) override;
    void Submit() override;

    std::shared_ptr<Component> Clone() const override;  // listeners are not copied
    void RemapReferences(const CloneMap& map) override;

    InputField() { wantsUpdate_ = true; }

protected:
    void Start() override { UpdateLabel(); }
    void OnEnable() override { UpdateLabel(); }
    void OnDisable() override;
    void Update() override;

private:
    void Set(std::string_view text, bool notify);
    std::string Sanitize(std::string_view text) const;
    void EndEdit();

    std::string text_;
    bool editing_ = false;  // took the focus and has not ended the edit yet
};

}  // namespace nolvi
