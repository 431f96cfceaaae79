#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/SecureStore.h"

namespace nolvi {

// Secrets in the system keyring through QtKeychain. Where no keyring service answers (no D-Bus
// session, no backend), they go to a file in the data folder that only the user can read
// (0600), and the log says so once. Calls are synchronous for the app: a keyring job is waited
// for in a local event loop with a short time-out. Use on the main thread.
class QtSecureStore : public SecureStore {
public:
    struct Options {
        std::filesystem::path fallbackFile;  // the owner-only file
        std::string service = "Nolvi";       // the keyring's service name
        bool useKeyring = true;              // false: the file only
        int keyringTimeoutMs = 5000;
    };
    explicit QtSecureStore(Options options);

    std::optional<std::string> Get(const std::string& key) const override;
    void Set(const std::string& key, const std::string& value) override;
    void Remove(const std::string& key) override;

    // True once secrets go to the owner-only file.
    bool UsingFallback() const { return fallback_; }

private:
    enum class Outcome { Done, NotFound, Unavailable, Failed };
    Outcome KeyringRead(const std::string& key, std::string& value) const;
    Outcome KeyringWrite(const std::string& key, const std::string& value) const;
    Outcome KeyringDelete(const std::string& key) const;
    void FallBack(const std::string& reason) const;
    // Removes the temporary copies that a write cut off by a crash or kill leaves beside the
    // file (each holds every secret of its moment).
    void RemoveOrphanCopies() const;
    void LoadFile() const;
    bool SaveFile() const;

    Options options_;
    mutable bool fallback_ = false;
    mutable bool loaded_ = false;
    mutable std::map<std::string, std::string> file_;
};

}  // namespace nolvi
