// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwinCache.h"

#include "FileNames.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace fs = std::filesystem;

namespace {

constexpr const char* TwinExtension = ".hdf4";
constexpr std::size_t NameLimit = NAME_MAX;
// A temporary beside the cached twin needs room for "." and ".part-XXXXXX"
// around the name; keeping the name short enough spares it the hashed form.
constexpr std::size_t TemporaryRoom = 1 + 6 + 6;

} // namespace

std::string TTwinCache::DefaultTwinCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/quorin/twins";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/quorin/twins";
    return {};
}

std::string CachedTwinPath(const std::string& compressedPath, const TTwinCache& cache)
{
    if (cache.Folder.empty())
        return {};
    struct stat info {};
    if (::stat(compressedPath.c_str(), &info) != 0)
        return {};
    std::error_code error;
    const std::string absolute = fs::absolute(compressedPath, error).lexically_normal().string();
    if (error)
        return {};
    const std::string key = absolute + '\0' + std::to_string(info.st_size) + '\0' +
                            std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec);
    // The hash goes before the extension and after the stem, whose name
    // still chooses the cell encoding as it does for a twin beside the .bz2.
    const std::string tail = std::string("~").append(NameHash(key, 16)).append(TwinExtension);
    const std::string stem = FileNamePart(ChangeExtension(compressedPath, ""));
    const std::string name = CutName(stem, NameLimit - TemporaryRoom - tail.size()) + tail;
    return (fs::path(cache.Folder) / name).string();
}

void TouchCachedTwin(const std::string& twin)
{
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, twin.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void TrimTwinCache(const std::string& folder, std::uint64_t limit, const std::string& keep)
{
    struct Entry {
        std::string Path;
        struct timespec Used;
        std::uint64_t Size;
    };
    std::vector<Entry> twins;
    std::uint64_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().string();
        // Only finished twins: a temporary belongs to a live run, or to the
        // clean-up of stale temporaries.
        if (ExtensionOf(path) != TwinExtension || FileNamePart(path).front() == '.')
            continue;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        total += std::uint64_t(info.st_size);
        if (fs::path(path) != fs::path(keep))
            twins.push_back({path, info.st_atim, std::uint64_t(info.st_size)});
    }
    std::sort(twins.begin(), twins.end(), [](const Entry& a, const Entry& b) {
        return a.Used.tv_sec != b.Used.tv_sec ? a.Used.tv_sec < b.Used.tv_sec : a.Used.tv_nsec < b.Used.tv_nsec;
    });
    // A twin that another run still reads stays readable after its unlink:
    // the run holds it open or mapped.
    for (const Entry& twin : twins) {
        if (total <= limit)
            break;
        if (::unlink(twin.Path.c_str()) == 0)
            total -= twin.Size;
    }
}

} // namespace quorin
