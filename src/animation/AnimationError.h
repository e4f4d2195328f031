// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace quorin {

// An animation that cannot be written: settings it cannot have, a format
// it does not know, an encoder this system lacks or a failed write. The
// message names what failed; the reason (the system's words where there
// are any) is nested inside it.
class EAnimationFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises EAnimationFailed(message) with `reason` nested inside.
[[noreturn]] void FailAnimation(const std::string& message, const std::string& reason);

// The reason nested in `error`, else its own message: a failure from below
// (a file not written) keeps the system's words when it is raised again as
// an animation's failure.
std::string InnermostReason(const std::exception& error);

} // namespace quorin
