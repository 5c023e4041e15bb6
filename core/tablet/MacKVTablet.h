// The tablet over the toolbox's mouse and tablet events: every event is captured into a ring
// buffer of points, the last hover point is kept, and pen proximity is tracked for the
// dispatcher.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "core/tablet/KVTablet.h"
#include "platform/events/Events.h"
#include "platform/tablet/TabletEvents.h"

// One captured event; all zero after construction.
struct TSpoolerPoint {
    // Bits of flags.
    enum : UInt16 {
        kTabletData = 0x01,
        kButtonDown = 0x02,
        kPressureValid = 0x04,
        kTangentialValid = 0x08,
        kTiltValid = 0x10,
        kZValid = 0x20,
        kRotationValid = 0x40,
        kHover = 0x80,
    };
    enum : UInt8 { kNoTransition = 0, kMouseDownTransition = 1, kMouseUpTransition = 2 };

    UInt16 flags = 0;
    UInt8 pointerType = 0;
    UInt16 buttons = 0;
    UInt16 pressure = 0;            // 0 to 4095
    SInt16 tangentialPressure = 0;  // -4096 to 4095
    SInt16 tiltX = 0, tiltY = 0;    // -64 to 63
    UInt16 rotation = 0;
    SInt32 h = 0, v = 0;
    SInt32 z = 0;
    float subPixelX = 0, subPixelY = 0;
    UInt16 vendorPointerType = 0;
    UInt32 pointerSerialNumber = 0;
    SInt32 eventTime = 0;    // ticks
    SInt32 arrivalTime = 0;  // ticks
    UInt8 hasSubPixelLocation = 0;
    UInt8 buttonTransition = 0;
};

// Proximity change for the dispatcher.
struct TKVTabletEventData {
    enum : UInt8 { kNoProximity = 0, kEnteringProximity = 1, kLeavingProximity = 2 };
    UInt16 reserved = 0;
    UInt8 proximity = kNoProximity;
    UInt8 cursorType = 7;  // unknown
    UInt32 pointerSerialNumber = 0;
    UInt32 vendorPointerType = 0;
};

class TMAC_KVTablet : public TKVTablet {
public:
    class CRingBuffer {
    public:
        explicit CRingBuffer(long slots);
        CRingBuffer(const CRingBuffer&) = delete;
        CRingBuffer& operator=(const CRingBuffer&) = delete;

        // When full, the oldest unread point gives way to the new one.
        bool Push(TSpoolerPoint* point);
        TSpoolerPoint* GetNextPoint();
        // Moves the read slot to the mouse-down point of that time and place.
        bool SetReadPtr(long when, long h, long v);
        void Flush();
        bool Empty() const { return mRead == mWrite; }
        // The slots made so far: they grow with the points pushed, up to the ring's slots.
        long Room() const { return long(mStorage.size()); }

    private:
        size_t Advance(size_t i) const { return i + 1 == mSlots ? 0 : i + 1; }

        // Slots are made as the first lap writes them (a stroke of thousands of points is rare,
        // and the whole ring is over half a megabyte of pages to fault in at start-up).
        std::vector<TSpoolerPoint> mStorage;
        size_t mSlots = 0;
        size_t mWrite = 0;
        size_t mRead = 0;
    };

    static constexpr long kRingBufferSlots = 10000;
    // How long a read that finds every point taken sleeps for the next one: well within a
    // display frame and a pen's packet interval, so a stroke still moves on without input.
    static constexpr double kNextPointWaitSeconds = 0.001;
    static constexpr UInt16 kWacomVendorID = 0x056A;

    TMAC_KVTablet();
    ~TMAC_KVTablet() override;

    bool SyncOSMouseDown(long when, long h, long v) override;
    bool ReadPacket(TKVTabletPacket& packet) override;
    bool ReadHoverPacket(TKVTabletPacket& packet) override;

    bool Push(TSpoolerPoint& point);

    static void TabletPacketFromSpoolerPoint(TKVTabletPacket& packet, const TSpoolerPoint& point);
    static UInt8 GetWacomCursorType(unsigned char pointerType, unsigned short vendorPointerType);

    static bool ProximityChangeHook(EventRecord& event, TKVTabletEventData& data);
    static bool HasNewProximityEvent() { return mNewProximity; }
    static bool IsTabletInstalled() { return mTabletInstalled; }
    static void SetTabletInstalled(bool installed) { mTabletInstalled = installed; }
    static bool IsWacom() { return mWacom; }

    static OSStatus TabletEventHandler(const TabletInputEvent& event, void* tablet);
    static OSStatus ProximityEventHandler(const TabletInputEvent& event);
    static OSStatus AppActivatedEventHandler(const TabletInputEvent& event, void* tablet);
    static bool MouseEventHandler(const TabletInputEvent& event, TSpoolerPoint& point);

private:
    std::unique_ptr<CRingBuffer> mRingBuffer;
    TKVTabletPacket mLastPacket;
    bool mReadNoPoint = false;  // the last read found no point
    TSpoolerPoint mHoverPoint;
    TabletInputHandlerRef mAppActivatedHandler = nullptr;
    TabletInputHandlerRef mMouseAndTabletHandler = nullptr;

    static TabletProximityRec mProximityRec;
    static bool mNewProximity;
    static std::deque<TabletProximityRec> mProximityQueue;
    static bool mWacom;
    static bool mTabletInstalled;
};
