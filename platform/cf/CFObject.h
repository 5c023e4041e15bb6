// Private to platform/cf: the common head of every object.
#pragma once

struct __CFObject {
    long retainCount = 1;
    virtual ~__CFObject() = default;
};
