// Growable arrays over the core allocator: TKVArray of plain values moved by byte copies,
// TKVPtrArray of pointers it does not own, TKVCountedPtrArray of counted objects it holds a
// reference to, and TKVClassArray of objects it constructs and destroys. Growth is by a fixed
// step or, with smart grow, by a fifth of the count plus one, at most 128 KiB of elements.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/KVMemCopy.h"
#include "core/KVMemory.h"
#include "platform/core/MacTypes.h"

// Chosen at compile time, the kind decides how slots are moved, cleared and given up: plain bytes,
// pointers that each hold a reference, or objects with constructors and destructors.
enum class KVArrayKind { kValues, kPointers, kCountedPointers, kObjects };

// Where operator++ parks an iterator that ran off the end, and where Begin starts on an empty
// array. No count normally reaches it, so More is false there.
constexpr UInt32 kKVArrayNoPosition = 0xFFFFFFFDu;
// The value an index takes when it is stepped back from 0, by unsigned wraparound.
constexpr UInt32 kKVArrayBeforeFirst = 0xFFFFFFFFu;

namespace kvarray_detail {

// Element buffers come from the core allocator; elements that need more than its 4-byte
// alignment (pointers, doubles) get an aligned block.
template <class E>
void* allocate(UInt32 bytes) {
    // release makes the same test on E, so a block must be given back under the element type it
    // was allocated with.
    if constexpr (alignof(E) <= 4) {
        return KVmalloc(bytes);
    } else {
        static_assert(alignof(E) <= 128);
        // Finds the smallest shift for which 2 << shift reaches the alignment: 8 bytes give 2, 128
        // bytes give 6.
        SInt16 shift = 0;
        while ((2u << shift) < alignof(E)) ++shift;
        return KVmallocAligned(bytes, shift);
    }
}

template <class E>
void release(void* p) {
    if constexpr (alignof(E) <= 4)
        KVfree(p);
    else
        KVfreeAligned(p);
}

}  // namespace kvarray_detail

// Holds a buffer of mElemSpace slots, of which the first mElemCount are in use; the count does not
// exceed the space. For objects, the slots past the count are raw memory. For counted pointers
// they must hold null, because SetElem releases whatever pointer it finds in a slot.
template <class E, KVArrayKind Kind>
class TKVArrayCore {
public:
    // The low 27 bits of mFlags hold the growth step, or its upper limit with smart grow; the bits
    // above are the switches.
    static constexpr UInt32 kGrowMask = 0x07FFFFFFu;
    static constexpr UInt32 kExternalMemory = 1u << 27;
    static constexpr UInt32 kZeroMemory = 1u << 28;
    static constexpr UInt32 kValid = 1u << 29;
    static constexpr UInt32 kSmartGrow = 1u << 31;

    // A copied buffer pointer would be released twice.
    TKVArrayCore(const TKVArrayCore&) = delete;
    TKVArrayCore& operator=(const TKVArrayCore&) = delete;

    ~TKVArrayCore() {
        ArrayFree();
        mFlags &= ~kValid;
    }

    // Starts from a clean state and can be called again on an array in use. The valid flag goes up
    // before the buffer is made and comes down again on failure; space below count fails at once.
    bool ArrayAlloc(UInt32 count, UInt32 space, UInt32 growSize, bool zeroMemory) {
        if (IsValid()) ArrayFree();  // a second set-up must not strand the old elements
        mElemCount = mElemSpace = mFlags = 0;
        mData = nullptr;
        if (space < count) return false;
        mFlags = kValid | (growSize & kGrowMask) | (zeroMemory ? kZeroMemory : 0);
        if (!SetElemSpace(space) || !SetElemCount(count)) {
            SetElemCount(0);
            SetElemSpace(0);
            mFlags &= ~kValid;
            return false;
        }
        return true;
    }

    // Gives up the elements and the buffer but keeps the valid flag and the growth settings, so
    // the array can be filled again. External memory stays attached and just the count drops.
    void ArrayFree() {
        if (!IsValid()) return;
        if constexpr (Kind == KVArrayKind::kCountedPointers) {
            for (UInt32 i = mElemCount; i > 0; --i) SetElem(i - 1, nullptr);
        }
        SetElemCount(0);
        if (!ExternalMemory()) SetElemSpace(0);
    }

    UInt32 GetElemCount() const { return mElemCount; }
    UInt32 GetElemSpace() const { return mElemSpace; }
    UInt32 GetElemSize() const { return sizeof(E); }
    bool IsValid() const { return (mFlags & kValid) != 0; }
    bool ExternalMemory() const { return (mFlags & kExternalMemory) != 0; }
    bool GetZeroMem() const { return (mFlags & kZeroMemory) != 0; }
    bool GetSmartGrow() const { return (mFlags & kSmartGrow) != 0; }

    // A fixed step also switches smart grow off.
    void SetGrowSize(UInt32 n) { mFlags = (mFlags & ~(kGrowMask | kSmartGrow)) | (n & kGrowMask); }
    void SetZeroMem(bool on) { mFlags = on ? (mFlags | kZeroMemory) : (mFlags & ~kZeroMemory); }
    // Stores the limit in elements: 131072 / 8 = 16384 for elements of 8 bytes.
    void SetSmartGrow() {
        mFlags = (mFlags & ~kGrowMask) | kSmartGrow | ((131072u / sizeof(E)) & kGrowMask);
    }
    // With smart grow the step follows the current count: 0 elements give 1, 12 give 3, until the
    // stored limit takes over.
    UInt32 GetGrowSize() const {
        const UInt32 stored = mFlags & kGrowMask;
        if (!GetSmartGrow()) return stored;
        const UInt32 step = UInt32(float(mElemCount) * 0.2f) + 1;
        return step < stored ? step : stored;
    }

    E* BaseAddress() const { return mData; }
    E* ArrayData() const { return mData; }
    void UpdateDataPointer() {}

    E& operator[](UInt32 i) const { return mData[i]; }
    E* Pointer(UInt32 i) const { return mData + i; }
    // Wraps to 0xFFFFFFFF on an empty array.
    UInt32 LastElem() const { return mElemCount - 1; }

    // Builds the new buffer in full before letting go of the old one. Any real change of space,
    // shrinking included, moves the elements, so addresses and references into the array end here.
    // A space of 0 leaves mData null.
    bool SetElemSpace(UInt32 space) {
        if (space == mElemSpace) return true;
        if (ExternalMemory()) return false;
        // The allocator takes 32-bit byte counts, which limits elements of 8 bytes to 536,870,911
        // slots.
        if (UInt64(space) * sizeof(E) > 0xFFFFFFFFu) return false;
        const UInt32 bytes = space * UInt32(sizeof(E));
        E* fresh = nullptr;
        if (bytes > 0) {
            fresh = static_cast<E*>(kvarray_detail::allocate<E>(bytes));
            if (!fresh) return false;  // the array stays as it was
        }
        // Trimming comes after the allocation has succeeded, so a failure loses no elements, and
        // before the move, so that dropped ones are not carried along.
        if (space < mElemCount) {
            // Dropped objects are destroyed and dropped references released, not stranded.
            if constexpr (Kind == KVArrayKind::kCountedPointers || Kind == KVArrayKind::kObjects)
                SetElemCount(space);
            else
                mElemCount = space;
        }
        if (fresh) {
            relocate(fresh, mElemSpace < space ? mElemSpace : space);
            // Counted slots are cleared whatever the zero flag says, since SetElem relies on null
            // there. Object slots are left alone because construction fills them later.
            const bool zero = Kind == KVArrayKind::kCountedPointers ||
                              (Kind != KVArrayKind::kObjects && GetZeroMem());
            if (zero && space > mElemSpace)
                KVmemfill(0, fresh + mElemSpace, (space - mElemSpace) * UInt32(sizeof(E)));
        }
        E* old = mData;
        mData = fresh;
        mElemSpace = space;
        UpdateDataPointer();
        if (old) kvarray_detail::release<E>(old);
        return true;
    }

    // Grows the space to exactly count if needed, without the growth step. For plain values and
    // pointers, shrinking leaves the bytes in place, so growing again within the same space shows
    // the old contents.
    bool SetElemCount(UInt32 count) {
        if constexpr (Kind == KVArrayKind::kObjects) {
            for (; mElemCount > count; --mElemCount) mData[mElemCount - 1].~E();
            if (count > mElemCount) {
                if (mElemSpace < count && !SetElemSpace(count)) return false;
                // New objects are copies of one default-made model, so E needs a default and a
                // copy constructor.
                const E model{};
                for (; mElemCount < count; ++mElemCount) new (mData + mElemCount) E(model);
            }
            return true;
        } else if constexpr (Kind == KVArrayKind::kCountedPointers) {
            for (; mElemCount > count; --mElemCount) SetElem(mElemCount - 1, nullptr);
            if (mElemSpace < count && !SetElemSpace(count)) return false;
            mElemCount = count;
            return true;
        } else {
            if (mElemSpace < count && !SetElemSpace(count)) return false;
            mElemCount = count;
            return true;
        }
    }

    // Adds n slots at the end and rounds the new space up to a multiple of the growth step: 11
    // wanted with a step of 4 gives 12. With a step of 0 the array cannot grow here and the call
    // fails.
    bool AddElemCount(UInt32 n) {
        const UInt64 wanted = UInt64(mElemCount) + n;
        if (wanted > 0xFFFFFFFFu) return false;
        const UInt32 count = UInt32(wanted);
        if (mElemSpace < count) {
            const UInt32 grow = GetGrowSize();
            if (grow == 0) return false;
            const UInt64 space = (wanted + grow - 1) / grow * grow;
            if (space > 0xFFFFFFFFu || !SetElemSpace(UInt32(space))) return false;
        }
        // Objects must be constructed before they count; the other kinds take the slot as it is.
        if constexpr (Kind == KVArrayKind::kObjects) return SetElemCount(count);
        mElemCount = count;
        return true;
    }

    bool AddElem(const E& value) {
        E copy(value);  // value may live in the buffer about to move
        if (mElemCount == mElemSpace) {
            const UInt64 space = UInt64(mElemSpace) + GetGrowSize();
            // The first test catches a step of 0, which would leave no room for the new element.
            if (space <= mElemSpace || space > 0xFFFFFFFFu || !SetElemSpace(UInt32(space)))
                return false;
        }
        if constexpr (Kind == KVArrayKind::kObjects) {
            // The slot is raw memory, so the object is constructed in place; assigning would need
            // one already there.
            new (mData + mElemCount) E(std::move(copy));
            ++mElemCount;
        } else {
            ++mElemCount;
            SetElem(mElemCount - 1, copy);
        }
        return true;
    }

    void SetElem(UInt32 index, const E& value) {
        if constexpr (Kind == KVArrayKind::kCountedPointers) {
            // The new reference is taken and stored before the old one is released, so code that
            // Release runs already finds the new pointer here. Setting the same pointer again
            // leaves its reference count alone.
            E old = mData[index];
            if (old == value) return;
            if (value) value->AddRef();
            mData[index] = value;
            if (old) old->Release();
        } else if constexpr (Kind == KVArrayKind::kObjects) {
            mData[index] = value;
        } else {
            KVmemcpy(mData + index, &value, UInt32(sizeof(E)));
        }
    }

    // An index past the end extends the array up to it: index 5 with 2 elements adds 4 slots, and
    // those between take what AddElemCount leaves there. An index equal to the count appends.
    bool InsertElem(UInt32 index, const E& value) {
        E copy(value);
        if (index > mElemCount) {
            if (!AddElemCount(index - mElemCount + 1)) return false;
            SetElem(index, copy);
            return true;
        }
        const UInt32 oldCount = mElemCount;
        if (!AddElemCount(1)) return false;
        if constexpr (Kind == KVArrayKind::kObjects) {
            // Runs from the top down so that each object is moved on before its slot is
            // overwritten; AddElemCount has already constructed the topmost one.
            for (UInt32 i = oldCount; i > index; --i) mData[i] = std::move(mData[i - 1]);
        } else {
            KVmemmove(mData + index + 1, mData + index, (oldCount - index) * UInt32(sizeof(E)));
            // The object that was here moved up with its reference.
            if (Kind == KVArrayKind::kCountedPointers || GetZeroMem())
                KVmemfill(0, mData + index, UInt32(sizeof(E)));
        }
        SetElem(index, copy);
        return true;
    }

    void RemoveElem(UInt32 index, UInt32 n) {
        if (n == 0 || index >= mElemCount) return;
        // Compares against the remaining count rather than adding index and n, which could wrap.
        if (n > mElemCount - index) n = mElemCount - index;
        if constexpr (Kind == KVArrayKind::kObjects) {
            // Removing 2 at index 1 from 5 moves elements 3 and 4 to 1 and 2; the two objects left
            // at the end are then destroyed.
            for (UInt32 i = index; i + n < mElemCount; ++i) mData[i] = std::move(mData[i + n]);
            SetElemCount(mElemCount - n);
        } else {
            KVmemmove(mData + index, mData + index + n,
                      (mElemCount - index - n) * UInt32(sizeof(E)));
            // Vacated counted slots must not keep stale pointers that a later SetElem releases.
            if (Kind == KVArrayKind::kCountedPointers || GetZeroMem())
                KVmemfill(0, mData + mElemCount - n, n * UInt32(sizeof(E)));
            mElemCount -= n;
        }
    }

protected:
    // Leaves the array not valid; the derived constructors make it usable through ArrayAlloc.
    TKVArrayCore() = default;

private:
    // Moves the first n slots into a new buffer: bytewise where that is a move, by move
    // construction of the live elements for objects that may point into themselves.
    void relocate(E* fresh, UInt32 n) {
        if (n == 0 || !mData) return;
        if constexpr (std::is_trivially_copyable_v<E>) {
            KVmemcpy(fresh, mData, n * UInt32(sizeof(E)));
        } else {
            // Stops at the count because later slots hold no objects. Each source is destroyed
            // right after its move, so the old buffer can be released as raw memory.
            for (UInt32 i = 0; i < n && i < mElemCount; ++i) {
                new (fresh + i) E(std::move(mData[i]));
                mData[i].~E();
            }
        }
    }

    UInt32 mElemCount = 0;
    UInt32 mElemSpace = 0;
    UInt32 mFlags = 0;
    E* mData = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Iterators. Positions follow the index, so a fresh iterator can step from any start.

template <class T, class A>
class TKVIteratorBase {
public:
    // Keeps an index and asks the array for its count and base address at each step, so stepping
    // goes on after the buffer has moved. Addresses handed out before the move do not survive it.
    TKVIteratorBase(A* array, UInt32 index = 0)
        : mArray(array), mPosition(nullptr), mIndex(index) {}
    bool More() const { return mIndex < mArray->GetElemCount(); }
    bool MorePrev() const { return mIndex != kKVArrayBeforeFirst; }
    UInt32 GetIndex() const { return mIndex; }

protected:
    // Checks for a missing buffer but not the count, so More has to be asked before an element is
    // used.
    T* slot(UInt32 i) const { return mArray->BaseAddress() ? mArray->BaseAddress() + i : nullptr; }

    A* mArray;
    T* mPosition;
    UInt32 mIndex;
};

// Over values: the results are element addresses.
template <class T, class A>
class TKVIterator : public TKVIteratorBase<T, A> {
    using Base = TKVIteratorBase<T, A>;

public:
    using Base::Base;
    T* First() {
        this->mIndex = 0;
        return this->mPosition = this->slot(0);
    }
    T* Next() {
        ++this->mIndex;
        return this->mPosition = this->slot(this->mIndex);
    }
    // On an empty array the index wraps to the before-first value, so MorePrev is false straight
    // away.
    T* Last() {
        this->mIndex = this->mArray->GetElemCount() - 1;
        return this->mPosition = this->mArray->GetElemCount() ? this->slot(this->mIndex) : nullptr;
    }
    // An index equal to the count is accepted, so an iterator started there steps back onto the
    // last element.
    T* Prev() {
        const UInt32 was = this->mIndex--;
        return this->mPosition = (was == 0 || was > this->mArray->GetElemCount())
                                     ? nullptr
                                     : this->slot(this->mIndex);
    }
};

template <class T, class A>
class TKVConstIterator : public TKVIterator<const T, const A> {
    using TKVIterator<const T, const A>::TKVIterator;
};

// Over pointers: the results are the stored pointers.
template <class T, class A>
class TKVPtrIterator : public TKVIteratorBase<T*, A> {
    using Base = TKVIteratorBase<T*, A>;

public:
    using Base::Base;
    T* First() {
        this->mIndex = 0;
        this->mPosition = this->slot(0);
        return this->mPosition ? *this->mPosition : nullptr;
    }
    // A stored null pointer and the end both give null here; More tells them apart.
    T* Next() {
        ++this->mIndex;
        if (this->mIndex >= this->mArray->GetElemCount()) return nullptr;
        this->mPosition = this->slot(this->mIndex);
        return *this->mPosition;
    }
    T* Last() {
        this->mIndex = this->mArray->GetElemCount() - 1;
        if (!this->mArray->GetElemCount()) {
            this->mPosition = nullptr;
            return nullptr;
        }
        this->mPosition = this->slot(this->mIndex);
        return *this->mPosition;
    }
    T* Prev() {
        const UInt32 was = this->mIndex--;
        if (was == 0 || was > this->mArray->GetElemCount()) {
            this->mPosition = nullptr;
            return nullptr;
        }
        this->mPosition = this->slot(this->mIndex);
        return *this->mPosition;
    }
    // Stepping on from the parked position parks again, so extra increments do no harm.
    TKVPtrIterator& operator++() {
        ++this->mIndex;
        if (this->mIndex < this->mArray->GetElemCount())
            this->mPosition = this->slot(this->mIndex);
        else
            this->mIndex = kKVArrayNoPosition;
        return *this;
    }
    // Gives the address of the slot, not the stored pointer, so reaching the object takes a second
    // dereference.
    T** operator*() const { return this->slot(this->mIndex); }
};

template <class T, class A>
class TKVConstPtrIterator : public TKVPtrIterator<T, const A> {
    using TKVPtrIterator<T, const A>::TKVPtrIterator;
};

// ---------------------------------------------------------------------------------------------
// The four arrays

template <class T>
class TKVArray : public TKVArrayCore<T, KVArrayKind::kValues> {
    static_assert(std::is_trivially_copyable_v<T>, "TKVArray moves its values by byte copies");
    using Core = TKVArrayCore<T, KVArrayKind::kValues>;

public:
    // Takes no memory yet: the array becomes valid with zeroing on, and smart grow then replaces
    // the step of 1.
    TKVArray() {
        Core::ArrayAlloc(0, 0, 1, true);
        Core::SetSmartGrow();
    }
    TKVArray(const TKVArray& other) {
        // For a smart source this is the step at its present count; the assignment below then
        // switches smart grow on and replaces it.
        Core::ArrayAlloc(0, 0, other.GetGrowSize(), true);
        *this = other;
    }
    // Reuses the present buffer if it is large enough. A source with a fixed step leaves this
    // array's own growth setting alone, and if growth fails the old elements and count stay.
    TKVArray& operator=(const TKVArray& other) {
        if (this == &other) return *this;
        if (other.GetSmartGrow()) Core::SetSmartGrow();
        if (Core::SetElemCount(other.GetElemCount()) && other.GetElemCount())
            KVmemcpy(Core::BaseAddress(), other.BaseAddress(),
                     other.GetElemCount() * UInt32(sizeof(T)));
        return *this;
    }
};

template <class T>
class TKVPtrArray : public TKVArrayCore<T*, KVArrayKind::kPointers> {
    using Core = TKVArrayCore<T*, KVArrayKind::kPointers>;

public:
    typedef TKVPtrIterator<T, TKVPtrArray> Iterator;
    TKVPtrArray() {
        Core::ArrayAlloc(0, 0, 1, true);
        Core::SetSmartGrow();
    }
    // An empty array starts at the parked position, the same place where operator++ ends.
    Iterator Begin() { return Iterator(this, this->GetElemCount() ? 0 : kKVArrayNoPosition); }
};

template <class T>
class TKVCountedPtrArray : public TKVArrayCore<T*, KVArrayKind::kCountedPointers> {
    using Core = TKVArrayCore<T*, KVArrayKind::kCountedPointers>;

public:
    typedef TKVPtrIterator<T, TKVCountedPtrArray> Iterator;
    TKVCountedPtrArray() {
        if (Core::ArrayAlloc(0, 0, 1, false)) Core::SetZeroMem(true);
        Core::SetSmartGrow();
    }
    Iterator Begin() { return Iterator(this, this->GetElemCount() ? 0 : kKVArrayNoPosition); }
    void CheckLastRefs() {}
};

template <class T>
class TKVClassArray : public TKVArrayCore<T, KVArrayKind::kObjects> {
    using Core = TKVArrayCore<T, KVArrayKind::kObjects>;

public:
    // Zeroing stays off, since each slot gets its contents from a constructor.
    TKVClassArray() {
        Core::ArrayAlloc(0, 0, 1, false);
        Core::SetSmartGrow();
    }
};
