// SPDX-License-Identifier: GPL-3.0-or-later
// The netCDF reader on arbitrary bytes held in memory: the whole file as the
// library opens it, through variable choice, unpacking, orientation and the
// size check. A rejection is an exception of ours; anything else that goes
// wrong (a crash, a leak, a model whose cells do not fit its grid) is a
// finding.
//
// Inputs with the HDF5 signature go, as in the program, to the helper
// process (quorin-netcdf-reader, built beside this target): a crash or a
// hang of the HDF5 library there is a refusal of the file here, so what is
// fuzzed is the watching, the report and the shared cells. The helper's
// stall limit stays well below libFuzzer's -timeout.
#include "NetCdfReader.h"
#include "ProductError.h"
#include "ProductModel.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace quorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TReadOptions options;
    options.HelperStallLimit = std::chrono::seconds(3);
    try {
        const TReadResult result = ReadNetCdfMemory(data, size, "fuzz.nc", options);
        const TProductModel& model = *result.Model;
        if (model.HasCells()) {
            // Every cell and every lookup must stay inside what was read.
            double sum = 0;
            for (std::int32_t r = 0; r < model.Rows; ++r)
                for (std::int32_t c = 0; c < model.Columns; ++c)
                    if (const float value = model.ValueAt(r, c); !std::isnan(value))
                        sum += value;
            std::int32_t row = 0, column = 0;
            if (model.CellAt(0.5 * (model.Extent.North + model.Extent.South), model.Extent.West + 1e-3, row, column) &&
                (row < 0 || row >= model.Rows || column < 0 || column >= model.Columns)) {
                std::fprintf(stderr, "a cell outside the grid\n");
                std::abort();
            }
            volatile double keep = sum;
            (void)keep;
        }
    } catch (const std::exception&) {
        // Rejected with a message: the expected way for damaged input.
    }
    return 0;
}
