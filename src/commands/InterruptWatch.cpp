// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptWatch.h"

namespace quorin {

namespace {

volatile std::sig_atomic_t Stop = 0;

extern "C" void NoteStop(int)
{
    Stop = 1;
}

} // namespace

TInterruptWatch::TInterruptWatch()
{
    // Cleared before the handlers go in, so that a signal arriving between the two sigaction calls
    // is kept, while a stop noted during an earlier watch is forgotten.
    Stop = 0;
    struct sigaction noted {};
    noted.sa_handler = NoteStop;
    sigemptyset(&noted.sa_mask);
    ::sigaction(SIGINT, &noted, &FInterrupt);
    ::sigaction(SIGTERM, &noted, &FTerminate);
}

TInterruptWatch::~TInterruptWatch()
{
    ::sigaction(SIGINT, &FInterrupt, nullptr);
    ::sigaction(SIGTERM, &FTerminate, nullptr);
}

bool TInterruptWatch::Interrupted()
{
    return Stop != 0;
}

} // namespace quorin
