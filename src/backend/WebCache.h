#pragma once

// What the picture cache and the road-node cache share on disk: the register of cached files
// and the text hash that names them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RecordDecl.h"

namespace nolvi {

// One cached file: where it came from, its name in the cache folder, and (road nodes only) the
// version it was stored for.
struct CacheEntry {
    std::optional<std::string> url;
    std::optional<std::string> filename;
    std::optional<std::string> version;
    NOLVI_RECORD(CacheEntry, url, filename, version);
};

// The register file: entries in the order they were saved.
struct CacheRegister {
    std::vector<CacheEntry> list;
    NOLVI_RECORD(CacheRegister, list);
};

// The 32-bit text hash of the caches, over the text's UTF-16 code units: two accumulators from
// 5381 take the even and the odd units as a = (a * 33) ^ unit; the hash is
// first + second * 1566083941, modulo 2^32, read signed. "abc" gives 1099313834, "" 371857150.
// Text that is not UTF-8 counts each bad byte as U+FFFD.
std::int32_t CacheTextHash(std::string_view utf8);

// The caches live in the data folder and keep its owner-only modes: folders 0700, files 0600.
// Creates folder (and its missing parents) and gives it 0700; false when it is not a folder.
bool MakeCacheFolder(const std::filesystem::path& folder);
// Writes bytes to a temporary file beside file (0600) and gives its path; none on an error. A
// write cut short (a kill) leaves only the temporary file, never a partial file under the name.
std::optional<std::filesystem::path> WriteCacheTemp(const std::filesystem::path& file,
                                                    std::string_view bytes);
// Puts a temporary file of WriteCacheTemp in place of file; false (and the temporary file
// removed) when it cannot.
bool CommitCacheTemp(const std::filesystem::path& temp, const std::filesystem::path& file);
// Both: file holds bytes whole, or is left as it was.
bool WriteCacheFile(const std::filesystem::path& file, std::string_view bytes);

// A register file as stored; a missing, empty or unreadable file is an empty register.
CacheRegister ReadCacheRegister(const std::filesystem::path& file);
// Writes the register compactly on one line, nulls included, replacing the file whole (a write
// cut short leaves the old register). False when it cannot be written.
bool WriteCacheRegister(const std::filesystem::path& file, const CacheRegister& reg);

}  // namespace nolvi
