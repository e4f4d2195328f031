// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BandChoice.h"
#include "PointCell.h"
#include "ProductModel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorin {

struct TReadOptions {
    TReadOptions() = default;
    // Only the variable, the rest as by default.
    TReadOptions(std::string variable) : Variable(std::move(variable)) {}

    // The variable to show; empty: the reader's own choice (chlor_a first).
    std::string Variable;
    // The band of a variable stacked on a third axis (a reflectance cube);
    // a variable of one grid has none to choose.
    TBandChoice Band;
    // Asked between bands of rows; true stops the read with ELoadCancelled.
    std::function<bool()> Cancelled;
    // netCDF-4 files are read by a helper program (see NetCdfIsolatedRead.h).
    // How long it may go without a sign of progress before it is taken for
    // hung; zero: by the file's size.
    std::chrono::milliseconds HelperStallLimit{0};
    // The helper to run; empty: the one installed with the program.
    std::string HelperProgram;
};

// What a reader made of a file. A file that is read but cannot be shown
// whole still gives a model (its grid, no cells) and a notice for the
// person; a file that cannot be read at all raises instead.
struct TReadResult {
    std::shared_ptr<TProductModel> Model;
    std::string Notice;       // "" when all is well
    std::string NoticeReason; // what lies behind the notice, when known
    // Remarks on a product that is shown all the same ("N of M chunks are
    // not stored; their cells are missing"), for TLoadFeedback::ShowNote.
    std::vector<std::string> Notes;
};

// A product read for one point: the product as a read describes it, but
// without its cells (Rows 0 when the file holds no grid; the notice of one
// that cannot be shown whole), and the cell that holds the point with its
// value (PointCell.h; nothing inside when there is a notice).
struct TProductPoint {
    TReadResult Read;
    TPointCell Cell;
};

class TNetCdfPointSession;

// One file format. Readers are asked in turn by the file's first bytes; the
// raw layout takes whatever no other reader claims.
class TProductReader {
public:
    virtual ~TProductReader() = default;
    virtual const char* Name() const = 0;
    // `head` holds the file's first bytes (fewer than `HeadSize` for a short
    // file).
    virtual bool Accepts(const std::uint8_t* head, std::size_t size) const = 0;
    virtual TReadResult Read(const std::string& path, const TReadOptions& options) const = 0;
    // The product and its one cell at the point, reading as little of the
    // file as the format allows; netCDF-4 files through `netCdf`. By
    // default the whole product is read and the cell taken from it.
    virtual TProductPoint ReadPoint(const std::string& path, const TReadOptions& options, double lat, double lon,
                                    TNetCdfPointSession& netCdf) const;

    static constexpr std::size_t HeadSize = 8;
};

// Reads a product with the first reader that accepts its first bytes. A
// folder or a file that is not a regular file raises EProductFile at once,
// without opening it for reading (a FIFO would block).
TReadResult ReadProduct(const std::string& path, const TReadOptions& options = {});

// ReadProduct for one point (see TProductReader::ReadPoint).
TProductPoint ReadProductPoint(const std::string& path, const TReadOptions& options, double lat, double lon,
                               TNetCdfPointSession& netCdf);

// The point of a product read whole: its cell at the point and the value
// the model gives it; the cells are then let go. A mapped file found cut
// short meanwhile gives the notice of one, and no cell.
TProductPoint PointOfProduct(TReadResult read, double lat, double lon);

// The same from a file's bytes held in memory; `name` stands for the file
// (it chooses the raw layout's cell encoding and names it in messages).
// The model's cells may point into `bytes`: the caller keeps them alive.
TReadResult ReadProductBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                             const TReadOptions& options = {});

} // namespace quorin
