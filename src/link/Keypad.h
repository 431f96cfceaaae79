#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"

namespace nolvi {

class Cat1Screen;
class Text;

// The PIN keypad of the Screen App page: the digits typed so far, one label per digit and an
// error line. A full PIN goes to the page; presses after that are ignored until it is cleared.
class Keypad : public Component {
public:
    static constexpr int nDigit = 4;
    static constexpr const char* kEmptyDigit = "-";

    std::string currentInput;
    std::vector<Ref<Text>> pinsLabels;  // one per digit, in order
    Ref<Text> pinErrorMsg;
    Ref<Cat1Screen> cat1Screen;

    // A digit key (0 to 9).
    void OnKeyPress(int digit);
    // Every label back to "-", nothing typed.
    void Clear();
    // Clears the keypad and shows the text on the error line.
    void SetPinError(const std::string& text);
    bool ErrorShown() const;

protected:
    void Start() override;
};

}  // namespace nolvi
