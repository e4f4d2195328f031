// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "NetCdfFixture.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// Small netCDF-4 files in the layout of the newer missions: reflectance
// cubes on a wavelength axis and suites of several variables.
namespace ncfixture::cube {

// A small regional grid in the layout of the cubes: uneven wavelengths
// with a gap, short cells packed into reflectances, chunks that cut the
// wavelengths and the grid's edges unevenly.
inline constexpr std::size_t Rows = 10, Columns = 12;
inline const std::vector<double> Wavelengths = {400, 412, 442, 490, 555, 560, 719};
// As the file holds them, in single precision.
inline constexpr double Scale = double(2e-6f), Offset = double(0.05f);
inline constexpr short Fill = -32767;

// The stored value of a cell of band b; a few fill cells and a few beyond
// the valid range, which must both read as missing.
inline double Stored(std::size_t row, std::size_t column, std::size_t band)
{
    if ((row + column + band) % 11 == 0)
        return Fill;
    if ((row * 3 + column + band) % 13 == 0)
        return 26000; // above valid_max
    return double(row) * 700 + double(column) * 37 + double(band) * 1500 - 12000;
}

enum class TOrder { BandLast, BandFirst };

// Rrs on (lat, lon, wavelength) or (wavelength, lat, lon).
inline ncfixture::File Cube(TOrder order, bool withWavelengths = true)
{
    ncfixture::File file;
    file.Dimensions = {{"lat", Rows}, {"lon", Columns}, {"wavelength", Wavelengths.size()}};
    ncfixture::Variable rrs{"Rrs", NC_SHORT, {}, {}, {
        ncfixture::Text("long_name", "Remote sensing reflectance"), ncfixture::Text("units", "sr^-1"),
        ncfixture::Number("_FillValue", NC_SHORT, {Fill}), ncfixture::Number("scale_factor", NC_FLOAT, {Scale}),
        ncfixture::Number("add_offset", NC_FLOAT, {Offset}), ncfixture::Number("valid_min", NC_SHORT, {-30000}),
        ncfixture::Number("valid_max", NC_SHORT, {25000}), ncfixture::Number("display_min", NC_FLOAT, {0}),
        ncfixture::Number("display_max", NC_FLOAT, {0.025})}};
    if (order == TOrder::BandLast) {
        rrs.Dimensions = {"lat", "lon", "wavelength"};
        rrs.Chunks = {4, 8, 3};
        for (std::size_t r = 0; r < Rows; ++r)
            for (std::size_t c = 0; c < Columns; ++c)
                for (std::size_t b = 0; b < Wavelengths.size(); ++b)
                    rrs.Values.push_back(Stored(r, c, b));
    } else {
        rrs.Dimensions = {"wavelength", "lat", "lon"};
        rrs.Chunks = {3, 4, 8};
        for (std::size_t b = 0; b < Wavelengths.size(); ++b)
            for (std::size_t r = 0; r < Rows; ++r)
                for (std::size_t c = 0; c < Columns; ++c)
                    rrs.Values.push_back(Stored(r, c, b));
    }
    file.Variables.push_back(std::move(rrs));
    file.Variables.push_back({"lat", NC_FLOAT, {"lat"}, ncfixture::Centres(Rows, 50, 40), {ncfixture::Text("units", "degrees_north")}});
    file.Variables.push_back({"lon", NC_FLOAT, {"lon"}, ncfixture::Centres(Columns, -30, -18), {ncfixture::Text("units", "degrees_east")}});
    if (withWavelengths)
        file.Variables.push_back({"wavelength", NC_FLOAT, {"wavelength"}, Wavelengths, {ncfixture::Text("units", "nm")}});
    return file;
}

// A suite of 2-D variables beside what is no grid.
inline ncfixture::File Suite()
{
    ncfixture::File file;
    file.Dimensions = {{"lat", Rows}, {"lon", Columns}, {"rgb", 3}, {"eightbitcolor", 256}};
    const auto grid = [](const char* name, double base) {
        ncfixture::Variable v{name, NC_FLOAT, {"lat", "lon"}, {}, {}};
        for (std::size_t i = 0; i < Rows * Columns; ++i)
            v.Values.push_back(base + double(i));
        return v;
    };
    file.Variables = {grid("carbon_phyto", 1000), grid("chlor_a", 0), grid("poc", 2000), grid("pic", 3000),
                      {"palette", NC_UBYTE, {"rgb", "eightbitcolor"}, {}, {}},
                      {"lat", NC_FLOAT, {"lat"}, ncfixture::Centres(Rows, 50, 40), {}},
                      {"lon", NC_FLOAT, {"lon"}, ncfixture::Centres(Columns, -30, -18), {}}};
    return file;
}

// A cell of band b as it reads, unpacked; NaN where it is missing.
inline float Unpacked(double stored)
{
    if (std::isnan(stored) || stored < -30000 || stored > 25000)
        return NAN;
    return float(stored * Scale + Offset);
}

} // namespace ncfixture::cube
