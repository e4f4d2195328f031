// SPDX-License-Identifier: GPL-3.0-or-later
#include "Temporaries.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorin {

namespace fs = std::filesystem;

namespace {

// Long enough that a file just created, not yet locked, is never taken for
// a leftover; a killed run's file waits no longer than that.
constexpr auto AbandonedAge = std::chrono::minutes(1);

// What mkostemp puts in place of its "XXXXXX".
bool IsUniquePart(const std::string& text)
{
    return text.size() == TemporaryUniqueLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// False while a live run holds the file's lock.
bool Abandoned(const std::string& path)
{
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0)
        return true;
    const bool unlocked = ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    ::close(handle);
    return unlocked;
}

} // namespace

int CreateHeldTemporary(const std::string& prefix, std::string& path)
{
    std::string pattern = prefix + std::string(TemporaryUniqueLength, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0)
        return -1;
    path = name.data();
    // The lock belongs to this open file: it lasts until the last handle on
    // it closes, also across a rename, and dies with the process.
    ::flock(handle, LOCK_EX | LOCK_NB);
    return handle;
}

void RemoveAbandonedTemporaries(const std::string& folder, const std::string& namePrefix)
{
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(namePrefix, 0) != 0 || !IsUniquePart(name.substr(namePrefix.size())))
            continue;
        std::error_code ignored;
        // A link of that name is someone else's: ours are never links.
        if (it->symlink_status(ignored).type() != fs::file_type::regular)
            continue;
        const auto time = fs::last_write_time(it->path(), ignored);
        if (!ignored && now - time > AbandonedAge && Abandoned(it->path().string()))
            fs::remove(it->path(), ignored);
    }
}

} // namespace quorin
