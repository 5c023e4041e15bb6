// Work started on a thread of its own while the caller goes on, and waited for before its result
// is used. Where no thread can be made the work is done at the wait instead, so a caller needs no
// second road (work neither on a thread nor waited for is never done). Start and wait belong to
// one thread; the work must touch nothing that thread uses until the wait.
#pragma once

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

class Meanwhile {
public:
    Meanwhile() = default;
    explicit Meanwhile(std::function<void()> work) : work_(std::move(work)) {
        try {
            thread_ = std::thread([this] { work_(); });
        } catch (const std::system_error&) {
            // No thread to spare: the wait does the work.
        }
    }
    Meanwhile(const Meanwhile&) = delete;
    Meanwhile& operator=(const Meanwhile&) = delete;
    ~Meanwhile() {
        if (thread_.joinable()) thread_.join();
    }

    // Whether the work runs on its own thread (until it has been waited for).
    bool OnThread() const { return thread_.joinable(); }

    // The work is done once this returns; later calls return at once.
    void Wait() {
        if (thread_.joinable())
            thread_.join();
        else if (work_)
            work_();
        work_ = nullptr;
    }

private:
    std::function<void()> work_;
    std::thread thread_;
};
