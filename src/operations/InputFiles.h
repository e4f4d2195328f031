// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "AtomicFile.h"
#include "ProductSequence.h"
#include "RenderRequest.h"

#include <string>
#include <vector>

namespace quorin {

// Every file a picture is made from, for the refusal to write the picture
// over one of them: the products, the palette the view names and the
// person's line files.
std::vector<TNamedInput> PictureInputs(const std::vector<std::string>& products, const TRenderRequest& view,
                                       const std::vector<std::string>& overlays);

// The products of a sequence, those that failed too: each is a file the
// sequence was read from.
std::vector<TNamedInput> SequenceInputs(const TProductSequence& sequence);

} // namespace quorin
