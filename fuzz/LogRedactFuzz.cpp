// Lines entering the in-app log: redaction and the character-safe cuts never break UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/AppLog.h"
#include "platform/Redact.h"

using namespace nolvi;

namespace {
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        if (c < 0x80)
            n = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 4;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
// True when a cut left no partial UTF-8 sequence at the end of `cut` that `whole` did not have.
bool CutOnBoundary(const std::string& whole, const std::string& cut) {
    if (cut.size() >= whole.size()) return true;
    return (static_cast<unsigned char>(whole[cut.size()]) & 0xC0) != 0x80;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::string redacted = RedactSecrets(line);
    // Redaction replaces values; it never turns valid text into broken text.
    if (ValidUtf8(line) && !ValidUtf8(redacted)) std::abort();
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{100}}) {
        const std::string cut = AppLog::FirstChars(redacted, n);
        if (cut.size() > redacted.size() || redacted.compare(0, cut.size(), cut) != 0) std::abort();
        if (ValidUtf8(redacted) && !CutOnBoundary(redacted, cut)) std::abort();
    }
    return 0;
}
