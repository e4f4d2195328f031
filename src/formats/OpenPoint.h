// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "OpenProduct.h"
#include "ProductReader.h"

#include <string>

namespace quorin {

class TLoadFeedback;
class TNetCdfPointSession;

// OpenProduct for one point (a series reads many products at one place):
// the product as OpenProduct describes it, without its cells, and its cell
// at the point, reading only what that needs:
//   - a raw product its header and the page that holds the cell;
//   - a netCDF-4 product the chunk that holds it, through `netCdf`'s helper,
//     which serves product after product;
//   - a .bz2 product its fresh twin when there is one (beside it or in the
//     cache), as OpenProduct does; otherwise it is decompressed into memory
//     no further than the cell when its HDF4 header gives the raster's
//     length, which settles its grid and cells, and whole without such a
//     header. Nothing is written to disk.
// A .bz2 decompressed only in part cannot show what lies after the cell: it
// is taken as whole, its tables after its raster as the archive writes them
// (which chooses its grid as the file's size would), and a product cut
// short past the cell still gives its value.
// Options: the read's and the cache; the twin policy is always Memory.
// Raises what OpenProduct raises.
TProductPoint OpenProductPoint(const std::string& path, const TOpenOptions& options, double lat, double lon,
                               TLoadFeedback& feedback, TNetCdfPointSession& netCdf);

// The product as OpenProductPoint describes it, reading none of its cells:
// what a sequence needs to know of it (its variable, its time).
TReadResult DescribeProduct(const std::string& path, const TOpenOptions& options, TLoadFeedback& feedback,
                            TNetCdfPointSession& netCdf);

} // namespace quorin
