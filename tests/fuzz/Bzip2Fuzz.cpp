// Decompresses arbitrary bytes as a .bz2 file through the sequential route
// and the parallel one, which must agree: the same bytes, or the same error
// (class and message). Either disagreement or a crash is a finding.
#include "BZ2files.h"
#include "BZip2.h"
#include "FileStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct TOutcome {
    std::string Error; // empty when the decompression succeeded
    std::uint64_t Written = 0;
    std::vector<char> Bytes;
};

class TScratch {
public:
    TScratch()
    {
        char pattern[] = "/tmp/quorin-bzip2-fuzz-XXXXXX";
        const int handle = ::mkstemp(pattern);
        if (handle < 0)
            std::abort();
        ::close(handle);
        FInput = pattern;
        FOutput = ::memfd_create("bzip2-fuzz-output", 0);
        if (FOutput < 0)
            std::abort();
    }
    ~TScratch() { std::remove(FInput.c_str()); }

    void SetInput(const std::uint8_t* data, std::size_t size)
    {
        std::FILE* file = std::fopen(FInput.c_str(), "wb");
        if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size))
            std::abort();
        std::fclose(file);
    }

    TOutcome Run(quorin::TBZ2Route route)
    {
        TOutcome outcome;
        if (::ftruncate(FOutput, 0) != 0 || ::lseek(FOutput, 0, SEEK_SET) != 0)
            std::abort();
        quorin::TBZ2Options options;
        options.Route = route;
        options.Workers = 2;
        try {
            outcome.Written = quorin::DecompressBZ2Into(FInput, FOutput, options);
        } catch (const std::exception& error) {
            outcome.Error = std::string(typeid(error).name()) + ": " + error.what();
            return outcome;
        }
        outcome.Bytes.resize(outcome.Written);
        if (outcome.Written > 0 && ::pread(FOutput, outcome.Bytes.data(), outcome.Written, 0) != ssize_t(outcome.Written))
            std::abort();
        return outcome;
    }

private:
    std::string FInput;
    int FOutput = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TScratch scratch;
    scratch.SetInput(data, size);
    const TOutcome sequential = scratch.Run(quorin::TBZ2Route::Sequential);
    const TOutcome parallel = scratch.Run(quorin::TBZ2Route::Parallel);
    if (sequential.Error != parallel.Error) {
        std::fprintf(stderr, "routes disagree:\n  sequential: %s\n  parallel:   %s\n",
                     sequential.Error.empty() ? "success" : sequential.Error.c_str(),
                     parallel.Error.empty() ? "success" : parallel.Error.c_str());
        std::abort();
    }
    if (sequential.Error.empty() && (sequential.Written != parallel.Written || sequential.Bytes != parallel.Bytes)) {
        std::fprintf(stderr, "routes disagree: %llu bytes against %llu\n",
                     static_cast<unsigned long long>(sequential.Written),
                     static_cast<unsigned long long>(parallel.Written));
        std::abort();
    }
    return 0;
}
