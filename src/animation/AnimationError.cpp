// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnimationError.h"

namespace quorin {

void FailAnimation(const std::string& message, const std::string& reason)
{
    // std::throw_with_nested nests the exception being handled, so the reason must first be thrown
    // and caught here.
    try {
        throw std::runtime_error(reason);
    } catch (...) {
        std::throw_with_nested(EAnimationFailed(message));
    }
}

std::string InnermostReason(const std::exception& error)
{
    try {
        // Throws only when something is nested; otherwise control falls through to the error's own
        // message.
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return InnermostReason(inner);
    } catch (...) {
    }
    return error.what();
}

} // namespace quorin
