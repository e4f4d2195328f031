// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LoadFeedback.h"
#include "ProductError.h"

namespace quorin {

// Work shared among threads asks the feedback only on the calling thread,
// between its own units; but the other threads may take every unit before
// the calling thread gets one. So the calling thread also asks before the
// work is shared out and after it is done: a cancel asked at any time is
// never lost.
inline void StopIfCancelled(const TLoadFeedback* feedback)
{
    if (feedback && feedback->Cancelled())
        throw ELoadCancelled();
}

} // namespace quorin
