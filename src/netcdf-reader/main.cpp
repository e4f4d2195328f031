// SPDX-License-Identifier: GPL-3.0-or-later
// quorin-netcdf-reader: reads one netCDF-4 file for the quorin process that
// started it, so that a damaged file that crashes or hangs the HDF5 library
// takes only this process with it. Not meant to be run by hand:
//   quorin-netcdf-reader (--file PATH | --descriptor N) --name NAME --parent PID [--variable NAME]
//     [--wavelength NM | --band N]
// with the memory file for the cells open as descriptor 3 and the pipe for
// the report as descriptor 4 (see NetCdfHelperServe.h); or, serving the
// points of many files one after another,
//   quorin-netcdf-reader --serve points --parent PID
// with the requests on standard input and the report as descriptor 4.
#include "NetCdfHelperServe.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

// In a sanitizer build a finding ends the helper with a signal, as a crash
// does, instead of an exit status the starting process cannot tell apart.
extern "C" const char* __asan_default_options()
{
    return "abort_on_error=1:detect_leaks=0";
}

namespace {

constexpr int CellsDescriptor = 3;
constexpr int ReportDescriptor = 4;
constexpr int RequestDescriptor = 0;

int Usage()
{
    std::fputs("quorin-netcdf-reader reads netCDF-4 files for quorin; it is not meant to be run by hand.\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    quorin::THelperRequest request;
    long parent = -1;
    std::string serve;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--file")
            request.Path = argv[i + 1];
        else if (option == "--descriptor")
            request.Descriptor = int(std::strtol(argv[i + 1], nullptr, 10));
        else if (option == "--name")
            request.Name = argv[i + 1];
        else if (option == "--variable")
            request.Variable = argv[i + 1];
        else if (option == "--wavelength")
            request.Band.Wavelength = std::strtod(argv[i + 1], nullptr);
        else if (option == "--band")
            request.Band.Band = int(std::strtol(argv[i + 1], nullptr, 10));
        else if (option == "--serve")
            serve = argv[i + 1];
        else if (option == "--parent")
            parent = std::strtol(argv[i + 1], nullptr, 10);
        else
            return Usage();
    }
    if (serve == "points") {
        if (parent <= 0 || (argc - 1) % 2 != 0 || ::fcntl(ReportDescriptor, F_GETFD) < 0)
            return Usage();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            return 1;
        return quorin::ServeNetCdfPoints(RequestDescriptor, ReportDescriptor);
    }
    if (!serve.empty() || (request.Path.empty() && request.Descriptor < 0) || parent <= 0 || (argc - 1) % 2 != 0 || ::fcntl(CellsDescriptor, F_GETFD) < 0 ||
        ::fcntl(ReportDescriptor, F_GETFD) < 0)
        return Usage();
    if (request.Name.empty())
        request.Name = request.Path.empty() ? "netCDF file" : request.Path;
    // Ends with the thread that started it, even when that one is killed;
    // and gives up when it is already gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return 1;
    return quorin::ServeNetCdfRead(request, CellsDescriptor, ReportDescriptor);
}
