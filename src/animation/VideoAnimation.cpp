// SPDX-License-Identifier: GPL-3.0-or-later
#include "VideoAnimation.h"

#include "AtomicFile.h"
#include "Bitmap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdarg>
#include <memory>
#include <mutex>

namespace quorin {

namespace {

struct TCodecChoice {
    const char* Encoder;   // libavcodec's name for it
    const char* Container; // libavformat's name for the muxer
};

TCodecChoice ChoiceFor(TVideoCodec codec)
{
    if (codec == TVideoCodec::VP9)
        return {"libvpx-vp9", "webm"};
    return {"libx264", "mp4"};
}

std::string AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The libraries' last error on this thread, without their "[codec @ 0x...]"
// prefix: the reason a failed step gives, after the error's own text.
thread_local std::string LastLibraryError;

void KeepLibraryError(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024] = {};
    int printPrefix = 0;
    av_log_format_line(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    LastLibraryError = text;
}

// The libraries write their statistics and errors to the standard error,
// which is the person's: they are kept instead, and an error reaches the
// person as the reason of the failure it caused.
void QuietenLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(KeepLibraryError); });
}

struct TFormatCloser {
    void operator()(AVFormatContext* format) const
    {
        if (format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
struct TCodecFreer {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct TScaleFreer {
    void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};
struct TFrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

class TVideoAnimation : public TAnimationWriter {
public:
    TVideoAnimation(const std::string& path, const TAnimationSettings& settings, TVideoCodec codec);

    void AddFrame(const TBitmap& frame) override;
    void Finish() override;

private:
    [[noreturn]] void Fail(const std::string& reason) const;
    void Check(int result, const char* step) const;
    void OpenEncoder(TVideoCodec codec);
    void OpenOutput(TVideoCodec codec);
    // Sends `frame` (nullptr: the end) and writes every packet it yields.
    void Encode(const AVFrame* frame);
    void CheckOpen() const;

    std::string FPath;
    TAnimationSettings FSettings;
    // Declared first, so destroyed last: the temporary goes once the
    // libraries have let go of it.
    TAtomicFile FFile;
    std::string FUrl; // the temporary, for libavformat
    // Owned, so that a constructor that fails half way frees them too.
    std::unique_ptr<AVFormatContext, TFormatCloser> FFormat;
    std::unique_ptr<AVCodecContext, TCodecFreer> FCodec;
    AVStream* FStream = nullptr; // the format's
    std::unique_ptr<SwsContext, TScaleFreer> FScale;
    std::unique_ptr<AVFrame, TFrameFreer> FFrame;
    std::unique_ptr<AVPacket, TPacketFreer> FPacket;
    std::int64_t FNext = 0;
    bool FClosed = false; // finished, or a write failed
};

TVideoAnimation::TVideoAnimation(const std::string& path, const TAnimationSettings& settings, TVideoCodec codec)
    // The file protocol named outright, so that a colon in the folder is
    // never taken for another protocol.
    : FPath(path), FSettings(settings), FFile(path), FUrl("file:" + FFile.TemporaryPath())
{
    QuietenLibraries();
    OpenEncoder(codec);
    OpenOutput(codec);
    FFrame.reset(av_frame_alloc());
    FPacket.reset(av_packet_alloc());
    if (!FFrame || !FPacket)
        Fail("Out of memory");
    FFrame->format = AV_PIX_FMT_YUV420P;
    FFrame->width = settings.Width;
    FFrame->height = settings.Height;
    Check(av_frame_get_buffer(FFrame.get(), 0), "allocating a frame");
    FScale.reset(sws_getContext(settings.Width, settings.Height, AV_PIX_FMT_BGR24, settings.Width, settings.Height,
                            AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!FScale)
        Fail("The colour conversion to YUV 4:2:0 is not available");
}

void TVideoAnimation::Fail(const std::string& reason) const
{
    FailAnimation("Cannot write the animation " + FPath, reason);
}

void TVideoAnimation::Check(int result, const char* step) const
{
    if (result >= 0) {
        LastLibraryError.clear(); // said of a step that went well after all
        return;
    }
    Fail(AvErrorText(result) + " (" + step + ")" + (LastLibraryError.empty() ? "" : ": " + LastLibraryError));
}

void TVideoAnimation::OpenEncoder(TVideoCodec codec)
{
    const TCodecChoice choice = ChoiceFor(codec);
    const AVCodec* encoder = avcodec_find_encoder_by_name(choice.Encoder);
    if (!encoder)
        Fail(std::string("This system's libavcodec has no ") + choice.Encoder + " encoder");
    FCodec.reset(avcodec_alloc_context3(encoder));
    if (!FCodec)
        Fail("Out of memory");
    FCodec->width = FSettings.Width;
    FCodec->height = FSettings.Height;
    FCodec->pix_fmt = AV_PIX_FMT_YUV420P;
    FCodec->time_base = {1, FSettings.FramesPerSecond};
    FCodec->framerate = {FSettings.FramesPerSecond, 1};
    // A key frame every two seconds: seeking stays quick, the file small.
    FCodec->gop_size = 2 * FSettings.FramesPerSecond;
    // What the conversion makes: studio range, the standard-definition
    // matrix; said in the file so that players undo it the same way.
    FCodec->color_range = AVCOL_RANGE_MPEG;
    FCodec->colorspace = AVCOL_SPC_SMPTE170M;
    FCodec->color_primaries = AVCOL_PRI_SMPTE170M;
    FCodec->color_trc = AVCOL_TRC_SMPTE170M;
    FCodec->thread_count = 0; // as many as the encoder finds useful
    // Constant quality: maps with fine coastlines and labels want a
    // quality a fixed bit rate would give only to the easy frames.
    if (codec == TVideoCodec::VP9) {
        FCodec->bit_rate = 0;
        av_opt_set(FCodec->priv_data, "crf", "30", 0);
        av_opt_set(FCodec->priv_data, "deadline", "good", 0);
        av_opt_set(FCodec->priv_data, "cpu-used", "4", 0);
        av_opt_set(FCodec->priv_data, "row-mt", "1", 0);
        // No frames held back for look-ahead: the default 25 cost some 60 MB
        // at 1280x720, and the memory of an animation must not depend on
        // anything but the size of one product and one frame.
        av_opt_set(FCodec->priv_data, "lag-in-frames", "0", 0);
    } else {
        av_opt_set(FCodec->priv_data, "crf", "20", 0);
        av_opt_set(FCodec->priv_data, "preset", "fast", 0);
        // A look-ahead of 10 frames, not the preset's 30, for the same reason.
        av_opt_set(FCodec->priv_data, "rc-lookahead", "10", 0);
    }
}

void TVideoAnimation::OpenOutput(TVideoCodec codec)
{
    const TCodecChoice choice = ChoiceFor(codec);
    AVFormatContext* format = nullptr;
    Check(avformat_alloc_output_context2(&format, nullptr, choice.Container, FUrl.c_str()), "choosing the container");
    FFormat.reset(format);
    if (FFormat->oformat->flags & AVFMT_GLOBALHEADER)
        FCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(FCodec.get(), FCodec->codec, nullptr), choice.Encoder);
    FStream = avformat_new_stream(FFormat.get(), nullptr);
    if (!FStream)
        Fail("Out of memory");
    Check(avcodec_parameters_from_context(FStream->codecpar, FCodec.get()), "describing the stream");
    FStream->time_base = FCodec->time_base;
    FStream->avg_frame_rate = FCodec->framerate;
    FStream->r_frame_rate = FCodec->framerate;
    Check(avio_open(&FFormat->pb, FUrl.c_str(), AVIO_FLAG_WRITE), "opening the temporary file");
    AVDictionary* options = nullptr;
    // The index goes to the front of an MP4 at the end, so that a player
    // or browser can start before it has the whole file.
    if (codec == TVideoCodec::H264)
        av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(FFormat.get(), &options);
    av_dict_free(&options);
    Check(written, "writing the header");
}

void TVideoAnimation::Encode(const AVFrame* frame)
{
    Check(avcodec_send_frame(FCodec.get(), frame), "encoding");
    for (;;) {
        const int received = avcodec_receive_packet(FCodec.get(), FPacket.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        Check(received, "encoding");
        av_packet_rescale_ts(FPacket.get(), FCodec->time_base, FStream->time_base);
        FPacket->stream_index = FStream->index;
        Check(av_interleaved_write_frame(FFormat.get(), FPacket.get()), "writing");
    }
}

// Finish ends the writer, and so does a failed write: the encoder's state
// and the file's end are unknown then, and a file finished from them would
// look whole and be damaged.
void TVideoAnimation::CheckOpen() const
{
    RefuseIfClosed(FClosed, FPath);
}

void TVideoAnimation::AddFrame(const TBitmap& bitmap)
{
    CheckOpen();
    RefuseOtherSizes(bitmap, FSettings, FPath);
    try {
        // The encoder may still hold the previous frame's buffer.
        Check(av_frame_make_writable(FFrame.get()), "allocating a frame");
        const std::uint8_t* source[1] = {bitmap.Bits()};
        const int sourceStride[1] = {int(bitmap.Stride())};
        sws_scale(FScale.get(), source, sourceStride, 0, bitmap.Height(), FFrame->data, FFrame->linesize);
        FFrame->pts = FNext++;
        Encode(FFrame.get());
    } catch (...) {
        FClosed = true;
        throw;
    }
}

void TVideoAnimation::Finish()
{
    CheckOpen();
    FClosed = true;
    Encode(nullptr);
    Check(av_write_trailer(FFormat.get()), "writing the index");
    // A write that failed on the way (a full disk) shows here at the latest.
    if (FFormat->pb->error < 0)
        Check(FFormat->pb->error, "writing");
    Check(avio_closep(&FFormat->pb), "closing the file");
    try {
        FFile.Commit();
    } catch (const std::exception& failure) {
        Fail(InnermostReason(failure));
    }
}

} // namespace

std::unique_ptr<TAnimationWriter> OpenVideoAnimation(const std::string& path, const TAnimationSettings& settings,
                                                     TVideoCodec codec)
{
    try {
        return std::make_unique<TVideoAnimation>(path, settings, codec);
    } catch (const EFileNotWritten& failure) {
        FailAnimation("Cannot write the animation " + path, InnermostReason(failure));
    }
}

} // namespace quorin
