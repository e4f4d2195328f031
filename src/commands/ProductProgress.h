// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <iostream>
#include <ostream>
#include <unistd.h>

namespace quorin {

// One line on a terminal's standard error that each product of a sequence
// rewrites; it is cleared before any message so that messages stand on
// lines of their own.
class TProductProgress {
public:
    TProductProgress(std::ostream& errors, bool shown) : FErrors(errors), FShown(shown) {}
    ~TProductProgress() { Clear(); }

    // Shown only where a person watches it: on a terminal's standard error.
    static bool Watched(const std::ostream& errors) { return &errors == &std::cerr && ::isatty(STDERR_FILENO); }

    void Show(std::size_t done, std::size_t total)
    {
        if (!FShown)
            return;
        FErrors << "\rquorin: product " << done + 1 << " of " << total << std::flush;
        FVisible = true;
    }
    void Clear()
    {
        if (FVisible)
            FErrors << "\r\033[K" << std::flush;
        FVisible = false;
    }

private:
    std::ostream& FErrors;
    bool FShown;
    bool FVisible = false;
};

} // namespace quorin
