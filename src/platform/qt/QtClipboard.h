#pragma once

#include <string>

#include "platform/Clipboard.h"

namespace nolvi {

// The system clipboard of the GUI application; a private one where no GUI application runs.
class QtClipboard : public Clipboard {
public:
    std::string Text() const override;
    void SetText(const std::string& text) override;

private:
    std::string local_;
};

}  // namespace nolvi
