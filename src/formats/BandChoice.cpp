// SPDX-License-Identifier: GPL-3.0-or-later
#include "BandChoice.h"

#include "FileNames.h"
#include "ProductError.h"

#include <cmath>
#include <cstdio>

namespace quorin {

namespace {

// Turns a request by number, by wavelength or by nothing into a zero-based band index, and formats
// wavelengths as text. PickBand lets a band number win over a wavelength, and leaves the distance
// search to Nearest once it knows there is one wavelength per band.
std::size_t Nearest(const std::vector<double>& wavelengths, double nm)
{
    std::size_t best = 0;
    for (std::size_t b = 1; b < wavelengths.size(); ++b) {
        const double distance = std::fabs(wavelengths[b] - nm), bestDistance = std::fabs(wavelengths[best] - nm);
        // Asked for 550 with bands at 560 and 540, both lie 10 away, and the shorter 540 wins in
        // whatever order they are stored.
        if (distance < bestDistance || (distance == bestDistance && wavelengths[b] < wavelengths[best]))
            best = b;
    }
    return best;
}

} // namespace

TBandPick PickBand(const TBandChoice& choice, const std::vector<double>& wavelengths, std::size_t count,
                   const std::string& variable, const std::string& fileName)
{
    const std::string of = " of " + variable + " in " + FileNamePart(fileName);
    if (choice.Band > 0) {
        if (std::size_t(choice.Band) > count)
            throw EProductFile("There is no band " + std::to_string(choice.Band) + of + ": it has " + std::to_string(count) +
                               (count == 1 ? " band." : " bands."));
        return {std::size_t(choice.Band - 1), false};
    }
    // A list whose length differs from the band count cannot be matched to the bands, so it counts
    // as no wavelengths.
    const bool known = wavelengths.size() == count && count > 0;
    if (choice.Wavelength) {
        if (!known)
            throw EProductFile("The bands" + of + " have no wavelengths: pick one with --band N (1 to " +
                               std::to_string(count) + ").");
        return {Nearest(wavelengths, *choice.Wavelength), false};
    }
    return {known ? Nearest(wavelengths, DefaultWavelength) : 0, true};
}

std::string WavelengthText(double nm)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g nm", nm);
    return text;
}

} // namespace quorin
