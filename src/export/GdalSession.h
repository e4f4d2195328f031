// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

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

} // namespace quorin
