// A counted object that tracks how many of its kind are alive, for the counting tests.
#pragma once

#include "core/KVCountedObject.h"

inline int gCountedAlive = 0;

class CountedTestObject : public TKVCountedObject {
public:
    CountedTestObject() { ++gCountedAlive; }
    ~CountedTestObject() override { --gCountedAlive; }
    SInt32 Count() const { return mRefCount; }
};
