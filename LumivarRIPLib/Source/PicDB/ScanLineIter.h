// Walks one row of a database without copying: segments of pointers into locked tiles, with
// the database's constant before and after the grid in the caller's scratch buffer.
#pragma once

#include "platform/core/MacTypes.h"

class ITile;

class ScanLineIter {
public:
    ScanLineIter() = default;
    ~ScanLineIter();
    ScanLineIter(const ScanLineIter&) = delete;
    ScanLineIter& operator=(const ScanLineIter&) = delete;

    // Room for n segments and n listed tiles; unlocks the tiles listed before.
    void Init(unsigned int n);
    void ReleaseTiles();
    void Reset();

    operator UInt32*() const { return index_ < count_ ? current_ : &sPastEnd; }
    void operator++(int);
    ScanLineIter& operator+=(int k);
    UInt32& operator[](int k) const;
    UInt32& operator()(int k) const { return (*this)[k]; }
    void TestScanlineAlignment(bool) {}

    int GetCount() const { return count_; }
    unsigned int GetCapacity() const { return capacity_; }
    bool UsesInlineStorage() const { return capacity_ > 0 && !ownsStorage_; }

private:
    friend class IPictureDatabase;

    static UInt32 sPastEnd;
    static constexpr int kInlinePointers = 60;

    UInt32** begin_ = nullptr;
    UInt32** end_ = nullptr;
    UInt32* currentEnd_ = nullptr;
    SInt32 count_ = 0;
    UInt32* current_ = nullptr;
    ITile** tiles_ = nullptr;
    alignas(void*) unsigned char inline_[kInlinePointers * sizeof(void*)] = {};
    SInt32 index_ = 0;
    UInt32 capacity_ = 0;
    bool ownsStorage_ = false;
};
