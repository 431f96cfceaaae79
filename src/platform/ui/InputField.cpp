/*
 * Holds the text of an input field and keeps it within the field's content type and length limit.
 * Every new text passes through Set, which filters it, stores it, refreshes the label and
 * placeholder, and then notifies if asked. The focus itself lives in the engine's Input, while
 * editing_ remembers that an edit is open. Comparing the two in Update shows when another control
 * has taken the focus, so that onEndEdit still runs.
 */
#include "platform/ui/InputField.h"

#include "platform/Engine.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

namespace {
// End of the code point that starts at i; a malformed or cut sequence is taken byte by byte.
std::size_t NextCodePoint(std::string_view s, std::size_t i) {
    // The lead byte's high bits give the length: 0xE2 masked with 0xF0 is 0xE0, so three bytes.
    // The result is past i in each case, which keeps the callers' loops moving.
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    if ((c & 0xE0) == 0xC0)
        len = 2;
    else if ((c & 0xF0) == 0xE0)
        len = 3;
    else if ((c & 0xF8) == 0xF0)
        len = 4;
    if (i + len > s.size()) return i + 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i + 1;
    return i + len;
}
}  // namespace

std::size_t InputField::CodePointCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i = NextCodePoint(text, i)) ++n;
    return n;
}

std::string InputField::Sanitize(std::string_view in) const {
    std::string out;
    out.reserve(in.size());
    std::size_t count = 0;
    bool hasPoint = false;
    for (std::size_t i = 0; i < in.size();) {
        const std::size_t end = NextCodePoint(in, i);
        const std::string_view cp = in.substr(i, end - i);
        i = end;
        // Longer sequences become '\0', which matches no digit, sign or point, so number fields
        // drop them.
        const char c = cp.size() == 1 ? cp[0] : '\0';
        if (!multiLine && (c == '\n' || c == '\r' || c == '\t')) continue;
        if (contentType == ContentType::IntegerNumber ||
            contentType == ContentType::DecimalNumber) {
            // In a decimal field "1-2.3.4" becomes "12.34": the minus is no longer in front and
            // the second point is refused.
            const bool digit = c >= '0' && c <= '9';
            const bool sign = c == '-' && out.empty();
            const bool point = contentType == ContentType::DecimalNumber && c == '.' && !hasPoint;
            if (!digit && !sign && !point) continue;
            hasPoint = hasPoint || point;
        }
        // Checked after the filters, so dropped characters do not use up the limit.
        if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
        out.append(cp);
        ++count;
    }
    return out;
}

void InputField::Set(std::string_view text, bool notify) {
    std::string clean = Sanitize(text);
    // Compares the filtered text: an integer field holding "12" that receives "12a" sees no change
    // and notifies nobody.
    if (clean == text_) return;
    text_ = std::move(clean);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password) return text_;
    return std::string(CodePointCount(text_), asteriskChar);
}

void InputField::UpdateLabel() const {
    if (auto n = textComponent.lock())
        if (auto* t = n->GetComponent<Text>()) t->text = DisplayText();
    if (auto p = placeholder.lock()) p->SetActive(text_.empty());
}

bool InputField::IsFocused() const {
    return NodePtrOrNull() && GetEngine().GetInput().Focused() == this;
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    GetEngine().GetInput().Focus(this);
    editing_ = true;
}

void InputField::DeactivateInputField() {
    // The focus goes first, so onEndEdit listeners already find the field unfocused. A field with
    // no open edit does not fire the event.
    if (IsFocused()) GetEngine().GetInput().Focus(nullptr);
    if (editing_) EndEdit();
}

void InputField::EndEdit() {
    editing_ = false;  // first: a listener may deactivate or disable the field
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(const PointerEvent&) {
    ActivateInputField();
}

void InputField::ReceiveText(const std::string& text) {
    if (IsInteractable()) SetText(text);
}

void InputField::Submit() {
    // Input::Submit clears the focus after this returns. EndEdit has reset editing_ by then, so
    // the next Update does not end the edit twice.
    EndEdit();
}

void InputField::Update() {
    // Another control took the focus: the edit ends as if submitted.
    if (editing_ && !IsFocused()) EndEdit();
}

void InputField::OnDisable() {
    DeactivateInputField();
}

std::shared_ptr<Component> InputField::Clone() const {
    auto f = std::make_shared<InputField>(*this);
    f->onValueChanged.RemoveAll();
    f->onEndEdit.RemoveAll();
    // The focus stays with the original; a copied true would make the clone's first Update fire
    // onEndEdit for an edit it never had.
    f->editing_ = false;
    return f;
}

void InputField::RemapReferences(const CloneMap& map) {
    RemapNode(textComponent, map);
    RemapNode(placeholder, map);
}

}  // namespace nolvi
