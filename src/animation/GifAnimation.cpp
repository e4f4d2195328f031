// SPDX-License-Identifier: GPL-3.0-or-later
#include "GifAnimation.h"

#include "AtomicFile.h"
#include "Bitmap.h"
#include "GifPalette.h"

#include <gif_lib.h>

#include <exception>
#include <memory>

namespace quorin {

namespace {

// GIF delays count hundredths of a second. Frame i ends at the hundredth
// nearest to (i + 1) / fps, so the rounding of one frame is made up by the
// next and the whole runs as long as it should (at 30 frames per second:
// 3, 4, 3, 3, 4, 3, ...).
int EndOfFrame(long long index, int framesPerSecond)
{
    return int((index * 100 + framesPerSecond / 2) / framesPerSecond);
}

int DelayOf(long long index, int framesPerSecond)
{
    return EndOfFrame(index + 1, framesPerSecond) - EndOfFrame(index, framesPerSecond);
}

// Closing writes the trailer, into a temporary that is removed anyway when
// the file was not finished.
struct TGifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

class TGifAnimation : public TAnimationWriter {
public:
    TGifAnimation(const std::string& path, const TAnimationSettings& settings);

    void AddFrame(const TBitmap& frame) override;
    void Finish() override;

private:
    static int Output(GifFileType* gif, const GifByteType* bytes, int size);
    [[noreturn]] void Fail(int gifError);
    void Check(int result);
    void PutLoopForever();
    void PutDelay(int hundredths);
    void PutImage(const TGifFrame& frame);
    void CheckOpen() const;

    std::string FPath;
    TAnimationSettings FSettings;
    TAtomicFile FFile;
    std::exception_ptr FWriteFailure; // what the atomic file raised under giflib
    long long FFrames = 0;
    bool FClosed = false; // finished, or a write failed
    // Owned, so that a constructor that fails half way closes it too; last,
    // so that its closing writes while the file and the failure slot live.
    std::unique_ptr<GifFileType, TGifCloser> FGif;
};

TGifAnimation::TGifAnimation(const std::string& path, const TAnimationSettings& settings)
    : FPath(path), FSettings(settings), FFile(path)
{
    int error = 0;
    FGif.reset(EGifOpen(this, &TGifAnimation::Output, &error));
    if (!FGif)
        Fail(error);
    // The loop and the delays are GIF89a extensions.
    EGifSetGifVersion(FGif.get(), true);
    Check(EGifPutScreenDesc(FGif.get(), settings.Width, settings.Height, 8, 0, nullptr));
    PutLoopForever();
}

int TGifAnimation::Output(GifFileType* gif, const GifByteType* bytes, int size)
{
    auto* self = static_cast<TGifAnimation*>(gif->UserData);
    try {
        self->FFile.Write(bytes, std::size_t(size));
        return size;
    } catch (...) {
        self->FWriteFailure = std::current_exception();
        return 0;
    }
}

void TGifAnimation::Fail(int gifError)
{
    const std::string message = "Cannot write the animation " + FPath;
    if (FWriteFailure) {
        try {
            std::rethrow_exception(FWriteFailure);
        } catch (const std::exception& failure) {
            FailAnimation(message, InnermostReason(failure));
        }
    }
    const char* text = GifErrorString(gifError);
    FailAnimation(message, text ? text : "The GIF encoder failed");
}

void TGifAnimation::Check(int result)
{
    if (result == GIF_ERROR)
        Fail(FGif ? FGif->Error : 0);
}

// The application extension that makes players start over at the end,
// without end (a count of 0).
void TGifAnimation::PutLoopForever()
{
    static const GifByteType Application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType LoopCount[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(FGif.get(), APPLICATION_EXT_FUNC_CODE));
    Check(EGifPutExtensionBlock(FGif.get(), sizeof Application, Application));
    Check(EGifPutExtensionBlock(FGif.get(), sizeof LoopCount, LoopCount));
    Check(EGifPutExtensionTrailer(FGif.get()));
}

void TGifAnimation::PutDelay(int hundredths)
{
    GraphicsControlBlock control{};
    // Every frame covers the whole screen: what it leaves is replaced anyway.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = hundredths;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    const size_t size = EGifGCBToExtension(&control, bytes);
    Check(EGifPutExtension(FGif.get(), GRAPHICS_EXT_FUNC_CODE, int(size), bytes));
}

void TGifAnimation::PutImage(const TGifFrame& frame)
{
    std::vector<GifColorType> colours(frame.Colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {frame.Colours[i].Red, frame.Colours[i].Green, frame.Colours[i].Blue};
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    if (!map)
        Fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    // giflib keeps a copy of the table.
    const int described = EGifPutImageDesc(FGif.get(), 0, 0, FSettings.Width, FSettings.Height, false, map);
    GifFreeMapObject(map);
    Check(described);
    auto* row = const_cast<GifPixelType*>(frame.Indices.data());
    for (std::int32_t y = 0; y < FSettings.Height; ++y, row += FSettings.Width)
        Check(EGifPutLine(FGif.get(), row, FSettings.Width));
}

// Finish ends the writer, and so does a failed write: the encoder's state
// and the file's end are unknown then, and a file finished from them would
// look whole and be damaged.
void TGifAnimation::CheckOpen() const
{
    RefuseIfClosed(FClosed, FPath);
}

void TGifAnimation::AddFrame(const TBitmap& bitmap)
{
    CheckOpen();
    RefuseOtherSizes(bitmap, FSettings, FPath);
    try {
        PutDelay(DelayOf(FFrames, FSettings.FramesPerSecond));
        PutImage(MakeGifFrame(bitmap));
    } catch (...) {
        FClosed = true;
        throw;
    }
    ++FFrames;
}

void TGifAnimation::Finish()
{
    CheckOpen();
    FClosed = true;
    int error = 0;
    GifFileType* gif = FGif.release(); // closed (and freed) below whatever it says
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        Fail(error);
    try {
        FFile.Commit();
    } catch (const std::exception& failure) {
        FailAnimation("Cannot write the animation " + FPath, InnermostReason(failure));
    }
}

} // namespace

std::unique_ptr<TAnimationWriter> OpenGifAnimation(const std::string& path, const TAnimationSettings& settings)
{
    try {
        return std::make_unique<TGifAnimation>(path, settings);
    } catch (const EFileNotWritten& failure) {
        FailAnimation("Cannot write the animation " + path, InnermostReason(failure));
    }
}

} // namespace quorin
