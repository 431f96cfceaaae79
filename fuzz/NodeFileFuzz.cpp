// Node files come from the web API: whatever the bytes, the reader gives a list or none, and a
// list has one node per row with every index taken from a number in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backend/WebNodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    const auto nodes =
        nolvi::ParseNodeFile(std::string(reinterpret_cast<const char*>(data), size), &why);
    if (!nodes && why.empty()) std::abort();
    // A row is at least 28 numbers of one character and a comma each.
    if (nodes && nodes->size() * 56 > size + 56) std::abort();
    return 0;
}
