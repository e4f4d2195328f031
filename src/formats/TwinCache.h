// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace quorin {

// Where the twins of .bz2 products in folders we cannot write are kept.
struct TTwinCache {
    // "$XDG_CACHE_HOME/quorin/twins", or "~/.cache/quorin/twins" when
    // XDG_CACHE_HOME is unset or not absolute; empty when neither is known.
    std::string Folder = DefaultTwinCacheFolder();
    // The cache is trimmed to this many bytes after each use.
    std::uint64_t Limit = DefaultTwinCacheLimit;

    static constexpr std::uint64_t DefaultTwinCacheLimit = 5ull << 30;
    static std::string DefaultTwinCacheFolder();
};

// The cached twin of `compressedPath`: its readable twin name, cut to fit,
// with a hash of the .bz2's absolute path, size and modification time, so
// that a product replaced or moved gets a twin of its own. Empty when the
// .bz2 cannot be examined or the cache has no folder.
std::string CachedTwinPath(const std::string& compressedPath, const TTwinCache& cache);

// Removes the cache's twins that were used longest ago (by access time,
// which every use sets) until they take no more than `limit` bytes;
// `keep`, the twin just made or used, always stays.
void TrimTwinCache(const std::string& folder, std::uint64_t limit, const std::string& keep);

// Marks a cached twin as just used, for the trim's order.
void TouchCachedTwin(const std::string& twin);

} // namespace quorin
