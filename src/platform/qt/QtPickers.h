#pragma once

#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Pickers of the desktop: answered on the next frame as if the user confirmed the initial value
// (the first entry of a list; a list without entries is cancelled).
class QtPickers : public Pickers, public NeedsDispatcher {
public:
    void PickDate(Date initial, std::function<void(bool ok, Date picked)> done) override;
    void PickTime(Time initial, std::function<void(bool ok, Time picked)> done) override;
    void PickFromList(const std::string& title, const std::vector<std::string>& options,
                      int preselected, std::function<void(bool ok, int index)> done) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

private:
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
