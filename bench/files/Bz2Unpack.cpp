// SPDX-License-Identifier: GPL-3.0-or-later
// Decompresses one .bz2 file into a new file, the way the product loader
// does, so that the whole process can be timed beside other tools:
//   bz2_unpack [--sequential|--parallel] INPUT OUTPUT
// Without a route option the size of the input chooses it.
#include "BZ2files.h"

#include <cstring>
#include <exception>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    quorin::TBZ2Options options;
    int first = 1;
    if (argc == 4 && std::strcmp(argv[1], "--sequential") == 0)
        options.Route = quorin::TBZ2Route::Sequential;
    else if (argc == 4 && std::strcmp(argv[1], "--parallel") == 0)
        options.Route = quorin::TBZ2Route::Parallel;
    else if (argc != 3) {
        std::cerr << "usage: bz2_unpack [--sequential|--parallel] INPUT OUTPUT\n";
        return 2;
    }
    if (argc == 4)
        first = 2;
    const int output = ::open(argv[first + 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        std::cerr << "cannot create " << argv[first + 1] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    try {
        const std::uint64_t written = quorin::DecompressBZ2Into(argv[first], output, options);
        ::close(output);
        std::cout << written << " bytes\n";
    } catch (const std::exception& error) {
        ::close(output);
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
