#pragma once

#include <string>

#include "platform/Component.h"

namespace nolvi {

// The command channel to the Screen App through the cloud gateway; one for the app's lifetime.
class MobileGateway : public Component {
public:
    static MobileGateway* instance;

    // Tells the connected Screen App to navigate; nothing happens while none is connected.
    void SendNav(const std::string& command, const std::string& param);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace nolvi
