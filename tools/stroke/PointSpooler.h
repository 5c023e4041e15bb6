// The point spooler: the one place where pen input becomes stroke values. It reads the packets
// the tablet layer captured since the button went down, bends the raw pressure through the
// pressure table of the brush tracking settings and stands in the mouse values of the brush
// for what the input does not report, so that a mouse and a pen make the same kind of point.
#pragma once

#include <vector>

#include "core/tablet/KVTablet.h"
#include "platform/core/MacTypes.h"

class CSpooler {
public:
    static CSpooler* getInstance();
    static void dispose();
    // At start-up, once the tablet exists.
    static void init();

    // Builds the pressure table; without rebuild only when the tablet's level count changed.
    void tableCalc(bool rebuild);
    // Starts a stroke at a point local to the current port; true when the tablet found the
    // packet of this press (otherwise no packet is read and the caller uses the event's point).
    bool mouseDown(Point where, UInt32 when);
    // The next packet of the stroke: position (16.16 global), pressure, time (ticks), tilt,
    // bearing, wheel and rotation (may be null). False without a packet, and for the packet of
    // the release, whose values are still filled in.
    bool dragEvent(SInt32* x, SInt32* y, SInt32* pressure, SInt32* time, SInt32* tilt,
                   SInt32* bearing, SInt32* wheel, SInt32* rotation);
    // The newest packet of a pen near the tablet without touching it.
    bool moveEvent(SInt32* x, SInt32* y, SInt32* pressure, SInt32* time, SInt32* tilt,
                   SInt32* bearing, SInt32* wheel, SInt32* rotation);
    void convertPacket(const TKVScaledTabletPacket& packet, SInt32* x, SInt32* y, SInt32* pressure,
                       SInt32* time, SInt32* tilt, SInt32* bearing, SInt32* wheel,
                       SInt32* rotation);
    bool notDoneStroke() const { return !mDone; }
    void mouseUp();
    void activate() {}

    // The 16.16 pressure of a raw level: the table entry, the level clamped to the table; a
    // linear share of the levels when there is no table.
    SInt32 pressureOfLevel(SInt32 level) const;
    const std::vector<SInt32>& pressureTable() const { return mPressureTable; }

    static CSpooler* mpInstance;

private:
    CSpooler() = default;

    bool mDone = true;
    SInt16 mTableLast = -10;
    std::vector<SInt32> mPressureTable;
};

// Installed at start-up: what ending a stroke's spooling does besides (the substituted brush of
// the eraser and the like goes back to the user's brush). Null: nothing.
void set_spooler_mouse_up_hook(void (*hook)());
