/*
 * Implements a by-value array, a pointer list with a stack over it, and a chunked collector, all
 * on the core memory manager. Insertions and bulk copies first make room through Resize, then
 * shift the tail with RDmemmove, write the new items and raise the count. The array and the
 * collector space their elements by the same slot size, so chunks filled by Accumulate can be
 * copied out slot by slot in MakeRDArray. The list holds its chunks, and they are released through
 * FreeData. Array positions are mostly taken as given, while several list calls check theirs.
 */
#include "plugins/builtin/ImageSlicer/RDContainers.h"

#include <cstring>

#include "core/KVMemory.h"

namespace ImageSlicer {

void* RDmalloc(UInt32 size) { return KVmalloc(size); }
void RDfree(void* p) {
    if (p) KVfree(p);
}
void* RDrealloc(void* p, UInt32 size) { return KVrealloc(p, size); }
// The zero test matters because an empty container still has null storage, and memmove and memcpy
// do not accept null pointers even for zero bytes.
void RDmemmove(void* to, const void* from, UInt32 size) {
    if (size) std::memmove(to, from, size);
}
void RDmemcpy(void* to, const void* from, UInt32 size) {
    if (size) std::memcpy(to, from, size);
}

// Starting empty, the capacity goes 0, 10, 20, 31: the constant 10 carries small containers and
// the sixteenth takes over for large ones.
int32_t rd_grown_capacity(int32_t capacity) { return capacity + capacity / 16 + 10; }

namespace {
// Elements of up to 4 bytes are packed as they are; larger ones are rounded up to a multiple of 4,
// so a 6-byte element takes an 8-byte slot and a 3-byte one stays at 3.
int16_t slot_size(int16_t element) { return element <= 4 ? element : int16_t((element + 3) & ~3); }
// Pointer arrays need the pointer's alignment, more than the memory manager's plain blocks give.
constexpr SInt16 kPointerAlignment = 2;  // 8 bytes
void** new_items(int32_t slots) {
    return static_cast<void**>(
        KVmallocAligned(UInt32(slots) * UInt32(sizeof(void*)), kPointerAlignment));
}
// Storage from new_items has to come back here and not through RDfree, since it was allocated with
// the aligned call.
void free_items(void** items) {
    if (items) KVfreeAligned(items);
}
}  // namespace

// ---- RDArray

RDArray::RDArray(int16_t elementSize)
    : elementSize_(elementSize), slotSize_(slot_size(elementSize)) {}

RDArray::~RDArray() { RDfree(data_); }

RDArray& RDArray::operator=(const RDArray& other) {
    // Self-assignment has to stop here, because DeleteAll would drop the elements before they
    // could be copied.
    if (this == &other || other.elementSize_ != elementSize_) return *this;
    DeleteAll();
    CopyItems(other, 1, other.count_, 1);
    return *this;
}

// Sets the capacity to exactly the given slots, up or down, and leaves count_ alone. Callers
// therefore ask for at least count_ slots, or zero the count first as DeleteAll does.
bool RDArray::Resize(int32_t slots) {
    if (slots <= 0) {
        RDfree(data_);
        data_ = nullptr;
        capacity_ = 0;
        return true;
    }
    void* grown = RDrealloc(data_, UInt32(slots) * UInt32(slotSize_));
    if (!grown) return false;  // the old storage stays
    data_ = static_cast<UInt8*>(grown);
    capacity_ = slots;
    return true;
}

// A null item leaves the slot's bytes as they are, so a caller can reserve an element and fill it
// through the returned pointer. That pointer holds only until the storage is next resized or the
// elements shift.
void* RDArray::AtPut(int32_t i, const void* item) {
    void* slot = At(i);
    if (item) RDmemcpy(slot, item, UInt32(elementSize_));
    return slot;
}

// The position is not checked here. The item should not point into this array, since growing may
// move the storage before the item is copied.
bool RDArray::InsertBefore(int32_t i, const void* item) {
    if (count_ == capacity_ && !Resize(rd_grown_capacity(capacity_))) return false;
    if (i <= count_) RDmemmove(At(i + 1), At(i), UInt32(slotSize_) * UInt32(count_ - i + 1));
    ++count_;
    AtPut(i, item);
    return true;
}

void RDArray::DeleteElementsAt(int32_t i, int32_t n) {
    if (n <= 0) return;
    // Elements after the removed run: with 5 elements, i = 2 and n = 2, behind is 5 - 3 = 2, so
    // elements 4 and 5 move down to 2 and 3. The capacity stays.
    const int32_t behind = count_ - (i + n - 1);
    if (behind > 0) RDmemmove(At(i), At(i + n), UInt32(slotSize_) * UInt32(behind));
    count_ -= n;
}

void RDArray::DeleteAll() {
    count_ = 0;
    Resize(0);
}

void RDArray::FreeElement(void (*fn)(void*), int32_t i) {
    fn(At(i));
    Delete(i);
}

// The callback gets the address of each element inside the array, not a block of its own, so it
// may release what the element refers to but not the element itself.
void RDArray::FreeData(void (*fn)(void*)) {
    for (int32_t i = 1; i <= count_; ++i) fn(At(i));
    DeleteAll();
}

void* RDArray::FirstThat(bool (*fn)(void*, void*), void* arg) const {
    for (int32_t i = 1; i <= count_; ++i)
        if (fn(At(i), arg)) return At(i);
    return nullptr;
}

void RDArray::Each(void (*fn)(void*, void*), void* arg) const {
    for (int32_t i = 1; i <= count_; ++i) fn(At(i), arg);
}

// Answers the first matching position, or 0 for none. Only elementSize_ bytes are compared,
// because the padding of a wider slot is never set; the 2 and 4 byte cases load through memcpy, so
// neither pointer needs alignment.
int32_t RDArray::GetEqualItemNo(const void* item) const {
    for (int32_t i = 1; i <= count_; ++i) {
        const void* e = At(i);
        bool equal;
        switch (elementSize_) {
            case 4: {
                uint32_t a, b;
                std::memcpy(&a, e, 4);
                std::memcpy(&b, item, 4);
                equal = a == b;
                break;
            }
            case 2: {
                uint16_t a, b;
                std::memcpy(&a, e, 2);
                std::memcpy(&b, item, 2);
                equal = a == b;
                break;
            }
            default:
                equal = std::memcmp(e, item, size_t(elementSize_)) == 0;
        }
        if (equal) return i;
    }
    return 0;
}

// With setCount the added elements count as present while their bytes are still unset, so the
// caller must fill them. A request of no more than count_ changes nothing, not even the count.
bool RDArray::PreAllocate(int32_t n, bool setCount) {
    if (n <= count_) return true;
    if (!Resize(n)) return false;
    if (setCount) count_ = n;
    return true;
}

bool RDArray::CopyItems(const RDArray& source, int32_t from, int32_t n, int32_t at) {
    if (n <= 0 || source.elementSize_ != elementSize_) return n <= 0;
    // Grows to the exact size needed, without the spare slots a single insertion adds.
    if (count_ + n > capacity_ && !Resize(count_ + n)) return false;
    if (at <= count_) RDmemmove(At(at + n), At(at), UInt32(slotSize_) * UInt32(count_ - at + 1));
    for (int32_t k = 0; k < n; ++k) RDmemcpy(At(at + k), source.At(from + k), UInt32(elementSize_));
    count_ += n;
    return true;
}

RDArray* RDArray::Clone() const {
    auto* copy = new RDArray(elementSize_);
    if (!copy->CopyItems(*this, 1, count_, 1)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// ---- RDList

RDList::~RDList() { free_items(items_); }

// As in the array, count_ pointers are carried over, so slots must not be below count_ unless it
// is zero or less, which releases the storage.
bool RDList::Resize(int32_t slots) {
    if (slots <= 0) {
        free_items(items_);
        items_ = nullptr;
        capacity_ = 0;
        return true;
    }
    // A new items array, the pointers copied over, the old one freed.
    void** grown = new_items(slots);
    if (!grown) return false;
    RDmemcpy(grown, items_, UInt32(count_) * UInt32(sizeof(void*)));
    free_items(items_);
    items_ = grown;
    capacity_ = slots;
    return true;
}

void RDList::AtPut(int32_t i, void* item) {
    if (i >= 1 && i <= count_) items_[i - 1] = item;
}

bool RDList::InsertBefore(int32_t i, void* item) {
    if (i < 1 || i > count_ + 1) return false;
    if (count_ == capacity_ && !Resize(rd_grown_capacity(capacity_))) return false;
    if (i <= count_)
        RDmemmove(&items_[i], &items_[i - 1], UInt32(count_ - i + 1) * UInt32(sizeof(void*)));
    items_[i - 1] = item;
    ++count_;
    return true;
}

// Null means an empty list, but also a stored null pointer; GetSize tells them apart. The
// remaining items shift down by one, so the cost grows with the length.
void* RDList::DeQueue() {
    if (!count_) return nullptr;
    void* first = items_[0];
    Delete(1);
    return first;
}

void RDList::Delete(int32_t i) {
    if (i >= 1 && i <= count_) DeleteElementsAt(i, 1);
}

void RDList::DeleteElementsAt(int32_t i, int32_t n) {
    if (n <= 0) return;
    const int32_t behind = count_ - (i + n - 1);
    if (behind > 0)
        RDmemmove(&items_[i - 1], &items_[i - 1 + n], UInt32(behind) * UInt32(sizeof(void*)));
    count_ -= n;
}

// Removes the first occurrence only. An absent item gives position 0, which Delete ignores.
void RDList::Remove(void* item) { Delete(GetEqualItemNo(item)); }

void RDList::DeleteAll() {
    count_ = 0;
    Resize(0);
}

void RDList::FreeElement(void (*fn)(void*), int32_t i) {
    if (i < 1 || i > count_) return;
    fn(items_[i - 1]);
    Delete(i);
}

// Unlike the array's version, the callback receives the stored pointer itself, so a plain release
// function such as RDfree fits.
void RDList::FreeData(void (*fn)(void*)) {
    for (int32_t i = 0; i < count_; ++i) fn(items_[i]);
    DeleteAll();
}

void RDList::DeleteFirstThat(bool (*pred)(void*, void*), void* arg) {
    for (int32_t i = 1; i <= count_; ++i)
        if (pred(items_[i - 1], arg)) {
            Delete(i);
            return;
        }
}

void RDList::DeleteAllThat(bool (*pred)(void*, void*), void* arg) {
    // Walks backwards so that a deletion shifts only items already tested; going forwards, the
    // item after a deleted one would be skipped.
    for (int32_t i = count_; i >= 1; --i)
        if (pred(items_[i - 1], arg)) Delete(i);
}

void* RDList::FirstThat(bool (*fn)(void*, void*), void* arg) const {
    for (int32_t i = 0; i < count_; ++i)
        if (fn(items_[i], arg)) return items_[i];
    return nullptr;
}

void RDList::Each(void (*fn)(void*, void*), void* arg) const {
    for (int32_t i = 0; i < count_; ++i) fn(items_[i], arg);
}

int32_t RDList::GetEqualItemNo(const void* item) const {
    for (int32_t i = 0; i < count_; ++i)
        if (items_[i] == item) return i + 1;
    return 0;
}

bool RDList::PreAllocate(int32_t n) { return n <= count_ || n <= capacity_ || Resize(n); }

bool RDList::CopyItems(const RDList& source, int32_t from, int32_t n, int32_t at) {
    if (n <= 0) return true;
    if (count_ + n > capacity_ && !Resize(count_ + n)) return false;
    if (at <= count_)
        RDmemmove(&items_[at - 1 + n], &items_[at - 1],
                  UInt32(count_ - at + 1) * UInt32(sizeof(void*)));
    for (int32_t k = 0; k < n; ++k) items_[at - 1 + k] = source.items_[from - 1 + k];
    count_ += n;
    return true;
}

// Without a callback the copy shares the same pointers; with one, it holds whatever the callback
// returns for each item. The room is reserved first, so the insertions below need no further
// allocation.
RDList* RDList::Clone(void* (*fn)(void*)) const {
    auto* copy = new RDList;
    if (!copy->PreAllocate(count_)) {
        delete copy;
        return nullptr;
    }
    for (int32_t i = 0; i < count_; ++i) copy->InsertLast(fn ? fn(items_[i]) : items_[i]);
    return copy;
}

void* RDStack::Pop() {
    void* last = Last();
    if (last) Delete(GetSize());
    return last;
}

// ---- RDAccumulator

RDAccumulator::RDAccumulator(int16_t elementSize)
    : elementSize_(elementSize), slotSize_(slot_size(elementSize)) {}

// The chunks must be released here, since the list's own destructor frees just its pointer
// storage.
RDAccumulator::~RDAccumulator() { chunks_.FreeData(&RDfree); }

bool RDAccumulator::Accumulate(const void* item) {
    // Full, or still without a chunk. Each new chunk doubles the last, 1024 then 2048, giving room
    // for 1024 and then 3072 elements, and those already stored never move. The fields change only
    // once the chunk is in the list, so a failure leaves the collector usable.
    if (count_ == room_) {
        auto* chunk = static_cast<UInt8*>(RDmalloc(UInt32(nextChunk_) * UInt32(slotSize_)));
        if (!chunk) return false;
        if (!chunks_.InsertLast(chunk)) {
            RDfree(chunk);
            return false;
        }
        room_ += nextChunk_;
        write_ = chunk;
        nextChunk_ *= 2;
    }
    RDmemcpy(write_, item, UInt32(elementSize_));
    write_ += slotSize_;
    ++count_;
    return true;
}

// RDArray::Each passes an element's address, RDList::Each the stored pointer, so walking a list
// collects copies of what its pointers point to.
void RDAccumulator::StaticAccumulate(void* item, void* accumulator) {
    static_cast<RDAccumulator*>(accumulator)->Accumulate(item);
}

RDArray* RDAccumulator::MakeRDArray() const {
    auto* array = new RDArray(elementSize_);
    if (!array->PreAllocate(count_, true)) {
        delete array;
        return nullptr;
    }
    // The chunk lengths are not stored but recomputed, so the start of 1024 and the doubling must
    // match nextChunk_ in Accumulate. For 1500 elements, 1024 come from the first chunk and 476
    // from the second, where done stops the loop.
    int32_t done = 0, length = 1024;
    for (int32_t c = 1; c <= chunks_.GetSize() && done < count_; ++c, length *= 2) {
        const auto* chunk = static_cast<const UInt8*>(chunks_.At(c));
        for (int32_t k = 0; k < length && done < count_; ++k)
            array->AtPut(++done, chunk + int32_t(slotSize_) * k);
    }
    return array;
}

}  // namespace ImageSlicer
