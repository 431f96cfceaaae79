#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "app/Wiring.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace nolvi {

class Button;
class Text;

// A title over a column of option buttons, made from its template each time it opens.
class VerticalOptionsPopup : public Cloneable<VerticalOptionsPopup>, public Wired {
public:
    Ref<Text> TitleText;
    // The option template; copies go into the same column.
    Ref<Button> OptionButton;
    std::string _closeButtonText = "Close";
    Color _optionButtonColor = Color::White();
    Color _closeButtonColor = Color::White();

    // Options need an action; one without is left out. closePopup, when given, adds a close
    // button below the options.
    void Initialize(const std::string& title,
                    const std::vector<PageManager::CustomPopupButton>& options,
                    std::function<void()> closePopup);
    // Hides the popup and destroys it at the end of the frame.
    void Close();

    void RemapReferences(const CloneMap& map) override;

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("TitleText", TitleText);
        check.Reference("OptionButton", OptionButton);
    }

private:
    Button* AddButton(const std::string& label, Color color);
};

}  // namespace nolvi
