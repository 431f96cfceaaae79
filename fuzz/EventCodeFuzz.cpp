// What a rider types or pastes into the event search: the code taken out of it, if any, is
// always an event code found in the text, whatever the text and the web app's address.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "roads_events/Cat6Manager.h"

using namespace nolvi;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    // The first line is the web app's address, the rest the input; without a line break the
    // default address is used.
    const auto cut = all.find('\n');
    const std::string base =
        cut == std::string::npos ? "https://web.nolvi.test" : all.substr(0, cut);
    const std::string input = cut == std::string::npos ? all : all.substr(cut + 1);
    for (const std::string_view webApp : {std::string_view(base), std::string_view("not a url")}) {
        const auto code = Cat6Manager::EventCodeFromInput(input, webApp);
        if (Cat6Manager::IsEventCode(input)) Check(code && *code == input);
        if (!code) continue;
        Check(Cat6Manager::IsEventCode(*code));
        Check(input.find(*code) != std::string::npos);
    }
    return 0;
}
