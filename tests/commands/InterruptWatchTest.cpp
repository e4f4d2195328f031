// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptWatch.h"

#include <csignal>
#include <gtest/gtest.h>

using namespace quorin;

namespace {

volatile std::sig_atomic_t Earlier = 0;

extern "C" void EarlierHandler(int signal)
{
    Earlier = signal;
}

} // namespace

// Ctrl+C and SIGTERM during a watch are noted, not fatal, and a new watch
// starts without the note; afterwards the handlers found before take them
// again.
TEST(InterruptWatch, NotesAStopAndPutsBackTheHandlersFound)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        struct sigaction earlier {}, saved {};
        earlier.sa_handler = EarlierHandler;
        sigemptyset(&earlier.sa_mask);
        ::sigaction(signal, &earlier, &saved);
        Earlier = 0;
        {
            const TInterruptWatch watch;
            EXPECT_FALSE(TInterruptWatch::Interrupted());
            std::raise(signal);
            EXPECT_TRUE(TInterruptWatch::Interrupted());
            EXPECT_EQ(Earlier, 0);
        }
        {
            const TInterruptWatch again;
            EXPECT_FALSE(TInterruptWatch::Interrupted());
        }
        std::raise(signal);
        EXPECT_EQ(Earlier, signal);
        ::sigaction(signal, &saved, nullptr);
    }
}
