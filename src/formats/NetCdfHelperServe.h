// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BandChoice.h"

#include <string>

namespace quorin {

// What the process reading a netCDF-4 file asks of the helper.
struct THelperRequest {
    std::string Path;     // the file to open
    int Descriptor = -1;  // or the file's bytes, in a memory file
    std::string Name;     // the file as messages name it
    std::string Variable; // empty: the reader's own choice
    TBandChoice Band;     // of a stacked variable
};

// The helper's whole work: opens the file, reads the product into the
// memory file `cellsDescriptor` (sized here to the cells), and tells
// `reportDescriptor` of each band and then of the model or of the failure
// (see NetCdfHelperProtocol.h). Returns the helper's exit status: 0 when
// the report was sent, whatever it says.
int ServeNetCdfRead(const THelperRequest& request, int cellsDescriptor, int reportDescriptor);

// A helper serving points: reads Request messages (NetCdfHelperProtocol.h)
// from `requestDescriptor` until it closes and answers each on
// `reportDescriptor`: a sign of progress once the file is open, then the
// Point or the Failure. One process reads many files, one at a time.
// Returns the helper's exit status.
int ServeNetCdfPoints(int requestDescriptor, int reportDescriptor);

} // namespace quorin
