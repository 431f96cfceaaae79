#include "app/Spinner.h"

#include "platform/Engine.h"

namespace nolvi {

void Spinner::Destroy() {
    GetEngine().Destroy(&GetNode());
}

}  // namespace nolvi
