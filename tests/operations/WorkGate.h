// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Jobs whose works are held at their start until the test lets them go: a
// held job is running and ends only once released, as a work that has not
// yet come to ask for its cancel. A held thread gives up after a long guard
// and says so, so that code that wrongly waits for a held work shows as a
// failure rather than as a test that never ends.
#include "ShareWork.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class TWorkGate {
public:
    ~TWorkGate() { Release(); }

    // A thread start for a job: its thread waits here before the work.
    quorin::TThreadStart Start() const
    {
        return [state = FState](std::function<void()> work) {
            return std::thread([state, work = std::move(work)] {
                state->Pass();
                work();
                const std::lock_guard lock(state->Mutex);
                ++state->Ended;
            });
        };
    }
    // Lets every held work go, and those started from now on pass freely.
    void Release()
    {
        const std::lock_guard lock(FState->Mutex);
        FState->Released = true;
        FState->Open.notify_all();
    }
    // Works waiting at the gate now.
    int Held() const
    {
        const std::lock_guard lock(FState->Mutex);
        return FState->Held;
    }
    // Threads through the gate whose works have ended, all they tell told.
    int Ended() const
    {
        const std::lock_guard lock(FState->Mutex);
        return FState->Ended;
    }
    // A held work stopped waiting before the release.
    bool GaveUp() const
    {
        const std::lock_guard lock(FState->Mutex);
        return FState->GaveUp;
    }
    // Waits for `count` works to be held, up to the guard.
    bool WaitForHeld(int count) const
    {
        std::unique_lock lock(FState->Mutex);
        return FState->Changed.wait_for(lock, Guard, [&] { return FState->Held >= count; });
    }

private:
    static constexpr std::chrono::seconds Guard{20};

    struct TState {
        void Pass()
        {
            std::unique_lock lock(Mutex);
            ++Held;
            Changed.notify_all();
            if (!Open.wait_for(lock, Guard, [this] { return Released; }))
                GaveUp = true;
            --Held;
            Changed.notify_all();
        }
        std::mutex Mutex;
        std::condition_variable Open, Changed;
        bool Released = false;
        bool GaveUp = false;
        int Held = 0;
        int Ended = 0;
    };
    std::shared_ptr<TState> FState = std::make_shared<TState>();
};
