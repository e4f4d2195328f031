// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfIsolatedRead.h"

#include "FileNames.h"
#include "NetCdfHelperProcess.h"
#include "NetCdfHelperProgram.h"
#include "NetCdfHelperProtocol.h"
#include "ProductError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

// The helper's fixed descriptors.
constexpr int CellsSlot = 3;
// The cells and report numbers are not among the arguments Start builds, so the helper has to know
// them already; InputSlot is passed to it, after --descriptor.
constexpr int ReportSlot = 4;
constexpr int InputSlot = 5;

[[noreturn]] void ThrowSystem(const std::string& message, int error)
{
    ThrowWithReason(EProductFile(message), std::strerror(error));
}

// Serves only to scale the stall limit. A failed stat or an empty file counts as 0 rather than
// raising, which leaves the 10 s floor of DefaultStallLimit.
std::uint64_t InputSize(const TIsolatedInput& input)
{
    struct stat info {};
    const int status = input.Descriptor >= 0 ? ::fstat(input.Descriptor, &info) : ::stat(input.Path.c_str(), &info);
    return status == 0 && info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
}

// The wavelength travels with all its digits, so that the helper picks the band this process was asked for.
std::string NumberArgument(double value)
{
    char text[32];
    // Seventeen significant digits bring any double back exactly: 0.1 goes out as
    // 0.10000000000000001. The longest such text has 24 characters, so it fits.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

pid_t Start(const std::string& program, const TIsolatedInput& input, const std::string& name, const TReadOptions& options,
            int cells, int report)
{
    const std::string parent = std::to_string(::getpid());
    std::vector<std::string> arguments = {program, "--name", name, "--parent", parent};
    // Each pair is a descriptor of this process and the number it gets in the helper.
    std::vector<std::pair<int, int>> slots = {{cells, CellsSlot}, {report, ReportSlot}};
    if (input.Descriptor >= 0) {
        // The helper is told the slot, not input.Descriptor, since that number means something
        // only in this process.
        arguments.insert(arguments.end(), {"--descriptor", std::to_string(InputSlot)});
        slots.push_back({input.Descriptor, InputSlot});
    } else {
        arguments.insert(arguments.end(), {"--file", input.Path});
    }
    // An option left unset is not passed at all, so the helper keeps its own default: an empty
    // variable is the reader's choice.
    if (!options.Variable.empty())
        arguments.insert(arguments.end(), {"--variable", options.Variable});
    if (options.Band.Wavelength)
        arguments.insert(arguments.end(), {"--wavelength", NumberArgument(*options.Band.Wavelength)});
    if (options.Band.Band > 0)
        arguments.insert(arguments.end(), {"--band", std::to_string(options.Band.Band)});
    return StartHelper(program, std::move(arguments), slots, name);
}

// The cells the helper left in the memory file, mapped into this process.
void TakeCells(TProductModel& model, int cells)
{
    // The model's shape and the file's size must agree exactly: 1000 cells need 4000 bytes. With a
    // shorter file, touching a mapped page past its end would raise SIGBUS in this process.
    const std::uint64_t bytes = std::uint64_t(model.CellCount()) * sizeof(float);
    struct stat info {};
    if (::fstat(cells, &info) != 0 || std::uint64_t(info.st_size) != bytes)
        ThrowWithReason(EProductFile("The file is damaged: the netCDF library crashed"),
                        "Its reader left " + std::to_string(info.st_size) + " bytes of cells for " + std::to_string(bytes) + ".");
    // The helper's pages, mapped here all at once rather than fault by fault.
    void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, cells, 0);
    if (mapped == MAP_FAILED)
        ThrowSystem("The variable " + model.Variable + " is too large to show", errno);
    model.Cells = static_cast<const std::uint8_t*>(mapped);
    // The mapping outlives the descriptor, which the caller closes on return; the last holder of
    // CellOwner unmaps it, so Cells must not be used beyond that.
    model.CellOwner = std::shared_ptr<const void>(mapped, [bytes](const void* p) { ::munmap(const_cast<void*>(p), bytes); });
}

} // namespace

std::chrono::milliseconds DefaultStallLimit(std::uint64_t bytes)
{
    // In milliseconds, with whole-number division: 25,000,000 bytes give 10000 + 2500, or 12.5 s,
    // and a file under 10,000 bytes adds nothing.
    return std::chrono::milliseconds(10000 + bytes / 10000);
}

TReadResult ReadNetCdfIsolated(const TIsolatedInput& input, const std::string& name, const TReadOptions& options)
{
    const std::string program = options.HelperProgram.empty() ? NetCdfHelperProgram(name) : options.HelperProgram;
    const std::chrono::milliseconds stallLimit =
        options.HelperStallLimit.count() > 0 ? options.HelperStallLimit : DefaultStallLimit(InputSize(input));

    // Starts out empty; the helper sizes it once it knows the cell count.
    const TDescriptor cells(::memfd_create("quorin-netcdf-cells", MFD_CLOEXEC));
    if (!cells.Valid())
        ThrowSystem("Cannot read " + FileNamePart(name) + ": no memory for its cells", errno);
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        ThrowSystem("Cannot read " + FileNamePart(name) + ": the netCDF-4 reader cannot be started", errno);
    const TDescriptor listening(ends[0]);
    TDescriptor telling(ends[1]);

    THelperChild child(Start(program, input, name, options, cells.Get(), telling.Get()));
    // While a writing end stayed open here, the pipe would never report its end after the helper
    // died.
    telling.Close(); // the helper's end alone: its end of the pipe closes with it
    THelperMessages messages;
    const THelperMessage answer =
        WaitForAnswer(child, listening.Get(), messages, THelperMessageKind::Result, options.Cancelled, stallLimit);
    TReadResult result = DecodeHelperAnswer([&] { return DecodeResult(answer.Body); });
    child.End(); // all is said; its exit would only tear down what the mapping keeps
    // The model is handed out as const, but nobody else holds it yet, so the name and cells that
    // the message leaves out can still be filled in.
    auto model = std::const_pointer_cast<TProductModel>(result.Model);
    model->FileName = name;
    TakeCells(*model, cells.Get());
    return result;
}

} // namespace quorin
