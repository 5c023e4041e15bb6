/*
 * Keeps the driver state closed and holds the path-record format in both directions. The Add_
 * functions check their points and pass them to Append, which grows a handle by one record;
 * ConvertATMPath walks such a block from the front and turns records into outline callbacks. Both
 * sides must agree on the record layout: a two-byte opcode, then padding, then the points.
 */
#include "core/fonts/TypeManager.h"

#include <cstring>

#include "platform/core/MacMemory.h"

bool ATMOpen = false;
short ATMOpenVersion = 0;

namespace {

constexpr OSErr kATMNotOpen = -6;

// Records follow one another; the points of a record start at the next 4-byte boundary after
// its opcode.
long Align4(long at) { return (at + 3) & ~3L; }

// The record goes at the handle's current size, so call order is path order. In an empty block a
// move puts its opcode at 0, padding at 2 and its point at 4, ending at 12. A close then ends at
// 14, and a following line has its opcode at 14 and its point at 16, with no padding.
bool Append(Handle block, UInt16 opcode, const ATMFixedPoint* const* points, int count) {
    if (!block) return false;
    long at = long(GetHandleSize(block));
    long pointsAt = count ? Align4(at + 2) : at + 2;
    long end = pointsAt + count * long(sizeof(ATMFixedPoint));
    SetHandleSize(block, end);
    // Nothing is written unless the handle really grew. Resizing can move the block, so *block is
    // dereferenced only after this point.
    if (MemError() != noErr || long(GetHandleSize(block)) != end) return false;
    std::memcpy(*block + at, &opcode, 2);
    if (pointsAt > at + 2) std::memset(*block + at + 2, 0, size_t(pointsAt - at - 2));
    for (int i = 0; i < count; ++i)
        std::memcpy(*block + pointsAt + i * long(sizeof(ATMFixedPoint)), points[i],
                    sizeof(ATMFixedPoint));
    return true;
}

}  // namespace

bool initVersionATM(short) { return false; }
short fontAvailableATM(short, short) { return 0; }

// A failed open leaves ATMOpenVersion at its earlier value; ATMOpen is the flag to test.
bool KVATMInit(long version) {
    ATMOpen = initVersionATM(short(version));
    if (ATMOpen) ATMOpenVersion = short(version);
    return ATMOpen;
}

bool KVATMFontAvailable(short family, short style) {
    return ATMOpen && fontAvailableATM(family, style) != 0;
}

// The block still receives an end record, so a replay of it stops there, while the error is
// returned whatever Append reports.
OSErr KVATMGetOutline(unsigned short, short, short, short, Handle block) {
    Add_End(block);
    return kATMNotOpen;
}

bool Add_Move(Handle block, const ATMFixedPoint* p) {
    return p && Append(block, kATMMoveTo, &p, 1);
}
bool Add_Line(Handle block, const ATMFixedPoint* p) {
    return p && Append(block, kATMLineTo, &p, 1);
}
bool Add_Curve(Handle block, const ATMFixedPoint* c1, const ATMFixedPoint* c2,
               const ATMFixedPoint* p) {
    const ATMFixedPoint* points[3] = {c1, c2, p};
    return c1 && c2 && p && Append(block, kATMCurveTo, points, 3);
}
bool Add_Close(Handle block) { return Append(block, kATMClosePath, nullptr, 0); }
bool Add_End(Handle block) { return Append(block, kATMEndOfPath, nullptr, 0); }

long ConvertATMPath(Handle block, KVMoveToProc moveTo, KVLineToProc lineTo, KVQuadToProc,
                    KVCubicToProc cubicTo, KVClosePathProc close, void* data) {
    if (!block || !*block) return 0;
    const long size = long(GetHandleSize(block));
    long at = 0, result = 0;
    TOutlinePoint current = {0, 0}, start = {0, 0};
    // Reads points without moving on when they do not fit; on success it leaves the position at
    // the next opcode. Fixed values become floats and y changes sign, so a stored y of 98304 (1.5)
    // comes out as -1.5.
    auto read = [&](int count, TOutlinePoint* out) {
        long p = Align4(at + 2);
        if (p + count * long(sizeof(ATMFixedPoint)) > size) return false;
        for (int i = 0; i < count; ++i) {
            ATMFixedPoint f;
            std::memcpy(&f, *block + p + i * long(sizeof(ATMFixedPoint)), sizeof f);
            out[i] = TOutlinePoint{float(f.x / 65536.0), float(-f.y / 65536.0)};
        }
        at = p + count * long(sizeof(ATMFixedPoint));
        return true;
    };
    while (at + 2 <= size && result == 0) {
        UInt16 op;
        std::memcpy(&op, *block + at, 2);
        TOutlinePoint pts[3];
        switch (op) {
            case kATMMoveTo:
                if (!read(1, pts)) return result;
                current = start = pts[0];
                // A null callback is skipped, but its record is still consumed and the current
                // point still tracked.
                if (moveTo) result = moveTo(pts[0], true, data);
                break;
            case kATMLineTo:
                if (!read(1, pts)) return result;
                current = pts[0];
                if (lineTo) result = lineTo(pts[0], data);
                break;
            case kATMCurveTo:
                if (!read(3, pts)) return result;
                current = pts[2];
                if (cubicTo) result = cubicTo(pts[0], pts[1], pts[2], data);
                break;
            case kATMClosePath:
                // A close has no points, so only the opcode is stepped over, without alignment.
                at += 2;
                if (current.x == start.x && current.y == start.y) {
                    if (close) result = close(data);
                } else {
                    // An open contour is first joined to its start with a line. If that line
                    // callback returns non-zero, the close is not sent.
                    if (lineTo) result = lineTo(start, data);
                    if (result == 0 && close) result = close(data);
                    current = start;
                }
                break;
            default:  // the end of the path, or a record the block does not hold
                return result;
        }
    }
    return result;
}

KVErr BuildATMOutline(unsigned short, const TKVFont&, KVMoveToProc, KVLineToProc, KVQuadToProc,
                      KVCubicToProc, KVClosePathProc, TKVCharacterMetrics&, void*) {
    // Nothing can be asked of a driver that never opens.
    return kKVErrFontOutline;
}

bool GetATMCharacterWidth(const TKVFont&, long, float*) {
    return false;  // no font family resource holds a width table
}
