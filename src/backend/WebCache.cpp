/*
 * Gives the disk caches their text hash, their register and their file writes. A file is replaced
 * in two steps: WriteCacheTemp puts the bytes beside the target and CommitCacheTemp renames them
 * over it. WriteCacheFile joins the two, and WriteCacheRegister goes through it, so a reader finds
 * either the old content or the new. Failures are told by return values, and a register that
 * cannot be read comes back empty.
 */
#include "backend/WebCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Record.h"

namespace nolvi {

namespace {

// Decodes one UTF-8 sequence at s[i]; a malformed one counts as one byte of U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It refuses overlong forms: the bytes C0 80
    // decode to 0, which is below 0x80.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text uses up one byte, not the rest, so the bytes after
    // it are decoded on their own.
    if (i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}  // namespace

std::int32_t CacheTextHash(std::string_view utf8) {
    std::uint32_t first = 5381;
    std::uint32_t second = 5381;
    bool even = true;
    const auto take = [&](std::uint32_t unit) {
        std::uint32_t& a = even ? first : second;
        a = (a * 33u) ^ unit;
        even = !even;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        // Above 0xFFFF a character counts as two UTF-16 units. U+1F600 gives v = 0xF600 and is
        // taken as 0xD83D, then 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            take(0xD800 + (v >> 10));
            take(0xDC00 + (v & 0x3FF));
        } else {
            take(cp);
        }
    }
    // The sums and products are unsigned so that overflow wraps modulo 2^32; signed overflow would
    // be undefined.
    return static_cast<std::int32_t>(first + second * 1566083941u);
}

CacheRegister ReadCacheRegister(const std::filesystem::path& file) {
    CacheRegister reg;
    std::ifstream in(file, std::ios::binary);
    if (!in) return reg;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsed into a second object, so a parse that fails halfway leaves no stray entries in the
    // result.
    CacheRegister read;
    if (!text.empty() && TryParseRecord(text, read)) reg = std::move(read);
    return reg;
}

bool MakeCacheFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    // The folder is created with its final mode, so it is at no time open to others; the parents
    // above get default modes.
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    if (errno != EEXIST || !std::filesystem::is_directory(folder, ec)) return false;
    // A folder made by an older version keeps the modes of its time until this.
    return ::chmod(folder.c_str(), 0700) == 0;
}

std::optional<std::filesystem::path> WriteCacheTemp(const std::filesystem::path& file,
                                                    std::string_view bytes) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    // A leftover of an earlier run may carry other modes.
    bool ok = ::fchmod(fd, 0600) == 0;
    // write may take fewer bytes than asked: if 60 of 100 go out, the next turn starts at byte 60.
    // An interrupted call is repeated.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ::ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // close can report a write error that came late, so its result counts before the file may be
    // committed.
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return std::nullopt;
    }
    return temp;
}

bool CommitCacheTemp(const std::filesystem::path& temp, const std::filesystem::path& file) {
    std::error_code ec;
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the target in one step.
    std::filesystem::rename(temp, file, ec);
    if (!ec) return true;
    std::filesystem::remove(temp, ec);
    return false;
}

bool WriteCacheFile(const std::filesystem::path& file, std::string_view bytes) {
    const auto temp = WriteCacheTemp(file, bytes);
    return temp && CommitCacheTemp(*temp, file);
}

bool WriteCacheRegister(const std::filesystem::path& file, const CacheRegister& reg) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const Json j = reg;
    // The replace handler turns bytes that are not UTF-8 into U+FFFD; by default dump would throw
    // on them.
    return WriteCacheFile(file, j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace nolvi
