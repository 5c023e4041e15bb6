/*
 * Keeps the reference count in the head the objects share; when it falls to zero, the virtual
 * destructor frees the whole derived object.
 */
#include "platform/cf/CFBase.h"

#include "platform/cf/CFObject.h"

static __CFObject* object(CFTypeRef cf) {
    return const_cast<__CFObject*>(static_cast<const __CFObject*>(cf));
}

CFTypeRef CFRetain(CFTypeRef cf) {
    if (cf) ++object(cf)->retainCount;
    return cf;
}

void CFRelease(CFTypeRef cf) {
    if (!cf) return;
    __CFObject* o = object(cf);
    if (--o->retainCount == 0) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef cf) { return cf ? object(cf)->retainCount : 0; }
