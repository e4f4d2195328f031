// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RenderView.h"
#include "ZelCartography.h"

#include <memory>
#include <string>
#include <vector>

namespace quorin {

struct TRenderRequest;

// The lines a headless command draws over its views: the default
// boundaries and the person's line files, loaded once for every picture.
class TLineOverlays {
public:
    // Raises what loading a line file raises.
    explicit TLineOverlays(const std::vector<std::string>& files);
    TLineOverlays(const TLineOverlays&) = delete;
    TLineOverlays& operator=(const TLineOverlays&) = delete;

    // What a view draws over the cells: these lines, the graticule when the
    // view asks for it, and the legend.
    TViewOverlays Drawn(const TRenderRequest& view) const;

private:
    TCartogList FBoundaries;
    std::vector<std::shared_ptr<const TCartogList>> FUser;
};

} // namespace quorin
