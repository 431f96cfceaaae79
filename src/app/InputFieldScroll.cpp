/*
 * Switches an input field on for editing and off afterwards, and shortens numbers that are too
 * large. Onclick makes the field interactable before activating it, and OnEndEdit switches it off
 * through SetInactive.
 */
#include "app/InputFieldScroll.h"

#include <charconv>
#include <string>

#include "platform/Node.h"

namespace nolvi {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The whole number the text reads as, surrounding blanks allowed; 0 for anything else.
long long WholeNumberOr0(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    // std::from_chars accepts a minus sign but no plus sign, so a plus is skipped here.
    if (b < e && text[b] == '+') ++b;
    long long value = 0;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    auto [end, ec] = std::from_chars(first, last, value);
    // The end check rejects trailing text such as "12a"; a number too large for long long fails
    // through ec.
    if (first == last || ec != std::errc() || end != last) return 0;
    return value;
}

}  // namespace

void InputFieldScroll::Awake() {
    if (!inputField) inputField = GetNode().GetComponent<InputField>();
}

void InputFieldScroll::Onclick() {
    InputField* field = inputField.Get();
    if (!field) return;
    field->interactable = true;
    field->ActivateInputField();
}

void InputFieldScroll::OnEndEdit() {
    SetInactive();
}

void InputFieldScroll::SetInactive() {
    if (InputField* field = inputField.Get()) field->interactable = false;
}

void InputFieldScroll::EditCheck() {
    InputField* field = inputField.Get();
    // SetText below raises the change event again, and checking_ makes that nested call return
    // here.
    if (!field || checking_) return;
    std::string text = field->GetText();
    bool blank = true;
    for (char c : text) blank = blank && IsBlank(c);
    if (blank || WholeNumberOr0(text) <= 500) return;
    // "650" becomes "60". A value above 500 has at least three characters, so index 1 exists.
    text.erase(1, 1);
    checking_ = true;
    field->SetText(text);
    checking_ = false;
}

}  // namespace nolvi
