// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CompositeAccumulator.h"
#include "ProductModel.h"

#include <string>

namespace quorin {

class TLoadFeedback;

// What a composite file says of itself besides its cells.
struct TCompositeDescription {
    std::string Variable; // "chlor_a"
    std::string LongName;
    std::string Units;
    // The scale the products were shown with, kept so that the composite
    // is shown as they were.
    TValueScale Scale = TValueScale::Chlorophyll;
    float DisplayMin = 0.01f;
    float DisplayMax = 60.0f;
    std::string TimeStart; // ISO 8601, spanning the products
    std::string TimeEnd;
    std::string History;   // the command that made it
};

// Writes a composite as CF-1.8 netCDF-4, built in memory, then through a
// temporary file beside `path` (AtomicFile.h): lat and lon coordinates of the window's cell
// centres, the variable with its fill value (for the count method the
// count alone), and `count`, each deflated at level 4 behind the shuffle
// filter in chunks of whole rows. Raises EFileNotWritten with the
// library's words, ELoadCancelled when the feedback asks; tells the
// feedback the progress of the rows written.
void WriteCompositeFile(const std::string& path, const TCompositeAccumulator& composite,
                        const TCompositeDescription& description, TLoadFeedback& feedback);

} // namespace quorin
