#include "support/TempDataFolder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace nolvi::testing {

TempDataFolder::TempDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nolvi-test-XXXXXX").string();
    // mkdtemp picks a name no other test (or process) has, and creates it owner-only.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("TempDataFolder: mkdtemp failed");
    root_ = pattern;
}

TempDataFolder::~TempDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

}  // namespace nolvi::testing
