// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorin {

// Which band of a variable stacked on a third axis to read: the one
// nearest a wavelength, or one by number; neither, the one nearest
// DefaultWavelength (the first band of an axis without wavelengths).
struct TBandChoice {
    std::optional<double> Wavelength; // nm
    std::int32_t Band = 0;            // 1-based; 0 when not asked
};

// Green, where the reflectances of most waters are seen best.
constexpr double DefaultWavelength = 555;

struct TBandPick {
    std::size_t Index = 0; // 0-based
    bool ByDefault = false;
};

// The band of `count` (wavelengths: one per band, or none) the choice
// picks. The nearest wavelength wins; of two as near, the shorter. Raises
// EProductFile naming `variable` of `fileName` for a band number past the
// count, or a wavelength asked of an axis without wavelengths.
TBandPick PickBand(const TBandChoice& choice, const std::vector<double>& wavelengths, std::size_t count,
                   const std::string& variable, const std::string& fileName);

// "442 nm" with up to six significant digits.
std::string WavelengthText(double nm);

} // namespace quorin
