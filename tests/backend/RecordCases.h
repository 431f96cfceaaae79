#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Record.h"

namespace nolvi::testing {

// A record read from JSON text; nullptr when it does not fit (why says where).
template <class T>
std::shared_ptr<T> Read(const char* json, std::string* why = nullptr) {
    std::shared_ptr<T> out;
    if (!TryParseRecord(json, out, why)) return nullptr;
    return out;
}

// The keys of a written record, in order.
inline std::vector<std::string> KeysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    return keys;
}

// One named case of a table of reads.
struct ReadCase {
    const char* name;
    std::function<void()> check;
};

}  // namespace nolvi::testing
