/*
 * Collects four digits into a PIN, mirrors them on the labels and hands the full PIN to the screen
 * page. At four digits further keys are ignored until Clear or SetPinError empties the input.
 */
#include "link/Keypad.h"

#include "link/Cat1Screen.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace nolvi {

void Keypad::Start() {
    Clear();
    if (Text* error = pinErrorMsg.Get()) error->GetNode().SetActive(false);
}

void Keypad::OnKeyPress(int digit) {
    if (static_cast<int>(currentInput.size()) >= nDigit) return;  // submitted already
    if (digit < 0 || digit > 9) {
        Log::Warning("Keypad: a key that is no digit: " + std::to_string(digit));
        return;
    }
    if (Text* error = pinErrorMsg.Get()) error->GetNode().SetActive(false);
    const std::string text = std::to_string(digit);
    // Taken before the append: the second key writes label 1.
    const std::size_t position = currentInput.size();
    currentInput += text;
    if (position < pinsLabels.size())
        if (Text* label = pinsLabels[position].Get()) label->text = text;
    // Comes last, so a Clear or SetPinError made inside this call is not overwritten by the steps
    // above.
    if (static_cast<int>(currentInput.size()) == nDigit)
        if (Cat1Screen* screen = cat1Screen.Get()) screen->OnPinCodeEntered(currentInput);
}

void Keypad::Clear() {
    currentInput.clear();
    for (const Ref<Text>& ref : pinsLabels)
        if (Text* label = ref.Get()) label->text = kEmptyDigit;
}

void Keypad::SetPinError(const std::string& text) {
    // The input is emptied first, so the next digit starts a new PIN and hides this error.
    Clear();
    if (Text* error = pinErrorMsg.Get()) {
        error->text = text;
        error->GetNode().SetActive(true);
    }
}

bool Keypad::ErrorShown() const {
    const Text* error = pinErrorMsg.Get();
    return error && error->GetNode().ActiveSelf();
}

}  // namespace nolvi
