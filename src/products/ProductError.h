// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace quorin {

// A path that cannot be a product at all (a folder, a damaged or foreign
// file, a file without a variable to show).
class EProductFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The person stopped the load.
class ELoadCancelled : public std::runtime_error {
public:
    ELoadCancelled() : std::runtime_error("The load was cancelled") {}
};

// Raises `error` with `reason` nested inside it: the message stays the
// fixed text, the reason travels with it (std::throw_with_nested).
template <class E>
[[noreturn]] void ThrowWithReason(const E& error, const std::string& reason)
{
    try {
        throw std::runtime_error(reason);
    } catch (...) {
        std::throw_with_nested(error);
    }
}

// The reason nested in an exception, or "" when it carries none.
std::string ReasonOf(const std::exception& error);

class TLoadFeedback;
// Tells an error on a feedback: its message, with the reason it carries.
void ShowError(TLoadFeedback& feedback, const std::exception& error);

} // namespace quorin
