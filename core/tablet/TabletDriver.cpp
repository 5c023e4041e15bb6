/*
 * Stands in for the driver: the proximity replay is passed on to ResendLastTabletProximity, and
 * the other requests only look at their pointers. A null data or count pointer gives -1, which
 * comes before procNotFound.
 */
#include "core/tablet/TabletDriver.h"

#include "platform/ae/AEDataModel.h"
#include "platform/core/ByteOrder.h"
#include "platform/tablet/TabletEvents.h"

OSErr GetTabletDriverTarget(AEDesc* target) {
    UInt8 signature[4];
    // The bytes are laid down in big-endian order, so the signature reads the same on a
    // little-endian machine.
    WriteBigEndian32(signature, kTabletDriverSignature);
    OSErr err = AECreateDesc(typeApplSignature, signature, sizeof signature, target);
    if (err != noErr && target) AEDisposeDesc(target);
    return err;
}

OSErr ResendLastTabletEventofType(unsigned long type) {
    if (type != FOUR_CHAR_CODE("WePx")) return errAEEventNotHandled;
    // procNotFound here means that the replay itself reported failure, while an unknown type has
    // already been turned away with another error.
    return ResendLastTabletProximity() ? OSErr(noErr) : OSErr(procNotFound);
}

OSErr CreateWacomContextForTablet(unsigned long, unsigned long*) { return procNotFound; }

OSErr DestoryWacomContext(unsigned long) { return procNotFound; }

OSErr SetData_ofSize_ofType_ofContext_ForAttribute(const void* data, long, unsigned long,
                                                   unsigned long, unsigned long) {
    return data ? procNotFound : -1;
}

OSErr GetData_ofSize_ofType_ofContext_ForAttribute(void* data, long, unsigned long, unsigned long,
                                                   unsigned long) {
    return data ? procNotFound : -1;
}

OSErr GetData_ofSize_ofType_ofTabletObject_ForAttribute(void* data, long, unsigned long, TAEObject*,
                                                        unsigned long) {
    return data ? procNotFound : -1;
}

OSErr CountTabletObjects(TAEObject*, unsigned long* count) { return count ? procNotFound : -1; }

OSErr GetNumberOfTabletsAttached(unsigned long& count) {
    // The count is never written, so a caller must look at the error before using it.
    TAEObject tablets = {FOUR_CHAR_CODE("Tblt"), 0, 0, 0, 0};
    return CountTabletObjects(&tablets, &count);
}
