/*
 * Checks how QtSecureStore keeps secrets in its fallback file when no keyring can be reached. Each
 * test first clears the session bus address or points it at a dead path, then builds a store on a
 * file in a fresh folder. The results are judged by the values read back, the state of the folder
 * and the log. Where it matters that a value reached the disk, a second store is opened on the
 * same file.
 */
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Log.h"
#include "platform/qt/QtSecureStore.h"

namespace nolvi::qttest {
namespace {

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    // The old value is copied before the change, because setenv and unsetenv may invalidate the
    // pointer getenv returned. A null value means the variable is to be absent, not empty.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // set to an empty text.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

QtSecureStore::Options FileOptions(const std::filesystem::path& file) {
    QtSecureStore::Options o;
    o.fallbackFile = file;
    o.service = "nolvi-qt-tests";
    return o;
}

TEST(QtSecureStoreTest, WithoutAKeyringSecretsLiveInAnOwnerOnlyFile) {
    // Declared first and so destroyed last: the variable comes back only after the store and the
    // folder are gone.
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    TempFolder dir;
    const auto file = dir.Path() / "secrets.json";
    // The explicit length is needed because the text starts with a zero byte: 3 raw bytes and 5
    // letters make 8.
    const std::string binary("\x00\xff\x80token", 8);
    {
        QtSecureStore store(FileOptions(file));
        EXPECT_TRUE(store.UsingFallback());
        EXPECT_FALSE(store.Get("token").has_value());
        store.Set("token", "tok-123");
        store.Set("uuid", "77");
        store.Set("pair", binary);
        store.Remove("uuid");
        EXPECT_EQ(store.Get("token"), "tok-123");
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto perms = std::filesystem::status(file).permissions();
    // Masking with all compares the whole mode, so a single extra read bit for the group would
    // fail the test.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The first store is gone by now, so these values, and the absence of the removed one, can
    // only come from the file.
    QtSecureStore again(FileOptions(file));
    EXPECT_EQ(again.Get("token"), "tok-123");
    EXPECT_EQ(again.Get("pair"), binary);
    EXPECT_FALSE(again.Get("uuid").has_value());
}

TEST(QtSecureStoreTest, AKeyringThatDoesNotAnswerFallsBackAtOnceAndSaysSoOnce) {
    // A session bus address that leads nowhere: the keyring job fails; the file takes over.
    ScopedEnv deadBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nolvi-test-bus");
    TempFolder dir;
    int notices = 0;
    // The sink counts into a local variable, so it has to be taken out again before the test
    // returns.
    Log::SetSink([&](LogKind, const std::string& m) {
        if (m.find("no keyring service answers") != std::string::npos) ++notices;
    });
    QtSecureStore store(FileOptions(dir.Path() / "secrets.json"));
    // Started after construction, so the limit covers the first Set alone, including the failed
    // try at the keyring.
    QElapsedTimer timer;
    timer.start();
    store.Set("token", "abc");
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(store.UsingFallback());
    EXPECT_EQ(store.Get("token"), "abc");
    store.Set("uuid", "1");
    Log::SetSink(nullptr);
    EXPECT_EQ(notices, 1);
}

TEST(QtSecureStoreTest, DamagedOrLooseFileIsHandled) {
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    TempFolder dir;
    const auto file = dir.Path() / "secrets.json";
    {
        std::ofstream out(file);
        out << "{not json";
    }
    // This replaces the mode, giving 0604: the owner reads and writes, and others can read.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
    QtSecureStore store(FileOptions(file));
    EXPECT_FALSE(store.Get("token").has_value());
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    store.Set("token", "fresh");
    // The first store is still open here, so the value must already be in the file when Set
    // returns.
    EXPECT_EQ(QtSecureStore(FileOptions(file)).Get("token"), "fresh");
}

TEST(QtSecureStoreTest, OrphanCopiesOfAnInterruptedWriteAreRemovedAtStartAndOnRemove) {
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    TempFolder dir;
    const auto file = dir.Path() / "secrets.json";
    // The stream is a temporary that closes at the end of its statement, so the content is on file
    // before the path is returned.
    auto plant = [&](const std::string& name) {
        std::ofstream(dir.Path() / name) << R"({"token":"dC0x"})";
        return dir.Path() / name;
    };
    // The temporary copies a cut-off write leaves, and files that only look alike.
    const auto first = plant("secrets.json.Ab12Cd");
    const auto second = plant("secrets.json.000000");
    // A leftover is the file's name, a dot and six letters or digits. These break that form in
    // turn: three characters, seven characters, another base name, no dot.
    const std::vector<std::filesystem::path> kept = {
        plant("secrets.json.bak"), plant("secrets.json.Ab12Cd7"), plant("other.json.Ab12Cd"),
        plant("secrets.jsonAb12Cd")};
    QtSecureStore store(FileOptions(file));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    store.Set("token", "t-1");

    // Logout deletes the secrets: a copy left since start-up goes with them.
    const auto late = plant("secrets.json.zZ9yY8");
    // Planted after the store was built, this copy was missed by the clean-up at start, so only
    // Remove can have deleted it.
    store.Remove("token");
    EXPECT_FALSE(std::filesystem::exists(late));
    EXPECT_FALSE(store.Get("token").has_value());
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
}

}  // namespace
}  // namespace nolvi::qttest
