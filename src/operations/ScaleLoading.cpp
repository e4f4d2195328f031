// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaleLoading.h"

namespace quorin {

TScaleChoice LoadScaleChoice(const TScaleChoice& asked)
{
    TScaleChoice choice = asked;
    // A table already held is kept, shared with `asked`, so its file is not read a second time.
    if (!asked.PaletteFile.empty() && !asked.Palette)
        choice.Palette = std::make_shared<const TCptPalette>(ReadCptPalette(asked.PaletteFile));
    return choice;
}

} // namespace quorin
