// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a synthetic chlorophyll product in the layout the viewer reads: a
// 2502-byte header with the raster offset at byte 28, then one big-endian
// cell per grid point, row 0 at 90N and column 0 at 180W, then a trailer.
// The field is deterministic and only plausible: low values in the
// subtropical gyres, richer waters at high latitudes, along coasts, on the
// equator and in the eastern boundary upwelling zones; land and the polar
// regions without data carry the fill value.
//
//   make_demo_product LANDMASK.pbm GRID CELLS OUTPUT
//   GRID: 9km (2160 x 4320) or 4km (4320 x 8640); CELLS: float or index
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int HeaderSize = 2502;
constexpr int TrailerSize = 1024;
constexpr float FillValue = -32767.0f;
constexpr std::uint16_t FillIndex = 65535;
constexpr std::uint32_t SlopeBits = 0x3873D8F1;

struct Grid {
    int rows = 0;
    int columns = 0;
};

// Land cells of the 2160 x 4320 grid from a binary PBM file.
struct LandMask {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bits;
    bool Land(int row, int column) const
    {
        return bits[std::size_t(row) * (width / 8) + std::size_t(column >> 3)] & (0x80 >> (column & 7));
    }
};

std::string NextToken(std::istream& in)
{
    std::string token;
    while (in) {
        const int c = in.get();
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (std::isspace(c)) {
            if (!token.empty())
                return token;
        } else if (c != EOF) {
            token += char(c);
        }
    }
    return token;
}

LandMask ReadMask(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (NextToken(in) != "P4")
        throw std::runtime_error("not a binary PBM file: " + path);
    LandMask mask;
    mask.width = std::stoi(NextToken(in));
    mask.height = std::stoi(NextToken(in));
    mask.bits.resize(std::size_t(mask.width / 8) * std::size_t(mask.height));
    in.read(reinterpret_cast<char*>(mask.bits.data()), std::streamsize(mask.bits.size()));
    if (!in || mask.width % 8 != 0)
        throw std::runtime_error("short land mask: " + path);
    return mask;
}

// A smooth deterministic noise in [-1, 1] from hashed lattice values.
float Hash(int x, int y, int seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h ^ (h >> 16)) / 2147483648.0f - 1.0f;
}

float ValueNoise(float x, float y, int seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = Hash(x0, y0, seed) + sx * (Hash(x0 + 1, y0, seed) - Hash(x0, y0, seed));
    const float bottom = Hash(x0, y0 + 1, seed) + sx * (Hash(x0 + 1, y0 + 1, seed) - Hash(x0, y0 + 1, seed));
    return top + sy * (bottom - top);
}

float Fractal(float lon, float lat)
{
    float sum = 0, amplitude = 0.5f, frequency = 1.0f / 12;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(lon * frequency, lat * frequency, octave);
        amplitude *= 0.5f;
        frequency *= 2.3f;
    }
    return sum;
}

// Distance in cells from every ocean cell to the nearest land cell (a
// two-pass chamfer transform that wraps around the date line).
std::vector<float> DistanceToLand(const LandMask& mask)
{
    const int w = mask.width, h = mask.height;
    std::vector<float> d(std::size_t(w) * std::size_t(h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            d[std::size_t(r) * w + c] = mask.Land(r, c) ? 0.0f : 1e9f;
    auto at = [&](int r, int c) -> float& { return d[std::size_t(r) * w + std::size_t((c + w) % w)]; };
    const float straight = 1.0f, diagonal = 1.41421356f;
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                float& v = at(r, c);
                v = std::min(v, at(r, c - 1) + straight);
                if (r > 0)
                    v = std::min({v, at(r - 1, c) + straight, at(r - 1, c - 1) + diagonal, at(r - 1, c + 1) + diagonal});
            }
        for (int r = h - 1; r >= 0; --r)
            for (int c = w - 1; c >= 0; --c) {
                float& v = at(r, c);
                v = std::min(v, at(r, c + 1) + straight);
                if (r < h - 1)
                    v = std::min({v, at(r + 1, c) + straight, at(r + 1, c - 1) + diagonal, at(r + 1, c + 1) + diagonal});
            }
    }
    return d;
}

struct Upwelling {
    float lat, lon, latRadius, lonRadius, strength;
};
constexpr Upwelling Upwellings[] = {
    {-12, -80, 10, 6, 1.1f},  // off Peru
    {-22, 12, 9, 5, 1.1f},    // Benguela
    {34, -123, 9, 5, 0.9f},   // California
    {22, -19, 8, 5, 1.0f},    // Canary
    {16, 57, 6, 8, 0.9f},     // Arabian Sea
    {-1, -100, 3, 35, 0.5f},  // equatorial Pacific cold tongue
    {55, -35, 12, 25, 0.5f},  // North Atlantic bloom
};

// log10 of the concentration in mg/m3 at an ocean cell.
float LogChlorophyll(float lat, float lon, float cellsToLand, float kmPerCell)
{
    const float absLat = std::fabs(lat);
    const float t = std::clamp((absLat - 25.0f) / 35.0f, 0.0f, 1.0f);
    float value = -1.35f + 1.05f * t * t * (3 - 2 * t);
    value += 0.3f * std::exp(-(lat / 4) * (lat / 4));
    value += 1.3f * std::exp(-cellsToLand * kmPerCell / 120.0f);
    for (const Upwelling& u : Upwellings) {
        const float a = (lat - u.lat) / u.latRadius, b = (lon - u.lon) / u.lonRadius;
        value += u.strength * std::exp(-(a * a + b * b));
    }
    value += 0.35f * Fractal(lon, lat);
    return std::clamp(value, -1.95f, 1.6f);
}

std::uint16_t IndexOf(float logValue)
{
    const float slope = std::bit_cast<float>(SlopeBits);
    const long double k = std::nearbyint((static_cast<long double>(logValue) + 2) / slope);
    return std::uint16_t(std::clamp<long double>(k, 0, 65534));
}

void PutBigEndian(std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: make_demo_product LANDMASK.pbm 9km|4km float|index OUTPUT\n";
        return 2;
    }
    try {
        const LandMask mask = ReadMask(argv[1]);
        const std::string gridName = argv[2], cells = argv[3];
        const Grid grid = gridName == "4km" ? Grid{4320, 8640} : Grid{2160, 4320};
        const int scale = grid.rows / mask.height;
        const bool floatCells = cells == "float";
        const std::vector<float> distance = DistanceToLand(mask);
        const float kmPerCell = 40075.0f / float(mask.width);

        std::vector<char> out(HeaderSize, 0);
        const char magic[4] = {0x0e, 0x03, 0x13, 0x01};
        std::copy(std::begin(magic), std::end(magic), out.begin());
        out[28] = char(HeaderSize >> 8);
        out[29] = char(HeaderSize & 0xFF);
        out.reserve(out.size() + std::size_t(grid.rows) * std::size_t(grid.columns) * (floatCells ? 4 : 2) + TrailerSize);
        for (int r = 0; r < grid.rows; ++r) {
            const float lat = 90.0f - (float(r) + 0.5f) * 180.0f / float(grid.rows);
            for (int c = 0; c < grid.columns; ++c) {
                const float lon = -180.0f + (float(c) + 0.5f) * 360.0f / float(grid.columns);
                const int mr = r / scale, mc = c / scale;
                const bool noData = mask.Land(mr, mc) || lat > 80.0f || lat < -70.0f;
                const float logValue = noData ? 0 : LogChlorophyll(lat, lon, distance[std::size_t(mr) * mask.width + mc], kmPerCell);
                if (floatCells)
                    PutBigEndian(out, std::bit_cast<std::uint32_t>(noData ? FillValue : std::pow(10.0f, logValue)), 4);
                else
                    PutBigEndian(out, noData ? FillIndex : IndexOf(logValue), 2);
            }
        }
        out.resize(out.size() + TrailerSize, 0);
        std::ofstream file(argv[4], std::ios::binary);
        file.write(out.data(), std::streamsize(out.size()));
        if (!file)
            throw std::runtime_error(std::string("cannot write ") + argv[4]);
    } catch (const std::exception& e) {
        std::cerr << "make_demo_product: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
