// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShrinkGuard.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/mman.h>

namespace quorin {

namespace {

// The handler may run on any thread at any moment, so the regions live in a
// fixed table of atomics that it reads without a lock.
constexpr std::size_t Capacity = 256;
// A slot being filled or emptied: no region, but not free either.
constexpr std::uintptr_t Busy = 1;

struct TSlot {
    std::atomic<std::uintptr_t> Base{0};
    std::atomic<std::size_t> Size{0};
    std::atomic<bool> Shrunk{false};
};

std::array<TSlot, Capacity> Slots;
// Handlers currently looking at the table: a region is only released once
// none of them can still be about to map over it.
std::atomic<int> Looking{0};
struct sigaction Previous {};
std::once_flag Installed;

bool Contains(std::uintptr_t base, std::size_t size, std::uintptr_t address)
{
    return base > Busy && address - base < size;
}

// Zero pages over the whole region: reads past the file's new end and reads
// of what is left both give zeros, so no reader mixes old and lost data.
bool ReplaceWithZeros(TSlot& slot, std::uintptr_t address)
{
    const std::uintptr_t base = slot.Base.load();
    const std::size_t size = slot.Size.load();
    if (!Contains(base, size, address))
        return false;
    void* zeros = ::mmap(reinterpret_cast<void*>(base), size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED)
        return false;
    slot.Shrunk.store(true);
    return true;
}

void PassOn(int signal, siginfo_t* info, void* context)
{
    if ((Previous.sa_flags & SA_SIGINFO) != 0 && Previous.sa_sigaction != nullptr) {
        Previous.sa_sigaction(signal, info, context);
        return;
    }
    if (Previous.sa_handler != SIG_DFL && Previous.sa_handler != SIG_IGN) {
        Previous.sa_handler(signal);
        return;
    }
    // The default action: a fault comes back as soon as the faulting
    // instruction runs again; a signal that was sent is sent again.
    ::sigaction(signal, &Previous, nullptr);
    if (info->si_code <= 0)
        ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    bool handled = false;
    if (info->si_code > 0) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        Looking.fetch_add(1);
        for (TSlot& slot : Slots)
            if (ReplaceWithZeros(slot, address)) {
                handled = true;
                break;
            }
        Looking.fetch_sub(1);
    }
    errno = savedErrno;
    if (!handled)
        PassOn(signal, info, context);
}

void Install()
{
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &Previous);
}

} // namespace

bool GuardRegion(const void* base, std::size_t size)
{
    if (base == nullptr || size == 0)
        return false;
    std::call_once(Installed, Install);
    for (TSlot& slot : Slots) {
        std::uintptr_t expected = 0;
        if (!slot.Base.compare_exchange_strong(expected, Busy))
            continue;
        slot.Shrunk.store(false);
        slot.Size.store(size);
        slot.Base.store(reinterpret_cast<std::uintptr_t>(base));
        return true;
    }
    return false;
}

void ForgetRegion(const void* base)
{
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    for (TSlot& slot : Slots) {
        std::uintptr_t expected = address;
        if (address <= Busy || !slot.Base.compare_exchange_strong(expected, Busy))
            continue;
        while (Looking.load() != 0)
            std::this_thread::yield();
        slot.Size.store(0);
        slot.Shrunk.store(false);
        slot.Base.store(0);
        return;
    }
}

bool RegionShrunk(const void* address)
{
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    for (const TSlot& slot : Slots)
        if (Contains(slot.Base.load(), slot.Size.load(), where))
            return slot.Shrunk.load();
    return false;
}

} // namespace quorin
