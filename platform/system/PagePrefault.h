// Fresh memory about to be written whole (a window's pixels) faults a page at a time where it
// is first written, on the thread that writes it. A prefault has another thread ask the kernel
// to put its pages in place beforehand while this one goes on. Only the kernel touches them and
// they keep what they hold (fresh memory stays zero), so the memory may be read and written
// meanwhile; it must not be freed until the prefault has been waited for (its end waits).
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

class PagePrefault {
public:
    struct Range {
        const void* begin;
        size_t bytes;
    };
    PagePrefault() = default;
    // Starts at once; does nothing where the system has no such request or no thread is free.
    explicit PagePrefault(std::vector<Range> ranges);
    PagePrefault(PagePrefault&& other) noexcept = default;
    PagePrefault& operator=(PagePrefault&& other) noexcept;
    PagePrefault(const PagePrefault&) = delete;
    PagePrefault& operator=(const PagePrefault&) = delete;
    ~PagePrefault() { Wait(); }

    void Wait() {
        if (thread_.joinable()) thread_.join();
    }

    // The same on this thread, at once, for memory it is about to write whole: one request
    // puts all the pages in place, cheaper than a fault for each page as the writes reach it.
    static void Now(Range range);

private:
    std::thread thread_;
};
