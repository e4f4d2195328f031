// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfHelperServe.h"

#include "NetCdfFile.h"
#include "NetCdfHelperProtocol.h"
#include "NetCdfProduct.h"
#include "ProductError.h"

#include <cerrno>
#include <memory>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

// The cells in the memory file shared with the starting process, which maps
// the same pages once the read is done: nothing is copied across.
std::shared_ptr<float[]> SharedCells(int descriptor, std::size_t count)
{
    const std::size_t bytes = count * sizeof(float);
    if (::ftruncate(descriptor, off_t(bytes)) != 0)
        throw std::bad_alloc();
    // Populated at once: one call instead of a fault for every page.
    void* cells = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, descriptor, 0);
    if (cells == MAP_FAILED)
        throw std::bad_alloc();
    return std::shared_ptr<float[]>(static_cast<float*>(cells), [bytes](float* mapped) { ::munmap(mapped, bytes); });
}

// The bytes of an inherited memory file, opened in place: the HDF5 library
// resolves a path through /proc/self/fd to the memory file's name, which
// it then cannot open.
class TInputImage {
public:
    explicit TInputImage(int descriptor)
    {
        struct stat info {};
        if (::fstat(descriptor, &info) != 0 || info.st_size <= 0)
            return;
        FSize = std::size_t(info.st_size);
        FData = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (FData == MAP_FAILED)
            FData = nullptr, FSize = 0;
    }
    ~TInputImage()
    {
        if (FData)
            ::munmap(FData, FSize);
    }
    TInputImage(const TInputImage&) = delete;
    TInputImage& operator=(const TInputImage&) = delete;
    const void* Data() const { return FData ? FData : ""; }
    std::size_t Size() const { return FSize; }

private:
    void* FData = nullptr;
    std::size_t FSize = 0;
};

TNetCdfFile OpenInput(const THelperRequest& request, std::unique_ptr<TInputImage>& image)
{
    if (request.Descriptor < 0)
        return TNetCdfFile::Open(request.Path, request.Name);
    image = std::make_unique<TInputImage>(request.Descriptor);
    return TNetCdfFile::OpenMemory(image->Data(), image->Size(), request.Name);
}

} // namespace

int ServeNetCdfRead(const THelperRequest& request, int cellsDescriptor, int reportDescriptor)
{
    THelperReport report(reportDescriptor);
    try {
        std::unique_ptr<TInputImage> image;
        const TNetCdfFile file = OpenInput(request, image);
        report.Progress(0, 0); // opened: the metadata did not hang
        TReadOptions options;
        options.Variable = request.Variable;
        options.Band = request.Band;
        const TReadResult result = ReadNetCdfProduct(
            file, request.Name, options, [cellsDescriptor](std::size_t count) { return SharedCells(cellsDescriptor, count); },
            [&report](std::size_t rowsDone, std::size_t rows) { report.Progress(rowsDone, rows); });
        report.Result(result);
    } catch (const EProductFile& error) {
        report.Failure(true, error.what(), ReasonOf(error));
    } catch (const std::exception& error) {
        report.Failure(false, error.what(), ReasonOf(error));
    }
    return 0;
}

int ServeNetCdfPoints(int requestDescriptor, int reportDescriptor)
{
    THelperReport report(reportDescriptor);
    THelperMessages requests;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::read(requestDescriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0; // the reading process is done
        requests.Append(buffer, std::size_t(got));
        try {
            while (const std::optional<THelperMessage> message = requests.Next()) {
                if (message->Kind != THelperMessageKind::Request)
                    return 2;
                const TPointRequest request = DecodePointRequest(message->Body);
                try {
                    const TNetCdfFile file = TNetCdfFile::Open(request.Path, request.Name);
                    report.Progress(0, 0); // opened: the metadata did not hang
                    report.Point(ReadNetCdfPoint(file, request.Name, request.Variable, request.Band, request.Latitude, request.Longitude));
                } catch (const EProductFile& error) {
                    report.Failure(true, error.what(), ReasonOf(error));
                } catch (const std::exception& error) {
                    report.Failure(false, error.what(), ReasonOf(error));
                }
            }
        } catch (const std::runtime_error&) {
            return 2; // requests that cannot be read: the reading process is not ours
        }
    }
}

} // namespace quorin
