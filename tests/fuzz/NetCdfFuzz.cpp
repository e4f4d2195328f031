// The netCDF reader on arbitrary bytes held in memory: the whole file as the
// library opens it, through variable choice, unpacking, orientation and the
// size check. A rejection is an exception of ours; anything else that goes
// wrong (a crash, a leak, a model whose cells do not fit its grid) is a
// finding.
//
// Only the classic formats are fuzzed: damaged HDF5 data can make the HDF5
// library itself loop for ever inside a metadata query, which no caller can
// stop, so inputs with the HDF5 signature are passed over.
#include "NetCdfReader.h"
#include "ProductError.h"
#include "ProductModel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

using namespace quorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t Hdf5[8] = {0x89, 'H', 'D', 'F', 0x0d, 0x0a, 0x1a, 0x0a};
    if (size >= 8 && std::memcmp(data, Hdf5, 8) == 0)
        return 0;
    try {
        const TReadResult result = ReadNetCdfMemory(data, size, "fuzz.nc", {});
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
