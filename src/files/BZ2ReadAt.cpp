// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2ReadAt.h"

#include "Stream.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace quorin {

// Repeats pread until count bytes have arrived or the file ends, because one call may deliver
// fewer bytes than asked.
std::size_t ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(handle, static_cast<char*>(buffer) + done, count - done, off_t(offset + done));
        // A signal interrupted the call before it read anything, so the same range is asked for
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError("Stream read error: " + std::string(std::strerror(errno)));
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

} // namespace quorin
