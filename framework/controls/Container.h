// Objects that group others in a layout: the group box (a titled frame) and the container
// (nothing drawn). Both offset their children by their own place; the container also gives
// the flow layout an indent and a spacing of its own.
#pragma once

#include <string>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class GroupBox : public Object {
public:
    using Object::Object;
    using Object::create;
    long getDefaultWidth() const override { return 32; }
    long getDefaultHeight() const override { return 32; }
    // A side of the rectangle that is not positive keeps its size; a null caption keeps it.
    virtual void create(const Rect& rect, const std::wstring* caption, bool flag);
    bool getFlag() const { return mFlag; }

protected:
    bool mFlag = false;
};

class Container : public Object {
public:
    using Object::Object;
    void initializeAttributes(Attributes& attributes) override;
    // The parent's child offset and its own place: its children stand in the coordinates of
    // the outermost object that holds the controls.
    Point getChildOffset() const override;
    long getInitialOffsetX() const override { return mIndentGiven ? mIndent : 0; }
    long getInitialOffsetY() const override { return mIndentGiven ? mIndent : 0; }
    long getControlSpacingX() const override { return mSpacingGiven ? mSpacing : 0; }
    long getControlSpacingY() const override { return mSpacingGiven ? mSpacing : 0; }
    // The share of the main screen's width an indent of "true" and a spacing of "default" take.
    virtual float getIndentPercent() const = 0;
    virtual float getSpacingPercent() const = 0;
    long getIndent() const { return mIndent; }
    long getSpacing() const { return mSpacing; }

private:
    bool mIndentGiven = false;
    bool mSpacingGiven = false;
    long mIndent = kNotSet;
    long mSpacing = kNotSet;
};

// Where the children of an object at (x, y) are placed: its parent's child offset plus (x, y).
Point offset_by_parent(const IFrameworkObject* parent, long x, long y);

}  // namespace Vexlo::Lumivar::Framework
