/*
 * Checks the disk side of the web cache: the text hash, the register file, and the writing of
 * files and folders. The hash is a pure function tested against fixed numbers. The register tests
 * write and read a real file in a temporary folder, and the last test looks at permissions and
 * leftovers. Names, format and permissions are compared exactly, so a change in any of them shows
 * up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/WebCache.h"
#include "support/TempDataFolder.h"

namespace nolvi::testing {
namespace {

TEST(WebCacheTest, TheTextHashWorksOnUtf16CodeUnits) {
    // Two accumulators start at 5381 and take the units in turn, each step being times 33, then
    // XOR with the unit. The result is the first plus the second times 1566083941. For "a" the
    // first becomes 177573 XOR 97 = 177604 and the second stays 5381. The arithmetic is unsigned
    // and wraps at 32 bits; the cast to a signed number is why a hash can be negative.
    const struct {
        const char* text;
        std::int32_t hash;
    } cases[] = {
        {"abc", 1099313834},
        {"", 371857150},
        // One unit: only the first accumulator moves.
        {"a", static_cast<std::int32_t>(((5381u * 33u) ^ 'a') + 5381u * 1566083941u)},
        // "é" is one UTF-16 unit (0xE9), not its two UTF-8 bytes.
        {"\xC3\xA9", static_cast<std::int32_t>(((5381u * 33u) ^ 0xE9u) + 5381u * 1566083941u)},
        // Three bytes, one unit.
        {"\xE2\x82\xAC",
         static_cast<std::int32_t>(((5381u * 33u) ^ 0x20ACu) + 5381u * 1566083941u)},
        // A character outside the basic plane is a surrogate pair: one unit each accumulator.
        {"\xF0\x9F\x9A\xB4", static_cast<std::int32_t>(((5381u * 33u) ^ 0xD83Du) +
                                                       ((5381u * 33u) ^ 0xDEB4u) * 1566083941u)},
        // A stray byte counts as U+FFFD.
        {"\xFF", static_cast<std::int32_t>(((5381u * 33u) ^ 0xFFFDu) + 5381u * 1566083941u)},
        {"\x80", static_cast<std::int32_t>(((5381u * 33u) ^ 0xFFFDu) + 5381u * 1566083941u)},
    };
    for (const auto& c : cases) EXPECT_EQ(CacheTextHash(c.text), c.hash) << c.text;
}

TEST(WebCacheTest, TheRegisterIsReadLenientlyAndWrittenCompactlyWithNulls) {
    TempDataFolder folder;
    const auto file = folder.Root() / "reg";
    EXPECT_TRUE(ReadCacheRegister(file).list.empty()) << "missing";
    // Nothing at all, text that is no JSON, an array at the top, and a list that is no array: each
    // reads as an empty register instead of an error.
    for (const char* bad : {"", "not json", "[1,2]", "{\"list\":5}"}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
        EXPECT_TRUE(ReadCacheRegister(file).list.empty()) << bad;
    }

    CacheRegister reg;
    // One entry without a version and one with it, so both forms are written. The absent version
    // must appear as null and come back as absent, not as empty text.
    reg.list.push_back({"https://a.test/x.png", "123json", std::nullopt});
    reg.list.push_back({"https://b.test/n", "-45json", "7"});
    ASSERT_TRUE(WriteCacheRegister(file, reg));
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The raw bytes are compared, which fixes the key order and the lack of spaces as well as the
    // values.
    EXPECT_EQ(text,
              R"({"list":[{"url":"https://a.test/x.png","filename":"123json","version":null},)"
              R"({"url":"https://b.test/n","filename":"-45json","version":"7"}]})");
    const CacheRegister back = ReadCacheRegister(file);
    ASSERT_EQ(back.list.size(), 2u);
    EXPECT_EQ(back.list[1].version, "7");
    EXPECT_FALSE(back.list[0].version.has_value());
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST(WebCacheTest, CacheFilesAreWrittenWholeAndOwnerOnly) {
    namespace fs = std::filesystem;
    TempDataFolder folder;
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const fs::path dir = folder.Root() / "cache";
    fs::create_directories(dir / "deeper");
    // The folder starts as 0744, so the result 0700 proves that an existing folder is tightened
    // and not just accepted.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(MakeCacheFolder(dir)) << "an older folder is made owner-only";
    EXPECT_EQ(mode(dir), fs::perms::owner_all);
    // The parent folder does not exist yet either, so it has to be created on the way.
    ASSERT_TRUE(MakeCacheFolder(folder.Root() / "new" / "cache"));
    EXPECT_EQ(mode(folder.Root() / "new" / "cache"), fs::perms::owner_all);
    std::ofstream(folder.Root() / "plain") << "x";
    EXPECT_FALSE(MakeCacheFolder(folder.Root() / "plain")) << "a file is no folder";

    // A file of an older version is replaced by an owner-only one.
    const fs::path file = dir / "a";
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(WriteCacheFile(file, "new bytes"));
    EXPECT_EQ(read(file), "new bytes");
    EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write);

    // Where the file cannot be put, nothing is left behind.
    std::ofstream(dir / "deeper" / "x") << "x";
    // The first target is a folder with a file in it, which a file cannot replace. The second lies
    // in a folder that does not exist and is not created for it.
    EXPECT_FALSE(WriteCacheFile(dir / "deeper", "bytes"));
    EXPECT_FALSE(WriteCacheFile(dir / "missing" / "b", "bytes"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, hence the sort. A leftover temporary file would show up as a
    // third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "deeper"}));
}

}  // namespace
}  // namespace nolvi::testing
