/*
 * Moves a pointer along a row held in several pieces, each a begin and an end pointer, stepping
 * over empty pieces as it goes. Init makes room, its friend IPictureDatabase can fill in pieces
 * and tiles, and Reset goes to the first piece. Listed tiles stay locked until the next Init,
 * ReleaseTiles or the destructor.
 */
#include "LumivarRIPLib/Source/PicDB/ScanLineIter.h"

#include <cstdlib>

#include "LumivarRIPLib/Source/Tiles/ITile.h"

UInt32 ScanLineIter::sPastEnd = 0xDEADBEEF;

ScanLineIter::~ScanLineIter() {
    ReleaseTiles();
    if (ownsStorage_) std::free(begin_);
}

void ScanLineIter::Init(unsigned int n) {
    ReleaseTiles();
    count_ = 0;
    index_ = 0;
    if (capacity_ >= n && capacity_ > 0) {
        tiles_[0] = nullptr;
        return;
    }
    if (ownsStorage_) std::free(begin_);
    ownsStorage_ = false;
    begin_ = end_ = nullptr;
    tiles_ = nullptr;
    capacity_ = 0;
    if (n == 0) return;
    void* storage;
    // Begins, ends and tiles share one block of 3 * n pointers, so the 60 inline ones serve up to
    // n = 20; n = 21 needs 63 and goes to the heap.
    if (3 * size_t(n) <= size_t(kInlinePointers)) {
        storage = inline_;
    } else {
        storage = std::calloc(3 * size_t(n), sizeof(void*));
        if (!storage) return;
        ownsStorage_ = true;
    }
    begin_ = static_cast<UInt32**>(storage);
    end_ = begin_ + n;
    tiles_ = reinterpret_cast<ITile**>(end_ + n);
    tiles_[0] = nullptr;
    capacity_ = n;
}

void ScanLineIter::ReleaseTiles() {
    if (!tiles_) return;
    // The list ends at its first null or at capacity_, so tiles must be listed from the front
    // without gaps.
    for (UInt32 i = 0; i < capacity_ && tiles_[i]; ++i) tiles_[i]->Unlock();
    tiles_[0] = nullptr;
}

void ScanLineIter::Reset() {
    index_ = 0;
    if (count_ > 0) {
        current_ = begin_[0];
        currentEnd_ = end_[0];
    }
}

void ScanLineIter::operator++(int) {
    if (index_ >= count_) return;
    if (++current_ < currentEnd_) return;
    while (++index_ < count_) {
        current_ = begin_[index_];
        currentEnd_ = end_[index_];
        if (current_ < currentEnd_) return;
    }
}

ScanLineIter& ScanLineIter::operator+=(int k) {
    while (k > 0 && index_ < count_) {
        const long left = currentEnd_ - current_;
        if (k < left) {
            current_ += k;
            return *this;
        }
        // With 10 left, k = 13 goes on to the next piece with 3 to go, and k = 10 lands on that
        // piece's first element.
        k -= int(left);
        current_ = currentEnd_;
        while (++index_ < count_) {
            current_ = begin_[index_];
            currentEnd_ = end_[index_];
            if (current_ < currentEnd_) break;
        }
    }
    return *this;
}

// k counts from the current position, not from the row's start, and the position does not move.
UInt32& ScanLineIter::operator[](int k) const {
    if (index_ >= count_ || k < 0) return sPastEnd;
    long left = currentEnd_ - current_;
    if (k < left) return current_[k];
    k -= int(left);
    for (SInt32 i = index_ + 1; i < count_; ++i) {
        const long len = end_[i] - begin_[i];
        if (k < len) return begin_[i][k];
        k -= int(len);
    }
    return sPastEnd;
}
