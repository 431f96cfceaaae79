#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"

namespace nolvi {

// Rewrites the text on its node each time it is enabled, when the page's condition holds.
class WordReplacer : public Component {
public:
    using Condition = std::function<bool()>;

    Condition _replaceWords;
    std::string _stringToReplace;
    std::string _stringToReplaceWith;

protected:
    void OnEnable() override;
};

}  // namespace nolvi
