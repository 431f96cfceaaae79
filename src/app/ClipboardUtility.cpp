/*
 * Copies the clipboard's text into a UI text. Start looks for an input field on the text's parent,
 * and PasteFromClipboard writes through that field if there is one.
 */
#include "app/ClipboardUtility.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"

namespace nolvi {

void ClipboardUtility::Start() {
    if (_inputField) return;
    // The member Text hides the type of the same name here, hence the qualified nolvi::Text.
    if (nolvi::Text* text = Text.Get())
        if (Node* parent = text->GetNode().Parent())
            _inputField = parent->GetComponent<InputField>();
}

void ClipboardUtility::PasteFromClipboard() {
    nolvi::Text* text = Text.Get();
    if (!text) {
        Log::Error("The text field is null");
        return;
    }
    const auto& clipboard = GetEngine().GetPlatform().clipboard;
    if (!clipboard) {
        Log::Error("No clipboard on this platform");
        return;
    }
    const std::string pasted = clipboard->Text();
    if (InputField* field = _inputField.Get())
        field->SetText(pasted);
    else
        text->text = pasted;
}

}  // namespace nolvi
