/*
 * Tests event codes by plain character ranges, so the result ignores the locale and bytes above
 * 127 always fail.
 */
#include "roads_events/Cat6Manager.h"

#include "platform/Log.h"

namespace nolvi {

bool Cat6Manager::IsEventCode(std::string_view code) {
    if (code.size() != 10) return false;
    for (char c : code) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) return false;
    }
    return true;
}

}  // namespace nolvi
