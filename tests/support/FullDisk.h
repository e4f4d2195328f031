// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ways to make writes fail as on a full disk, for the tests of what a
// failed write leaves behind.
#include "TempDir.h"

#include <csignal>
#include <string>

#include <sys/mount.h>
#include <sys/resource.h>

// A small file system of its own in a fresh folder: only a root test run
// may mount one, others skip what needs it.
class TSmallDisk {
public:
    explicit TSmallDisk(const std::string& size)
    {
        FMounted = ::mount("tmpfs", FFolder.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           ("size=" + size).c_str()) == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(FFolder.Path().c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return FMounted; }
    std::string File(const std::string& name) const { return FFolder.File(name); }
    const std::filesystem::path& Path() const { return FFolder.Path(); }

private:
    TempDir FFolder;
    bool FMounted = false;
};

// A limit on the size of the files this process writes, for as long as it
// lives: a write past it fails with "File too large" instead of the signal
// ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FBefore);
        const rlimit limit{bytes, FBefore.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FSignal);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FBefore{};
    void (*FSignal)(int) = SIG_DFL;
};
