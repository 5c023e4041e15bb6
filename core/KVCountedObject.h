// Reference counting after a component object model: objects start with a count of 1 owned by
// their creator and delete themselves when it reaches 0. Counts are not atomic: main thread.
#pragma once

#include <cstddef>

#include "core/KVErrors.h"
#include "platform/core/MacTypes.h"

// Interface identifier; nothing in the library examines it.
struct KVGUID {
    UInt32 data1;
    UInt16 data2;
    UInt16 data3;
    UInt8 data4[8];
};

class IKVUnknown {
public:
    virtual ~IKVUnknown() = default;
    virtual KVErr QueryInterface(const KVGUID& id, void** out) = 0;
    virtual SInt32 AddRef() = 0;
    virtual SInt32 Release() = 0;
};

// Call the counting operations of an interface pointer held without its type.
SInt32 CallAddRef(void* unknown);
SInt32 CallRelease(void* unknown);

// The counted base shared by TKVCountedObject and its twin TKVSMPCountedObject.
template <class Tag>
class TKVCountedBase : public IKVUnknown {
public:
    TKVCountedBase() = default;
    TKVCountedBase(const TKVCountedBase&) : mRefCount(1) {}
    TKVCountedBase& operator=(const TKVCountedBase&) { return *this; }
    ~TKVCountedBase() override = default;

    KVErr QueryInterface(const KVGUID&, void**) override { return kKVErrNoInterface; }
    SInt32 AddRef() override { return ++mRefCount; }
    SInt32 Release() override {
        const SInt32 n = --mRefCount;
        if (n == 0) delete this;
        return n;
    }

    template <class T>
    static void Create(T** out);

protected:
    SInt32 mRefCount = 1;
};

class TKVCountedObject : public TKVCountedBase<TKVCountedObject> {};

// The same as TKVCountedObject; its counts are no safer across threads.
class TKVSMPCountedObject : public TKVCountedBase<TKVSMPCountedObject> {};

// Releases what the slot holds and empties it.
template <class T>
void ReleaseIfNotNull(T** slot) {
    if (slot && *slot) {
        T* held = *slot;
        *slot = nullptr;
        held->Release();
    }
}

// Empties an out-parameter on construction, then takes the new object into it.
template <class T>
class TKVCountedCreateHelperNoThrow {
public:
    explicit TKVCountedCreateHelperNoThrow(T** out) : mOut(out) { ReleaseIfNotNull(mOut); }
    T** operator=(T* created) {
        ReleaseIfNotNull(mOut);
        *mOut = created;
        return mOut;
    }

private:
    T** mOut;
};

template <class Tag>
template <class T>
void TKVCountedBase<Tag>::Create(T** out) {
    if (!out) return;
    TKVCountedCreateHelperNoThrow<T> helper(out);
    helper = new T();
}

// A one-pointer smart pointer holding one reference.
template <class T>
class TKVCountedPtr {
public:
    TKVCountedPtr() = default;
    TKVCountedPtr(T* p) : mPtr(p) {
        if (mPtr) mPtr->AddRef();
    }
    TKVCountedPtr(const TKVCountedPtr& o) : TKVCountedPtr(o.mPtr) {}
    ~TKVCountedPtr() { Release(); }

    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    operator T*() const { return mPtr; }
    // The slot itself, for an out-parameter: what it holds is not released here.
    T** operator&() { return &mPtr; }
    bool operator!() const { return mPtr == nullptr; }
    bool operator==(const T* p) const { return mPtr == p; }
    bool operator==(T* p) const { return mPtr == p; }
    bool operator==(std::nullptr_t) const { return mPtr == nullptr; }

    TKVCountedPtr& operator=(T* p) {
        Assign(&mPtr, p);
        return *this;
    }
    TKVCountedPtr& operator=(const TKVCountedPtr& o) {
        Assign(&mPtr, o.mPtr);
        return *this;
    }

    SInt32 Release() {
        if (!mPtr) return 0;
        T* held = mPtr;
        mPtr = nullptr;
        return held->Release();
    }

    // The new object is counted up before the old one is counted down.
    static T* Assign(T** slot, T* p) {
        if (p == *slot) return p;
        if (p) p->AddRef();
        T* old = *slot;
        *slot = p;
        if (old) old->Release();
        return p;
    }

private:
    T* mPtr = nullptr;
};

// Tracking pointers for a leak checker; nothing in the library reads or updates them.
void InitKVCountedObject(void* first, void* last, void* firstSMP, void* lastSMP, SInt32* total,
                         SInt32* current);
