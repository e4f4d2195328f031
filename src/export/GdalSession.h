// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gdal.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class GDALDataset;

namespace quorin {

class TAtomicFile;

// Loads the few GDAL drivers the exports use, once: GeoTIFF, PNG and the
// in-memory one. The plugins of every other format would cost time for
// nothing, and no side file of GDAL's own (.aux.xml) may appear beside a
// temporary, where no rename would take it along.
void PrepareGdal();

// Collects the first of GDAL's errors on this thread while it lives: the
// cause, where the errors after it only tell what then failed too (a full
// disk is "File too large", then "Write error at scanline ...").
class TGdalErrors {
public:
    TGdalErrors();
    ~TGdalErrors();
    TGdalErrors(const TGdalErrors&) = delete;
    TGdalErrors& operator=(const TGdalErrors&) = delete;

    bool Failed() const { return FFailed; }
    // EFileNotWritten for the file, with GDAL's first words as the reason,
    // or `what` when GDAL said nothing.
    [[noreturn]] void Throw(const TAtomicFile& file, const char* what) const;

private:
    static void Note(int kind, int number, const char* message);

    bool FFailed = false;
    std::string FFirst;
};

struct TDatasetCloser {
    void operator()(GDALDataset* dataset) const;
};
using TDataset = std::unique_ptr<GDALDataset, TDatasetCloser>;

// The options every GeoTIFF of ours is made with beside a writer's own.
using TCreationOptions = std::vector<std::pair<const char*, const char*>>;

// A GeoTIFF at the temporary of `file`, tiled in squares of `tileSide`,
// deflate-compressed, BigTIFF when the size asks for it and compressed on
// every processor, plus `extra` (the predictor, the bands' meaning...).
// EFileNotWritten with GDAL's words when it cannot be made.
TDataset CreateTiledGeoTiff(const TAtomicFile& file, int width, int height, int bands, GDALDataType type,
                            int tileSide, const TCreationOptions& extra, const TGdalErrors& errors);

} // namespace quorin
