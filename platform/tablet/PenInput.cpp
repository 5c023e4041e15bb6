/*
 * Turns pen and mouse samples into toolbox events and dispatches them. The Deliver functions are
 * the way in: they call the translators, which build records without dispatching, and pass the
 * result to DispatchTabletInputEvent. Device numbers and proximity live in one shared state keyed
 * by the window system's device handle, so a point and its proximity record carry the same
 * deviceID.
 */
#include "platform/tablet/PenInput.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct PenState {
    std::map<SInt64, UInt16> ids;
    std::map<SInt64, bool> inProximity;
};

PenState& P() {
    static PenState s;
    return s;
}

long RoundToLong(double v) { return std::lround(v); }

// Limits to the symmetric range the records use: at 512 to the degree, a tilt of 45 gives 23040,
// while 64 would give 32768 and is held at 32767.
SInt16 Scaled16(double v, double scale) {
    return SInt16(std::clamp(RoundToLong(v * scale), -32767L, 32767L));
}

// Floor rather than truncation keeps pixels even across zero: -0.5 belongs to pixel -1, not 0.
// Global coordinates can be negative.
Point WholePixels(double x, double y) {
    Point p;
    p.h = SInt16(std::clamp(long(std::floor(x)), -32768L, 32767L));
    p.v = SInt16(std::clamp(long(std::floor(y)), -32768L, 32767L));
    return p;
}

TabletInputEvent MouseEventAt(bool press, bool release, bool down, double x, double y, double ms) {
    TabletInputEvent e;
    e.eventClass = kEventClassMouse;
    // A press or release decides the kind by itself; the button state only tells a drag from a
    // plain move.
    e.eventKind = press     ? kEventMouseDown
                  : release ? kEventMouseUp
                  : down    ? kEventMouseDragged
                            : kEventMouseMoved;
    e.time = SampleSeconds(ms);
    e.where = WholePixels(x, y);
    e.hasHiResWhere = true;
    e.hiResX = float(x);
    e.hiResY = float(y);
    return e;
}

}  // namespace

UInt16 TabletDeviceID(SInt64 systemId) {
    auto& ids = P().ids;
    auto it = ids.find(systemId);
    if (it != ids.end()) return it->second;
    // Entries are never removed singly, so the count plus one is a number not yet given out.
    UInt16 id = UInt16(ids.size() + 1);
    ids.emplace(systemId, id);
    return id;
}

TabletPointRec TabletPointFromPenSample(const PenSample& s) {
    TabletPointRec r = {};
    r.absX = SInt32(std::lround(s.globalX));
    r.absY = SInt32(std::lround(s.globalY));
    r.absZ = SInt32(std::lround(s.z));
    r.buttons = UInt16(s.buttons & 0xFFFF);
    // Rounded before limiting: 0.5 becomes 32768, and readings outside 0 to 1 end at 0 or 65535.
    r.pressure = UInt16(std::clamp(RoundToLong(s.pressure * 65535.0), 0L, 65535L));
    r.tiltX = Scaled16(s.xTilt, 512.0);
    r.tiltY = Scaled16(s.yTilt, 512.0);
    // fmod keeps the sign of its argument, so -90 stays negative and needs the full turn added:
    // 270 degrees, stored as 17280.
    double degrees = std::fmod(s.rotation, 360.0);
    if (degrees < 0) degrees += 360.0;
    long rotation = RoundToLong(degrees * 64.0);
    // Rounding can reach the excluded upper end: 359.995 x 64 is 23039.68, which rounds to 23040,
    // a full turn, and so becomes 0.
    r.rotation = UInt16(rotation >= 360 * 64 ? 0 : rotation);
    r.tangentialPressure = Scaled16(s.tangentialPressure, 32767.0);
    r.deviceID = TabletDeviceID(s.device.systemId);
    return r;
}

TabletProximityRec TabletProximityFromPenDevice(const PenDevice& d, bool entering) {
    TabletProximityRec r = {};
    // The window system names no vendor, so no vendor-specific meaning is claimed.
    r.deviceID = TabletDeviceID(d.systemId);
    r.tabletID = r.deviceID;
    r.systemTabletID = r.deviceID;
    // Keeps the low 32 bits only; uniqueID below holds the whole number.
    r.pointerSerialNumber = UInt32(d.uniqueId);
    r.uniqueID = d.uniqueId;
    UInt32 mask = kTabletCapabilityDeviceID | kTabletCapabilityAbsX | kTabletCapabilityAbsY;
    if (d.capabilities & kPenHasZ) mask |= kTabletCapabilityAbsZ;
    if (d.capabilities & kPenHasPressure) mask |= kTabletCapabilityPressure;
    if (d.capabilities & kPenHasTangentialPressure) mask |= kTabletCapabilityTangentialPressure;
    // Tilt and rotation share one capability bit, so either sets it.
    if (d.capabilities & (kPenHasTilt | kPenHasRotation)) mask |= kTabletCapabilityOrientation;
    r.capabilityMask = mask;
    r.pointerType = d.pointerType;
    r.enterProximity = entering ? 1 : 0;
    return r;
}

TabletInputEvent TabletInputFromPenSample(const PenSample& s) {
    TabletInputEvent e = MouseEventAt(s.phase == kPenPress, s.phase == kPenRelease, s.buttons & 1,
                                      s.globalX, s.globalY, s.timestampMs);
    e.hasTabletEventType = true;
    e.tabletEventType = kEventTabletPoint;
    e.point = TabletPointFromPenSample(s);
    return e;
}

TabletInputEvent TabletInputFromProximity(const PenDevice& d, bool entering, double timeMs) {
    TabletInputEvent e;
    e.eventClass = kEventClassTablet;
    e.eventKind = kEventTabletProximity;
    e.time = SampleSeconds(timeMs);
    e.hasTabletEventType = true;
    e.tabletEventType = kEventTabletProximity;
    e.proximity = TabletProximityFromPenDevice(d, entering);
    return e;
}

TabletInputEvent TabletInputFromMouseSample(const MouseSample& s) {
    return MouseEventAt(s.phase == kMousePress, s.phase == kMouseRelease, s.primaryDown, s.globalX,
                        s.globalY, s.timestampMs);
}

void DeliverPenProximity(const PenDevice& d, bool entering, double timeMs) {
    // Recorded before dispatching, so a handler that delivers a sample of this device meanwhile
    // does not cause a second enter event.
    P().inProximity[d.systemId] = entering;
    DispatchTabletInputEvent(TabletInputFromProximity(d, entering, timeMs));
}

void DeliverPenSample(const PenSample& s) {
    // Looking up an unseen device inserts false, so a first sample and the first after a leave
    // both announce the device, at the sample's own time.
    if (!P().inProximity[s.device.systemId]) DeliverPenProximity(s.device, true, s.timestampMs);
    DispatchTabletInputEvent(TabletInputFromPenSample(s));
}

void DeliverMouseSample(const MouseSample& s) {
    DispatchTabletInputEvent(TabletInputFromMouseSample(s));
}

void ResetPenInput() {
    // Numbering starts from 1 again, so IDs handed out earlier may afterwards name other devices.
    P().ids.clear();
    P().inProximity.clear();
}
