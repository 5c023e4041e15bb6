// The slicer's own small containers: a growable array of fixed-size plain elements stored by
// value, a growable array of pointers (and a stack over it), an append-only collector handed back
// as one array, and their iterators. Positions count from 1. Storage comes from the core memory
// manager; a failed allocation leaves a container as it was and the call answers false.
#pragma once

#include <cstdint>

#include "platform/core/MacTypes.h"

namespace ImageSlicer {

void* RDmalloc(UInt32 size);
void RDfree(void* p);
void* RDrealloc(void* p, UInt32 size);
void RDmemmove(void* to, const void* from, UInt32 size);
void RDmemcpy(void* to, const void* from, UInt32 size);

// Slots grow by capacity / 16 + 10 when an insertion finds the storage full.
int32_t rd_grown_capacity(int32_t capacity);

class RDArray {
public:
    explicit RDArray(int16_t elementSize);
    ~RDArray();
    RDArray(const RDArray&) = delete;
    // Copies the other's elements when both element sizes agree; otherwise nothing.
    RDArray& operator=(const RDArray& other);

    int32_t GetSize() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int16_t ElementSize() const { return elementSize_; }
    int16_t SlotSize() const { return slotSize_; }

    // Unchecked: callers keep i within 1 … count.
    void* At(int32_t i) const { return data_ + int32_t(slotSize_) * (i - 1); }
    void* AtCheckedOrZero(int32_t i) const { return i >= 1 && i <= count_ ? At(i) : nullptr; }
    void* First() const { return count_ ? At(1) : nullptr; }
    void* Last() const { return count_ ? At(count_) : nullptr; }
    void* AtPut(int32_t i, const void* item);
    // 1 … count + 1; InsertAfter 0 … count.
    bool InsertBefore(int32_t i, const void* item);
    bool InsertFirst(const void* item) { return InsertBefore(1, item); }
    bool InsertAfter(int32_t i, const void* item) { return InsertBefore(i + 1, item); }
    bool InsertLast(const void* item) { return InsertBefore(count_ + 1, item); }
    void Delete(int32_t i) { DeleteElementsAt(i, 1); }
    void DeleteElementsAt(int32_t i, int32_t n);
    void DeleteAll();
    void FreeElement(void (*fn)(void*), int32_t i);
    void FreeData(void (*fn)(void*));
    void* FirstThat(bool (*fn)(void*, void*), void* arg) const;
    void Each(void (*fn)(void*, void*), void* arg) const;
    int32_t GetEqualItemNo(const void* item) const;
    int32_t GetIdentityItemNo(const void* item) const { return GetEqualItemNo(item); }
    bool PreAllocate(int32_t n, bool setCount);
    // n elements of source from its element `from`, inserted before position at.
    bool CopyItems(const RDArray& source, int32_t from, int32_t n, int32_t at);
    RDArray* Clone() const;

private:
    bool Resize(int32_t slots);
    UInt8* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int16_t elementSize_;
    int16_t slotSize_;
};

// Line coordinates: 16-bit elements.
class shortArray : public RDArray {
public:
    shortArray() : RDArray(2) {}
    int16_t Get(int32_t i) const { return *static_cast<const int16_t*>(At(i)); }
    void Set(int32_t i, int16_t v) { AtPut(i, &v); }
    bool InsertBeforeValue(int32_t i, int16_t v) { return InsertBefore(i, &v); }
    bool InsertLastValue(int16_t v) { return InsertLast(&v); }
};

// Pointers, never owned.
class RDList {
public:
    RDList() = default;
    ~RDList();
    RDList(const RDList&) = delete;
    RDList& operator=(const RDList&) = delete;

    int32_t GetSize() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    void* At(int32_t i) const { return items_[i - 1]; }  // unchecked
    void* AtCheckedOrZero(int32_t i) const { return i >= 1 && i <= count_ ? At(i) : nullptr; }
    void* First() const { return count_ ? items_[0] : nullptr; }
    void* GetFirst() const { return First(); }
    void* Last() const { return count_ ? items_[count_ - 1] : nullptr; }
    void* GetLast() const { return Last(); }
    void AtPut(int32_t i, void* item);
    bool InsertBefore(int32_t i, void* item);
    bool InsertAfter(int32_t i, void* item) {
        return i >= 0 && i <= count_ && InsertBefore(i + 1, item);
    }
    bool InsertLast(void* item) { return InsertBefore(count_ + 1, item); }
    bool EnQueue(void* item) { return InsertLast(item); }
    bool EnQueueFirst(void* item) { return InsertBefore(1, item); }
    void* DeQueue();
    void Delete(int32_t i);
    void DeleteElementsAt(int32_t i, int32_t n);  // unchecked
    void Remove(void* item);
    void DeleteAll();
    void FreeElement(void (*fn)(void*), int32_t i);
    void FreeData(void (*fn)(void*));
    void DeleteFirstThat(bool (*pred)(void*, void*), void* arg);
    void DeleteAllThat(bool (*pred)(void*, void*), void* arg);
    void* FirstThat(bool (*fn)(void*, void*), void* arg) const;
    void Each(void (*fn)(void*, void*), void* arg) const;
    int32_t GetEqualItemNo(const void* item) const;
    int32_t GetIdentityItemNo(const void* item) const { return GetEqualItemNo(item); }
    bool PreAllocate(int32_t n);
    bool CopyItems(const RDList& source, int32_t from, int32_t n, int32_t at);  // unchecked
    RDList* Clone() const { return Clone(nullptr); }
    RDList* Clone(void* (*fn)(void*)) const;

private:
    bool Resize(int32_t slots);
    void** items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

class RDStack : public RDList {
public:
    bool Push(void* item) { return InsertLast(item); }
    void* Pop();
};

class RDAccumulator {
public:
    explicit RDAccumulator(int16_t elementSize);
    ~RDAccumulator();
    RDAccumulator(const RDAccumulator&) = delete;
    RDAccumulator& operator=(const RDAccumulator&) = delete;
    bool Accumulate(const void* item);
    // In the shape of an Each callback: the accumulator is the argument.
    static void StaticAccumulate(void* item, void* accumulator);
    // A new array of every element in order, or null.
    RDArray* MakeRDArray() const;
    int32_t GetSize() const { return count_; }
    int32_t Chunks() const { return chunks_.GetSize(); }

private:
    UInt8* write_ = nullptr;
    RDList chunks_;
    int32_t nextChunk_ = 1024;
    int32_t count_ = 0;
    int32_t room_ = 0;
    int16_t elementSize_;
    int16_t slotSize_;
};

// A walk over a list or an array, forwards from 1 or backwards from the last element, or from a
// start position when one is given.
template <class Container>
class rd_walk {
public:
    rd_walk(const Container* c, bool reverse, int32_t start)
        : c_(c), start_(start), reverse_(reverse) {
        Reset();
    }
    void* First() {
        Reset();
        return c_ ? c_->AtCheckedOrZero(index_) : nullptr;
    }
    bool More() const { return c_ && (reverse_ ? index_ > 0 : index_ <= c_->GetSize()); }
    void* Next() {
        if (!c_) return nullptr;
        index_ += reverse_ ? -1 : 1;
        return c_->AtCheckedOrZero(index_);
    }
    void Reset() { index_ = !c_ ? 0 : start_ ? start_ : reverse_ ? c_->GetSize() : 1; }
    int32_t GetIndex() const { return index_; }

private:
    const Container* c_;
    int32_t index_ = 0;
    int32_t start_;
    bool reverse_;
};

class RDListIterator : public rd_walk<RDList> {
public:
    explicit RDListIterator(const RDList* list) : rd_walk(list, false, 0) {}
};

class RDListReverseIterator : public rd_walk<RDList> {
public:
    // A start item, when given, must be in the list.
    RDListReverseIterator(const RDList* list, bool reverse = true, void* start = nullptr)
        : rd_walk(list, reverse, list && start ? list->GetEqualItemNo(start) : 0) {}
};

class RDArrayReverseIterator : public rd_walk<RDArray> {
public:
    // start 0 for none.
    RDArrayReverseIterator(const RDArray* array, bool reverse = true, int32_t start = 0)
        : rd_walk(array, reverse, start) {}
};

}  // namespace ImageSlicer
