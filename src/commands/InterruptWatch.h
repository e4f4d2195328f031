// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <csignal>

namespace quorin {

// While it lives, Ctrl+C (SIGINT) and SIGTERM no longer end the program at
// once but are noted, so that a long write asked to stop can remove its
// temporary file on the way out instead of leaving it beside the target.
// The handlers found are put back at its end. One at a time.
class TInterruptWatch {
public:
    TInterruptWatch();
    ~TInterruptWatch();
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

    // Whether a stop was asked for since it began.
    static bool Interrupted();

private:
    struct sigaction FInterrupt {};
    struct sigaction FTerminate {};
};

} // namespace quorin
