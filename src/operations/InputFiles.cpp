// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFiles.h"

namespace quorin {

// Lists the files a picture or a sequence is made from, each with the kind of input it is, so that
// an output path can be checked against them before writing.
std::vector<TNamedInput> PictureInputs(const std::vector<std::string>& products, const TRenderRequest& view,
                                       const std::vector<std::string>& overlays)
{
    std::vector<TNamedInput> inputs;
    for (const std::string& product : products)
        inputs.push_back({"product", product});
    // Added whether or not the view names a palette file.
    inputs.push_back({"palette", view.Scale.PaletteFile});
    for (const std::string& overlay : overlays)
        inputs.push_back({"overlay", overlay});
    return inputs;
}

std::vector<TNamedInput> SequenceInputs(const TProductSequence& sequence)
{
    std::vector<TNamedInput> inputs;
    for (const TSequenceEntry& entry : sequence.Entries)
        inputs.push_back({"product", entry.Path});
    for (const TSequenceProblem& problem : sequence.Problems)
        inputs.push_back({"product", problem.Path});
    return inputs;
}

} // namespace quorin
