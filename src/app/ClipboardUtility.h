#pragma once

#include "platform/Component.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace nolvi {

// A paste button: puts the system clipboard's text into a text, or into the input field that
// shows that text.
class ClipboardUtility : public Component {
public:
    Ref<nolvi::Text> Text;
    Ref<InputField> _inputField;  // on the parent of Text, if any

    void PasteFromClipboard();

protected:
    // Text is set after the component is added, so the field is looked up at Start.
    void Start() override;
};

}  // namespace nolvi
