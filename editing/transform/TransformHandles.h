// The transform tool's outline: four corner nodes in document pixels and the pivot its rotate,
// scale, distort and skew drags work about; the bounds it was started from, a backup of the
// corners every drag starts from, hit tests, the area to redraw and whether it is convex.
#pragma once

#include "platform/core/MacTypes.h"

class CanvasTransforms;

class CHandles {
public:
    struct CNode {
        double x = 0;
        double y = 0;
        // Only on a centre that the user put down by dragging the centre handle.
        bool placed = false;

        CNode() = default;
        CNode(double px, double py) : x(px), y(py) {}

        CNode& operator+=(const CNode& n) { x += n.x; y += n.y; return *this; }
        CNode& operator-=(const CNode& n) { x -= n.x; y -= n.y; return *this; }
        CNode& operator*=(double f) { x *= f; y *= f; return *this; }
        CNode& operator*=(const CNode& n) { x *= n.x; y *= n.y; return *this; }
        // this = origin + (this − origin) × factors, kept within 16-bit coordinates.
        void Scale(const CNode& origin, const CNode& factors);
        double GetDistanceSquared(const CNode& to) const;
        double GetDistance(const CNode& to) const;
        // Direction towards to, in [0, 2π).
        double GetAngle(const CNode& to) const;
        CNode GetPointAlongLine(const CNode& to, double t) const;
        // Foot of the perpendicular from p onto the line through this node and b.
        CNode GetPerpendicularIntersect(const CNode& b, const CNode& p) const;
        // Within the 9 × 9 square centred on this node.
        bool ContainsPoint(const CNode& p) const;
        bool ContainsPoint(Point p) const { return ContainsPoint(CNode(p.h, p.v)); }
        CNode DocToWindow(const CanvasTransforms& view) const;
    };

    // The handles in window pixels: corners, centre and edge midpoints.
    class CWindowHandles {
    public:
        CWindowHandles(const CanvasTransforms& view, const CHandles& h);
        CNode corners[4];
        CNode centre;
        CNode midpoints[4];
        const CNode& GetMidNode(unsigned i) const { return midpoints[i & 3]; }
    };

    CHandles() = default;

    void Init(const Rect& bounds);
    void ResetCenter() { centre = GetActualCenter(); }
    CNode GetActualCenter() const;
    void MoveTo(const CNode& n);
    void BackupNodes();
    void RestoreNodes();
    void OnCancel();
    // Midpoint of edge i (corner i to corner i + 1), or the centre for any other i.
    CNode GetMidNode(unsigned i) const;
    // The angle at b between the directions to a and to c, 0 to π.
    static double Angle(const CNode& a, const CNode& b, const CNode& c);
    // Not convex: concave, self-crossing or with coinciding corners.
    bool isConvoluted() const;
    // Per-axis factors carrying from onto to about origin; the uniform ratio through ratio.
    static CNode CalculateScale(const CNode& origin, const CNode& from, const CNode& to,
                                double* ratio);
    // Whether document point p lies inside the outline (even-odd).
    bool ContainsPoint(Point p) const;
    CWindowHandles GetWindowHandles(const CanvasTransforms& view) const {
        return CWindowHandles(view, *this);
    }
    // The document rectangle covering the previous outline, this one and the centre mark, with a
    // margin for the handle squares at the view's zoom (16.16, 65536 is 100 %).
    Rect GetInvalidationRect(Fixed zoom, const Rect* extra = nullptr) const;
    void CapturePreviousRect(Fixed zoom);
    bool isActive() const { return active; }
    void setActive(bool on) { active = on; }

    CNode corners[4];
    CNode backup[4];
    CNode centre;
    CNode* roles[4] = {nullptr, nullptr, nullptr, nullptr};
    bool active = false;
    Rect startingBounds{0, 0, 0, 0};
    Rect previousRect{32767, 32767, -32768, -32768};
};
