// A node of the tree of interface objects that a layout file becomes: a palette or window at the
// root, groups inside it, controls at the leaves.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar::Framework {

// An unset coordinate, size or offset.
inline constexpr long kNotSet = -2147483647L - 1;

// Not the global ::Point, whose fields are v and h. Inside this namespace a plain Point means this
// one.
struct Point {
    long x = 0, y = 0;
};

struct Size {
    long width = 0, height = 0;
};

// Holds a position and an extent, not four edges: a ::Rect with left 10, top 20, right 110 and
// bottom 70 becomes 10, 20, 100, 50.
struct Rect {
    long x = 0, y = 0, width = 0, height = 0;

    Rect() = default;
    Rect(long rx, long ry, long w, long h) : x(rx), y(ry), width(w), height(h) {}
    explicit Rect(const ::Rect& r)
        : x(r.left), y(r.top), width(r.right - r.left), height(r.bottom - r.top) {}

    // Grows by dx and dy about the centre (halves truncated).
    void inflate(long dx, long dy) {
        // dx and dy are the total growth, not the growth per side. With dx 5 the width gains 5 and
        // x moves back 2, so the right edge moves out 3.
        width += dx;
        height += dy;
        x -= dx / 2;
        y -= dy / 2;
    }
    // Edges included on all four sides.
    bool contains(const Point& p) const {
        // A rectangle at 0, 0 of size 10 by 10 contains 10, 10, so two that touch both claim their
        // shared edge. One of zero size still contains its own origin, and a negative width or
        // height contains nothing.
        return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height;
    }
    // The main monitor's rectangle.
    static Rect getScreenRect();
    static Rect getMainWindowRect();

    bool operator==(const Rect&) const = default;
};

// The interface through which the tree handles its nodes; apart from the destructor and one
// moveAndSize() overload, everything is left to the implementing class.
class IFrameworkObject {
public:
    // Plain alternatives, not bits to be combined.
    enum FlowDirection : uint8_t {
        kFlowNone = 0,
        kFlowLeftToRight = 1,
        kFlowTopToBottom = 2,
        kFlowCounterClockwise = 3,
        kFlowClockwise = 4,
        kFlowAuto = 5,
        kFlowEqualVertical = 6,
        kFlowEqualHorizontal = 7,
        kFlowFill = 8,
        kFlowRightToLeft = 9,
    };
    enum ControlSizes : uint8_t {
        kSizeMini = 0,
        kSizeSmall = 1,
        kSizeNormal = 2,
        kSizeToFit = 3,
        kSizeToolbox = 4,
    };
    // Single bits that can be combined: left with right is 10. The combination is an integer and
    // needs a cast to become an AnchorStyle again.
    enum AnchorStyle : uint32_t {
        kAnchorTop = 1,
        kAnchorLeft = 2,
        kAnchorBottom = 4,
        kAnchorRight = 8,
        kAnchorHCenter = 16,
        kAnchorVCenter = 32,
    };
    // Also bits, with kDockFill being all four sides (1 + 2 + 4 + 8). Right and bottom have each
    // other's values compared with AnchorStyle, so the two enums must not be converted by a cast.
    enum DockStyle : uint16_t {
        kDockTop = 1,
        kDockLeft = 2,
        kDockRight = 4,
        kDockBottom = 8,
        kDockFill = 15,
    };

    using Children = std::list<IFrameworkObject*>;
    using Attributes = std::map<std::string, std::string>;

    virtual ~IFrameworkObject() = default;
    virtual IFrameworkObject* getParentPtr() const = 0;
    virtual void setParent(IFrameworkObject* parent) = 0;
    // Gives out the list itself, so changes made through it bypass addChild() and removeChild().
    virtual Children& getChildren() = 0;
    virtual void addChild(IFrameworkObject* child) = 0;
    virtual void removeChild(IFrameworkObject* child) = 0;
    virtual void preCreate() = 0;
    virtual void create() = 0;
    virtual void postCreate() = 0;
    virtual void initializeAttributes(Attributes& attributes) = 0;
    virtual long getDefaultWidth() const = 0;
    virtual long getDefaultHeight() const = 0;
    virtual long getDefaultX() const = 0;
    virtual long getDefaultY() const = 0;
    virtual void flow() = 0;
    virtual bool layout() = 0;
    virtual FlowDirection getFlowDirection() const = 0;
    virtual float getFlowWeight() const = 0;
    virtual bool isFlowable() const = 0;
    virtual void setFlowable(bool flowable) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() = 0;
    virtual void move(long x, long y) = 0;
    virtual void moveAndSize(long x, long y, long width, long height) = 0;
    // Forwards to the four-argument form, so overriding that one serves both. The override hides
    // this overload in the derived class unless a using declaration brings it back.
    virtual void moveAndSize(const Rect& r) { moveAndSize(r.x, r.y, r.width, r.height); }
    virtual bool getVisibility() const = 0;
    virtual bool getInitialVisibility() = 0;
    virtual bool getDefaultKeyboardFocus() const = 0;
    // Takes the rectangle by non-const reference, so an implementation may alter the caller's
    // copy.
    virtual bool validateRect(Rect& r) = 0;
    virtual Rect getClientRect() const = 0;
    virtual Rect getObjectRect() const = 0;
    virtual Point getChildOffset() const = 0;
    virtual std::wstring getTooltip() const = 0;
    virtual void onParentSizeChanged() = 0;
    virtual void onActivate() = 0;
    virtual void onDeactivate() = 0;
    virtual void setMinAlpha(float alpha) = 0;
    virtual void adjustAnchored() = 0;
    virtual void adjustDocked() = 0;
    virtual void preFlow() = 0;
};

}  // namespace Vexlo::Lumivar::Framework
