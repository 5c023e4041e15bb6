// The portable tablet: captured pen points as packets, and their scaling to values from 0 to 1.
#pragma once

#include "platform/core/MacTypes.h"

// A captured point as handed to callers.
struct TKVTabletPacket {
    UInt8 kind;  // kKVMousePacket or kKVTabletPacket
    Boolean buttonDown;
    Boolean eraser;
    Boolean pressureValid;
    Boolean tangentialPressureValid;
    Boolean tiltValid;
    Boolean zValid;
    Boolean rotationValid;
    Boolean subPixelValid;
    UInt16 buttons;
    UInt8 cursorType;
    UInt64 penIdentifier;  // serial number low, vendor pointer type high
    SInt32 h, v;
    SInt32 z;
    float subPixelX, subPixelY;
    SInt32 arrivalTime;  // ticks
    SInt32 eventTime;    // ticks
    SInt16 pressure;     // 0 to 4095
    SInt16 tangentialPressure;
    SInt16 rotation;
    SInt32 tiltX, tiltY;
};

enum : UInt8 { kKVMousePacket = 1, kKVTabletPacket = 2 };

// The raw packet followed by its values scaled for the brushes.
struct TKVScaledTabletPacket {
    TKVTabletPacket raw;
    double x, y, z;
    double pressure;
    double wheel;  // the tangential pressure
    double tilt;
    double bearing;
    double rotation;
};

class TKVTablet {
public:
    // The one tablet of the program; null when it cannot be made.
    static TKVTablet* Create(long, long);

    virtual ~TKVTablet();
    virtual void ConvertTiltBearing(TKVScaledTabletPacket& packet);
    virtual bool SyncOSMouseDown(long when, long h, long v) = 0;
    virtual bool ReadPacket(TKVTabletPacket& packet) = 0;
    virtual bool ReadHoverPacket(TKVTabletPacket& packet) = 0;

    bool HasTablet() const { return mHasTablet; }
    UInt16 GetPressureLevels() const { return mPressureLevels; }

    bool ReadScaledPacket(TKVScaledTabletPacket& packet);
    bool ReadScaledHoverPacket(TKVScaledTabletPacket& packet);
    void ScalePacket(TKVScaledTabletPacket& packet);

protected:
    TKVTablet();

    static constexpr int kTiltCells = 31;
    static constexpr int kTiltComponents = 201;  // -100 to 100

    Boolean mHasTablet;
    UInt16 mPressureLevels;
    // High byte tilt magnitude, low byte bearing; rows by tilt-y cell, columns by tilt-x cell.
    UInt16 mTiltTable[kTiltCells * kTiltCells];
    UInt16 mTiltColumn[kTiltComponents];
    UInt16 mTiltRowOffset[kTiltComponents];
    UInt16 mTiltFraction[kTiltComponents];
};

// The program's tablet object (null without one) and whether it reports a tablet.
extern TKVTablet* tablet;
extern bool wacom_available;
