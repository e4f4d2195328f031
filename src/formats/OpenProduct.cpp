// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenProduct.h"

#include "CompressedTwin.h"
#include "LoadFeedback.h"
#include "MemoryTwin.h"
#include "ProductError.h"

#include <optional>

namespace quorin {

namespace {

// The readers ask the feedback between bands whether to stop.
TReadOptions AskingFeedback(const TReadOptions& read, TLoadFeedback& feedback)
{
    TReadOptions asking = read;
    if (!asking.Cancelled)
        asking.Cancelled = [&feedback] { return feedback.Cancelled(); };
    return asking;
}

// Runs the .bz2 stage, turning its failures into the message that names
// the product; a cancel stays a cancel.
template <class Stage>
auto Decompress(const std::string& path, Stage stage)
{
    try {
        return stage();
    } catch (const ELoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        ThrowWithReason(EDecompressionFailed("Error with file:  " + path), error.what());
    }
}

TOpenedProduct OpenInMemory(const std::string& path, const TOpenOptions& options, TLoadFeedback& feedback)
{
    const TMemoryTwin twin = Decompress(path, [&] { return DecompressIntoMemory(path, feedback); });
    if (feedback.Cancelled())
        throw ELoadCancelled();
    // The twin's name chooses the cell encoding, as it does for a twin on disk.
    TOpenedProduct opened{ReadProductBytes(twin.Bytes.get(), twin.Size, TwinPath(path), AskingFeedback(options.Read, feedback)), path, 0};
    if (auto& model = opened.Read.Model; model && model->HasCells())
        model->CellOwner = std::shared_ptr<const void>(twin.Bytes, twin.Bytes.get());
    return opened;
}

// Through the twin beside the .bz2 (or in the cache), following the rows as they are
// decompressed when someone listens.
TOpenedProduct OpenThroughTwin(const std::string& path, const TOpenOptions& options, TLoadFeedback& feedback)
{
    std::optional<TRawPreview> preview;
    TTwinGrowth growth;
    if (options.EarlyRows) {
        preview.emplace(TwinPath(path), options.EarlyRows);
        growth = [&preview](int handle, std::uint64_t bytesFinal) { preview->Final(handle, bytesFinal); };
    }
    const std::string twin = Decompress(path, [&] { return ResolveCompressedTwin(path, feedback, growth, options.Cache); });
    if (preview)
        preview->Release();
    if (feedback.Cancelled())
        throw ELoadCancelled();
    TOpenedProduct opened{ReadProduct(twin, AskingFeedback(options.Read, feedback)), twin, 0};
    if (preview && opened.Read.Model && preview->Matches(*opened.Read.Model))
        opened.EarlyRowsKept = preview->RowsFinal(); // the same bytes
    return opened;
}

} // namespace

namespace {

TOpenedProduct OpenAnyProduct(const std::string& path, const TOpenOptions& options, TLoadFeedback& feedback)
{
    if (!IsCompressedName(path))
        return {ReadProduct(path, AskingFeedback(options.Read, feedback)), path, 0};
    if (options.Twin == TTwinPolicy::Memory && CurrentTwin(path, options.Cache).empty())
        return OpenInMemory(path, options, feedback);
    return OpenThroughTwin(path, options, feedback);
}

} // namespace

TOpenedProduct OpenProduct(const std::string& path, const TOpenOptions& options, TLoadFeedback& feedback)
{
    TOpenedProduct opened = OpenAnyProduct(path, options, feedback);
    for (const std::string& note : opened.Read.Notes)
        feedback.ShowNote(note);
    return opened;
}

} // namespace quorin
