// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineOverlays.h"

#include "RenderRequest.h"
#include "UserOverlay.h"

namespace quorin {

// Loads the default boundaries and the given line files once, then lends them by raw pointer to
// each view's overlays, so this object must outlive whatever Drawn returns.
TLineOverlays::TLineOverlays(const std::vector<std::string>& files)
{
    FBoundaries.LoadDefaultFile();
    for (const std::string& file : files)
        FUser.push_back(LoadUserOverlay(file));
}

TViewOverlays TLineOverlays::Drawn(const TRenderRequest& view) const
{
    TViewOverlays drawn;
    drawn.Boundaries = &FBoundaries;
    for (const auto& lines : FUser)
        drawn.User.push_back(lines.get());
    drawn.Graticule = view.Graticule;
    return drawn;
}

} // namespace quorin
