// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RenderView.h"
#include "ZelCartography.h"

#include <memory>
#include <string>
#include <vector>

namespace quorin {

struct TRenderView;

// The lines a headless command draws over its views: the default
// boundaries and the person's line files, loaded once for every picture.
class TCommandOverlays {
public:
    // Raises what loading a line file raises.
    explicit TCommandOverlays(const std::vector<std::string>& files);
    TCommandOverlays(const TCommandOverlays&) = delete;
    TCommandOverlays& operator=(const TCommandOverlays&) = delete;

    // What a view draws over the cells: these lines, the graticule when the
    // view asks for it, and the legend.
    TViewOverlays Drawn(const TRenderView& view) const;

private:
    TCartogList FBoundaries;
    std::vector<std::shared_ptr<const TCartogList>> FUser;
};

} // namespace quorin
