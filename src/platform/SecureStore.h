#pragma once

#include <optional>
#include <string>

namespace nolvi {

// Secrets (tokens, rider id pairs): the system keyring where one runs, else a file that only
// the user can read. Never the plain settings store.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual std::optional<std::string> Get(const std::string& key) const = 0;
    virtual void Set(const std::string& key, const std::string& value) = 0;
    virtual void Remove(const std::string& key) = 0;
};

}  // namespace nolvi
