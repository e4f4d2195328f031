// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenFailure.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

std::string OpenFailureReason(const std::string& path)
{
    // O_NONBLOCK lets the open return at once on a named pipe that has no writer, instead of
    // waiting for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    std::string reason;
    // The reason is taken before the close below, which could change errno.
    if (::fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "Not a regular file";
    else if (info.st_size == 0)
        reason = "The file " + path + " is empty"; // which of a command's files
    ::close(fd);
    return reason;
}

} // namespace quorin
