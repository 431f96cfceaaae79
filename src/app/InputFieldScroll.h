#pragma once

#include "platform/Component.h"
#include "platform/ui/InputField.h"

namespace nolvi {

// Aids for an input field inside a scrolling list: it takes touches only while being edited
// (so a drag over it scrolls the list), and a number above 500 loses its second digit.
class InputFieldScroll : public Component {
public:
    Ref<InputField> inputField;  // the input field on the same node

    void Onclick();
    void OnEndEdit();
    void SetInactive();
    void EditCheck();

protected:
    void Awake() override;

private:
    bool checking_ = false;  // the edit below raises the field's change event again
};

}  // namespace nolvi
