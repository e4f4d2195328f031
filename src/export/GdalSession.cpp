// SPDX-License-Identifier: GPL-3.0-or-later
#include "GdalSession.h"

#include "AtomicFile.h"
#include "ProductError.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>

#include <cctype>
#include <mutex>

namespace quorin {

namespace {

// The TIFF library puts the name of its function before its words
// ("_tiffWriteProc:File too large"): a person needs only the words.
std::string PlainWords(const std::string& message)
{
    // Without a colon, or with one at the very start, there is no function name to cut off.
    const auto colon = message.find(':');
    if (colon == std::string::npos || colon == 0)
        return message;
    // Only letters, digits and underscores make a function name. A message with a space before its
    // colon is a sentence and stays whole.
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(message[i])) && message[i] != '_')
            return message;
    const auto words = message.find_first_not_of(' ', colon + 1);
    // Nothing after the colon gives an empty text, for which Throw falls back to its own words.
    return words == std::string::npos ? std::string() : message.substr(words);
}

} // namespace

void PrepareGdal()
{
    static std::once_flag once;
    // Exports may start on several threads at once; the later ones wait here until the drivers are
    // registered.
    std::call_once(once, [] {
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        GDALRegister_GTiff();
        GDALRegister_PNG();
        GDALRegister_MEM();
    });
}

TGdalErrors::TGdalErrors()
{
    // GDAL keeps a stack of handlers for each thread and holds `this` as the handler's data, so
    // the object must stay at its address.
    CPLPushErrorHandlerEx(
        [](CPLErr kind, CPLErrorNum number, const char* message) { Note(int(kind), int(number), message); }, this);
}

TGdalErrors::~TGdalErrors()
{
    // Takes the top handler off this thread's stack, so these objects must end on the thread that
    // made them, the latest first.
    CPLPopErrorHandler();
}

void TGdalErrors::Note(int kind, int, const char* message)
{
    auto* self = static_cast<TGdalErrors*>(CPLGetErrorHandlerUserData());
    // Warnings and debug messages rank below CE_Failure and do not count as a failure.
    if (self == nullptr || kind < CE_Failure || self->FFailed)
        return;
    self->FFailed = true;
    self->FFirst = message ? message : "";
}

void TGdalErrors::Throw(const TAtomicFile& file, const char* what) const
{
    const std::string said = PlainWords(FFirst);
    ThrowWithReason(EFileNotWritten("Cannot write " + file.Target()), said.empty() ? std::string(what) : said);
}

void TDatasetCloser::operator()(GDALDataset* dataset) const
{
    // Closing writes out what is still held. The result is not looked at here, so a TGdalErrors
    // must outlive the dataset for a failure to be noticed.
    GDALClose(dataset);
}

TDataset CreateTiledGeoTiff(const TAtomicFile& file, int width, int height, int bands, GDALDataType type,
                            int tileSide, const TCreationOptions& extra, const TGdalErrors& errors)
{
    // Finds the driver only after PrepareGdal has registered it, so a writer calls that first.
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (driver == nullptr)
        errors.Throw(file, "GDAL has no GeoTIFF driver");
    // Each call may move the list, so its result must replace the pointer. A name already set is
    // replaced: `extra` overrides the options above it, while BIGTIFF and NUM_THREADS below
    // override `extra`.
    char** options = nullptr;
    options = CSLSetNameValue(options, "TILED", "YES");
    const std::string side = std::to_string(tileSide);
    options = CSLSetNameValue(options, "BLOCKXSIZE", side.c_str());
    options = CSLSetNameValue(options, "BLOCKYSIZE", side.c_str());
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    for (const auto& [name, value] : extra)
        options = CSLSetNameValue(options, name, value);
    // A whole 4 km grid is 150 MB of float32, yet a larger region may come.
    options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
    options = CSLSetNameValue(options, "NUM_THREADS", "ALL_CPUS");
    TDataset dataset(driver->Create(file.TemporaryPath().c_str(), width, height, bands, type, options));
    // Freed before the test, so that the throw does not leak the list.
    CSLDestroy(options);
    if (!dataset)
        errors.Throw(file, "GDAL could not create the file");
    return dataset;
}

} // namespace quorin
