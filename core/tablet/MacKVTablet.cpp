/*
 * Turns mouse and tablet events into points and hands them to a stroke's reader as packets.
 * TabletEventHandler builds one point per event: a hover point replaces mHoverPoint, and the
 * others go into the ring buffer. For a stroke, SyncOSMouseDown first sets the read slot to the
 * press, then repeated ReadPacket calls take the points in order. Proximity events take a separate
 * path: ProximityEventHandler keeps their records in static members, which ProximityChangeHook
 * reports one by one and TabletEventHandler uses to fill in each tablet point.
 */
#include "core/tablet/MacKVTablet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/tablet/TabletDriver.h"
#include "platform/core/Ticks.h"

// While mNewProximity is set this is the oldest change not yet reported. Once reported it stays,
// because tablet points are matched to its device and take their pointer type and capabilities
// from it.
TabletProximityRec TMAC_KVTablet::mProximityRec = {};
bool TMAC_KVTablet::mNewProximity = false;
// Holds the changes that came after the one in mProximityRec, so it has entries only while
// mNewProximity is set.
std::deque<TabletProximityRec> TMAC_KVTablet::mProximityQueue;
bool TMAC_KVTablet::mWacom = false;
bool TMAC_KVTablet::mTabletInstalled = false;

namespace {

// Must equal the one type that ResendLastTabletEventofType accepts; any other gets
// errAEEventNotHandled and no replay.
constexpr UInt32 kResendProximity = FOUR_CHAR_CODE("WePx");

}  // namespace

// ---- ring buffer

TMAC_KVTablet::CRingBuffer::CRingBuffer(long slots) : mSlots(slots > 0 ? size_t(slots) : 0) {}

// One slot is given up to tell full from empty, so at most mSlots - 1 points are unread. With 4
// slots and points 0 to 2 unread, the next push fills slot 3, mWrite wraps to 0 and meets mRead,
// and mRead moves to 1: point 0 is lost.
bool TMAC_KVTablet::CRingBuffer::Push(TSpoolerPoint* point) {
    if (mSlots == 0 || !point) return false;
    if (mWrite == mStorage.size()) {
        // The first lap: the next slot is made, the room doubled when it is used up.
        if (mStorage.size() == mStorage.capacity()) {
            try {
                // For 10000 slots the requests go 64, 128 and so on up to 8192, then 10000, as
                // mSlots caps the doubling.
                mStorage.reserve(std::min(mSlots, std::max<size_t>(64, 2 * mStorage.size())));
            } catch (const std::bad_alloc&) {
                // A failed reserve leaves the storage and both indexes as they were, so the new
                // point is dropped but the unread ones can still be read.
                return false;
            }
        }
        mStorage.push_back(*point);
    } else {
        mStorage[mWrite] = *point;
    }
    mWrite = Advance(mWrite);
    // Reaching the read slot would make every unread point look read; lose only the oldest.
    if (mWrite == mRead) mRead = Advance(mRead);
    return true;
}

// The pointer leads into mStorage, and a later Push may overwrite that slot or move the whole
// storage. Copy the point before any more input is let in.
TSpoolerPoint* TMAC_KVTablet::CRingBuffer::GetNextPoint() {
    if (Empty()) return nullptr;
    TSpoolerPoint* p = &mStorage[mRead];
    mRead = Advance(mRead);
    return p;
}

// Looks through every slot made, not just the unread ones, so the reader can go back to a press it
// has passed as long as some point is still unread. Everything from the press up to mWrite then
// counts as unread. Without a match the read slot stays where it is.
bool TMAC_KVTablet::CRingBuffer::SetReadPtr(long when, long h, long v) {
    if (Empty()) return false;
    for (size_t i = 0; i < mStorage.size(); ++i) {
        const TSpoolerPoint& p = mStorage[i];
        if (p.buttonTransition == TSpoolerPoint::kMouseDownTransition && p.eventTime == when &&
            p.h == h && p.v == v) {
            mRead = i;
            return true;
        }
    }
    return false;
}

// The slots made so far are kept and overwritten by the next points, so no room has to be found
// again.
void TMAC_KVTablet::CRingBuffer::Flush() { mRead = mWrite = 0; }

// ---- the tablet

TKVTablet* TKVTablet::Create(long, long) {
    TMAC_KVTablet* tablet = new (std::nothrow) TMAC_KVTablet;
    // ProximityChangeHook reports nothing until this is set, and a failed allocation clears it
    // again.
    TMAC_KVTablet::SetTabletInstalled(tablet != nullptr);
    return tablet;
}

// The proximity members are static and would carry over from an earlier tablet, so they are reset
// before the handlers are installed and can fill them.
TMAC_KVTablet::TMAC_KVTablet() : mLastPacket{}, mHoverPoint{} {
    // Matches the 0 to 4095 that TabletEventHandler leaves after its shift of the pressure.
    mPressureLevels = 4096;
    mRingBuffer = std::make_unique<CRingBuffer>(kRingBufferSlots);
    mProximityRec = {};
    // One tablet lives per run; a new one starts with no proximity waiting.
    mNewProximity = false;
    mProximityQueue.clear();

    static const EventTypeSpec kInputTypes[] = {
        {kEventClassMouse, kEventMouseMoved},   {kEventClassMouse, kEventMouseDragged},
        {kEventClassMouse, kEventMouseDown},    {kEventClassMouse, kEventMouseUp},
        {kEventClassTablet, kEventTabletPoint}, {kEventClassTablet, kEventTabletProximity},
    };
    // Only this handler decides mHasTablet; the activation handler's result is not looked at. Both
    // get this as their user data, so the object must stay at its address while they are
    // installed.
    mHasTablet = InstallTabletInputHandler(TabletEventHandler, kInputTypes, 6, this,
                                           &mMouseAndTabletHandler) == noErr;
    static const EventTypeSpec kAppTypes[] = {{kEventClassApplication, kEventAppActivated}};
    InstallTabletInputHandler(AppActivatedEventHandler, kAppTypes, 1, this, &mAppActivatedHandler);
}

TMAC_KVTablet::~TMAC_KVTablet() {
    // The handlers hold a raw pointer to this object. They are removed here, before the members
    // are destroyed, so that no event reaches a ring buffer that is gone.
    if (mMouseAndTabletHandler) RemoveTabletInputHandler(mMouseAndTabletHandler);
    if (mAppActivatedHandler) RemoveTabletInputHandler(mAppActivatedHandler);
}

bool TMAC_KVTablet::Push(TSpoolerPoint& point) {
    if (!mRingBuffer) return false;
    return mRingBuffer->Push(&point);
}

bool TMAC_KVTablet::SyncOSMouseDown(long when, long h, long v) {
    // The press's record and its captured point carry the one stamp the input took as it
    // arrived, and the same place: the press is found by both, never by a neighbour.
    if (!mRingBuffer || !mRingBuffer->SetReadPtr(when, h, v)) return false;
    // Each drag of the stroke should arrive as its own event. ReadPacket turns coalescing on again
    // at the first packet with the button up, so a stroke must be read to that packet.
    SetMouseCoalescingEnabled(false);
    return true;
}

// Returns true even when there is no new point; the packet is then a repeat of the last one. After
// the last point, the first read repeats at once, and the second waits up to 0.001 seconds and
// looks once more before it repeats.
bool TMAC_KVTablet::ReadPacket(TKVTabletPacket& packet) {
    if (!mRingBuffer) return false;
    // Let the drags and the release that wait in the window system reach the buffer first.
    PumpTabletInput();
    TSpoolerPoint* p = mRingBuffer->GetNextPoint();
    // The first read without a point returns at once: with the last packet again its reader
    // draws what it held back and shows it. From the next, the read sleeps for input.
    if (!p && mReadNoPoint) {
        WaitForTabletInput(kNextPointWaitSeconds);
        p = mRingBuffer->GetNextPoint();
    }
    mReadNoPoint = !p;
    if (p) {
        TabletPacketFromSpoolerPoint(packet, *p);
        mLastPacket = packet;
    } else {
        packet = mLastPacket;
        // The repeated packet would keep the button state of its own time, so this one field is
        // asked for afresh. mLastPacket itself is not changed.
        packet.buttonDown = TabletInputButtonDown();
    }
    if (!packet.buttonDown) SetMouseCoalescingEnabled(true);
    return true;
}

// False until the first move without a button has been captured, as mHoverPoint starts with no
// flags. Reading does not use the point up: the same one is given until another move replaces it.
bool TMAC_KVTablet::ReadHoverPacket(TKVTabletPacket& packet) {
    if (!(mHoverPoint.flags & TSpoolerPoint::kHover)) return false;
    TabletPacketFromSpoolerPoint(packet, mHoverPoint);
    return true;
}

void TMAC_KVTablet::TabletPacketFromSpoolerPoint(TKVTabletPacket& k, const TSpoolerPoint& p) {
    // The packet may be the reader's from the previous call, so it is cleared before it is filled.
    k = {};
    k.kind = (p.flags & TSpoolerPoint::kTabletData) ? kKVTabletPacket : kKVMousePacket;
    k.buttonDown = (p.flags & TSpoolerPoint::kButtonDown) != 0;
    k.eraser = p.pointerType == kTabletPointerEraser;
    k.pressureValid = (p.flags & TSpoolerPoint::kPressureValid) != 0;
    k.tangentialPressureValid = (p.flags & TSpoolerPoint::kTangentialValid) != 0;
    k.tiltValid = (p.flags & TSpoolerPoint::kTiltValid) != 0;
    k.zValid = (p.flags & TSpoolerPoint::kZValid) != 0;
    k.rotationValid = (p.flags & TSpoolerPoint::kRotationValid) != 0;
    k.subPixelValid = p.hasSubPixelLocation != 0;
    k.buttons = p.buttons;
    k.cursorType = GetWacomCursorType(p.pointerType, p.vendorPointerType);
    // The vendor type fills the upper 32 bits and the serial number the lower: type 0x0802 with
    // serial 5 gives 0x0000080200000005.
    k.penIdentifier = (UInt64(p.vendorPointerType) << 32) | p.pointerSerialNumber;
    k.h = p.h;
    k.v = p.v;
    k.z = p.z;
    k.subPixelX = p.subPixelX;
    k.subPixelY = p.subPixelY;
    k.arrivalTime = p.arrivalTime;
    k.eventTime = p.eventTime;
    k.pressure = SInt16(p.pressure);
    k.tangentialPressure = p.tangentialPressure;
    // Values from 0x8000 up become negative here: 0xFFFF gives -1.
    k.rotation = SInt16(p.rotation);
    k.tiltX = p.tiltX;
    k.tiltY = p.tiltY;
}

UInt8 TMAC_KVTablet::GetWacomCursorType(unsigned char pointerType,
                                        unsigned short vendorPointerType) {
    if (mWacom && vendorPointerType != 0) {
        // The mask drops bits 0, 3 to 7 and 12 to 15 before the comparison. So 0x0094 is compared
        // as 0x004 and gives 4, while 0x0812 becomes 0x802 and falls to the default, 1 for a pen
        // and 2 for anything else.
        switch (vendorPointerType & 0xF06) {
            case 0x006:
                return 3;
            case 0x004:
                return 4;
            case 0x902:
                return pointerType == kTabletPointerPen ? 5 : 6;
            default:
                return pointerType == kTabletPointerPen ? 1 : 2;
        }
    }
    switch (pointerType) {
        case kTabletPointerPen:
            return 1;
        case kTabletPointerEraser:
            return 2;
        case kTabletPointerCursor:
            return 3;
        default:
            return 7;
    }
}

// Reports at most one change a call, oldest first. If a pen enters, leaves and enters again before
// the first call, three calls return true in that order, and the third clears mNewProximity. The
// caller's data is reset even when there turns out to be nothing to report.
bool TMAC_KVTablet::ProximityChangeHook(EventRecord& event, TKVTabletEventData& data) {
    if (!mTabletInstalled) return false;
    data = TKVTabletEventData();
    // A change that waits is kept for a later event, not lost, when this one is declined.
    if (event.what == osEvt && ((event.message >> 24) & 0xFF) != 0xFA) return false;
    if (!mNewProximity) return false;
    if (mProximityRec.enterProximity) {
        data.proximity = TKVTabletEventData::kEnteringProximity;
        data.cursorType =
            GetWacomCursorType(mProximityRec.pointerType, mProximityRec.vendorPointerType);
        if (mWacom) {
            data.pointerSerialNumber = mProximityRec.pointerSerialNumber;
            data.vendorPointerType = mProximityRec.vendorPointerType;
        }
    } else {
        data.proximity = TKVTabletEventData::kLeavingProximity;
    }
    if (!mProximityQueue.empty()) {
        mProximityRec = mProximityQueue.front();
        mProximityQueue.pop_front();
    } else {
        mNewProximity = false;
    }
    return true;
}

// ---- event handlers: every one lets the event go on to the program's other handlers

bool TMAC_KVTablet::MouseEventHandler(const TabletInputEvent& event, TSpoolerPoint& point) {
    // The kind alone decides; the class is not looked at.
    switch (event.eventKind) {
        case kEventMouseDown:
            point.buttonTransition = TSpoolerPoint::kMouseDownTransition;
            point.flags = TSpoolerPoint::kButtonDown;
            break;
        case kEventMouseDragged:
            point.flags = TSpoolerPoint::kButtonDown;
            break;
        case kEventMouseUp:
            point.buttonTransition = TSpoolerPoint::kMouseUpTransition;
            break;
        case kEventMouseMoved:
            point.flags = TSpoolerPoint::kHover;
            break;
        default:
            return false;
    }
    point.h = event.where.h;
    point.v = event.where.v;
    // SetReadPtr compares this stamp for equality, so it must be in ticks, as the time given to
    // SyncOSMouseDown is.
    point.eventTime = EventTimeToTicks(event.time);
    point.arrivalTime = SInt32(TickCount());
    return true;
}

OSStatus TMAC_KVTablet::ProximityEventHandler(const TabletInputEvent& event) {
    if (!event.hasTabletEventType || event.tabletEventType != kEventTabletProximity)
        return eventNotHandledErr;
    const TabletProximityRec& rec = event.proximity;
    // Records of further pointers are dropped before they can replace the one that points are
    // matched to.
    if (rec.pointerID != 0) return eventNotHandledErr;
    if (mNewProximity) {
        mProximityQueue.push_back(rec);
    } else {
        mProximityRec = rec;
        mNewProximity = true;
    }
    mWacom = rec.vendorID == kWacomVendorID;
    return eventNotHandledErr;
}

OSStatus TMAC_KVTablet::TabletEventHandler(const TabletInputEvent& event, void* userData) {
    auto* tablet = static_cast<TMAC_KVTablet*>(userData);
    TSpoolerPoint point;
    if (!tablet) return eventNotHandledErr;
    // A mouse event can carry proximity data as well. It is sent off before the kind is looked at,
    // so it adds no point to the stroke.
    if (event.hasTabletEventType && event.tabletEventType == kEventTabletProximity)
        return ProximityEventHandler(event);
    if (!MouseEventHandler(event, point)) return eventNotHandledErr;

    // The point is captured by reference, so what is added to it below is stored too, provided
    // store is called last.
    auto store = [&] {
        if (point.flags & TSpoolerPoint::kHover)
            tablet->mHoverPoint = point;
        else
            tablet->Push(point);
    };
    if (!event.hasTabletEventType) {  // a plain mouse event
        store();
        return eventNotHandledErr;
    }
    if (event.tabletEventType != kEventTabletPoint) return eventParameterNotFoundErr;
    const TabletPointRec& rec = event.point;
    if (rec.deviceID != mProximityRec.deviceID) {
        // The replay may bring the record of the device now in use, so the comparison is made
        // again. If the devices still differ the whole event is dropped, its mouse position and
        // button included.
        if (mWacom) ResendLastTabletEventofType(kResendProximity);
        if (rec.deviceID != mProximityRec.deviceID) return eventNotHandledErr;
    }
    // Only the first pointer of a tablet is taken.
    if (mProximityRec.pointerID != 0) return eventNotHandledErr;

    point.flags |= TSpoolerPoint::kTabletData;
    if (event.hasHiResWhere) {
        point.subPixelX = event.hiResX;
        point.subPixelY = event.hiResY;
        point.hasSubPixelLocation = 1;
    } else {
        point.hasSubPixelLocation = 0;
    }
    point.z = rec.absZ;
    // The shifts bring the full 16-bit ranges down to those of TSpoolerPoint: a pressure of 65535
    // becomes 4095, a tangential pressure of -32768 becomes -4096, and a tilt of 32767 becomes 63.
    point.pressure = UInt16(rec.pressure >> 4);
    point.tangentialPressure = SInt16(rec.tangentialPressure >> 3);
    point.tiltX = SInt16(rec.tiltX >> 9);
    point.tiltY = SInt16(rec.tiltY >> 9);
    point.rotation = rec.rotation;
    point.buttons = rec.buttons;
    point.pointerType = mProximityRec.pointerType;
    // The values above are copied whatever the device can do; these bits tell the packet's reader
    // which of them count. Tilt and rotation share one capability.
    UInt32 caps = mProximityRec.capabilityMask;
    if (caps & kTabletCapabilityPressure) point.flags |= TSpoolerPoint::kPressureValid;
    if (caps & kTabletCapabilityOrientation)
        point.flags |= TSpoolerPoint::kTiltValid | TSpoolerPoint::kRotationValid;
    if (caps & kTabletCapabilityTangentialPressure) point.flags |= TSpoolerPoint::kTangentialValid;
    if (caps & kTabletCapabilityAbsZ) point.flags |= TSpoolerPoint::kZValid;
    point.vendorPointerType = mProximityRec.vendorPointerType;
    point.pointerSerialNumber = mProximityRec.pointerSerialNumber;
    store();
    return eventNotHandledErr;
}

OSStatus TMAC_KVTablet::AppActivatedEventHandler(const TabletInputEvent&, void*) {
    // mWacom is set by an accepted proximity record, so before the first one there is nothing to
    // ask for.
    if (mWacom) ResendLastTabletEventofType(kResendProximity);
    return eventNotHandledErr;
}
