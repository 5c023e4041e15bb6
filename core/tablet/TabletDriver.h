// Client of the tablet driver's request interface.
//
// No such driver runs here. Asking it to resend its last proximity event replays the last
// proximity record the window system gave; every other request answers that no driver is
// present (procNotFound) once its arguments have been checked.
#pragma once

#include "platform/ae/AEDataModel.h"
#include "platform/core/MacTypes.h"

// The driver's application signature.
constexpr OSType kTabletDriverSignature = FOUR_CHAR_CODE("WaCM");

// Names one object of the driver's model: driver, tablet, "Tcap", "Tran", button or element.
struct TAEObject {
    UInt32 objectClass;
    UInt32 tabletIndex;
    UInt32 tcapIndex;
    UInt32 tranIndex;
    UInt32 elementIndex;
};

// An address descriptor of the driver's signature; on failure nothing is left to dispose of.
OSErr GetTabletDriverTarget(AEDesc* target);
// "WePx" replays the last proximity event; other types are not handled.
OSErr ResendLastTabletEventofType(unsigned long type);
OSErr CreateWacomContextForTablet(unsigned long tablet, unsigned long* context);
OSErr DestoryWacomContext(unsigned long context);
OSErr SetData_ofSize_ofType_ofContext_ForAttribute(const void* data, long size, unsigned long type,
                                                   unsigned long context, unsigned long attribute);
OSErr GetData_ofSize_ofType_ofContext_ForAttribute(void* data, long size, unsigned long type,
                                                   unsigned long context, unsigned long attribute);
OSErr GetData_ofSize_ofType_ofTabletObject_ForAttribute(void* data, long size, unsigned long type,
                                                        TAEObject* object, unsigned long attribute);
OSErr CountTabletObjects(TAEObject* object, unsigned long* count);
OSErr GetNumberOfTabletsAttached(unsigned long& count);
