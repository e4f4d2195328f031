// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

namespace quorin {

class TMapping;

// A pixel's position as the engine gives it, widened to double.
struct TNode {
    double Lon = 0, Lat = 0;
    bool Located = false;
};

// The engine's position of pixel (x, y): located only where PixelToGeo gives
// a finite position and the view holds the world there once.
TNode EnginePosition(TMapping& mapping, std::int32_t x, std::int32_t y);

// The engine's positions at every Step-th pixel of a view, reaching Apron
// nodes beyond each of its edges so that every block of Step x Step pixels
// in the view has two rings of nodes around it. Rows of nodes are filled
// independently (by any thread, each through its own mapping), then only
// read.
class TViewLattice {
public:
    static constexpr std::int32_t Step = 16;
    static constexpr std::int32_t Apron = 2;

    TViewLattice(std::int32_t width, std::int32_t height);

    // Blocks across and down the view.
    std::int32_t BlockColumns() const { return FBlockColumns; }
    std::int32_t BlockRows() const { return FBlockRows; }
    // Rows of nodes to fill, 0 to NodeRows() - 1.
    std::int32_t NodeRows() const { return FNodeRows; }
    void FillRow(TMapping& mapping, std::int32_t nodeRow);

    // The node at pixel (i * Step, j * Step), for -Apron <= i <= BlockColumns() + Apron
    // and likewise j.
    const TNode& At(std::int32_t i, std::int32_t j) const
    {
        return FNodes[std::size_t(j + Apron) * std::size_t(FNodeColumns) + std::size_t(i + Apron)];
    }

private:
    std::int32_t FBlockColumns, FBlockRows, FNodeColumns, FNodeRows;
    std::vector<TNode> FNodes;
};

} // namespace quorin
