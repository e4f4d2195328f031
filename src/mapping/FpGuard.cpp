// SPDX-License-Identifier: GPL-3.0-or-later
#include "FpGuard.h"

#include "ZelMapping.h"

namespace quorin {

// Never returns normally: Invalid and None break out of the switch to the final throw, so even a
// call without a recorded fault raises EMathError.
void ThrowMathError(TFpFault fault)
{
    switch (fault) {
    case TFpFault::ZeroDivide:
        throw EMathError("Floating point division by zero");
    case TFpFault::Overflow:
        throw EMathError("Floating point overflow");
    case TFpFault::Invalid:
    case TFpFault::None:
        break;
    }
    throw EMathError("Invalid floating point operation");
}

} // namespace quorin
