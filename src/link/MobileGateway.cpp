#include "link/MobileGateway.h"

namespace nolvi {

MobileGateway* MobileGateway::instance = nullptr;

void MobileGateway::Awake() {
    if (!instance) instance = this;
}

void MobileGateway::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MobileGateway::SendNav(const std::string&, const std::string&) {
    // Navigation frames go to the connected Screen App only; Screen Apps become connected
    // through the gateway registry, and until one is, there is nobody to tell.
}

}  // namespace nolvi
