// The portable half of a framework palette: the top-level container of a layout file's
// "palette" element. Tied to a command of a classic update category, it shows only while that
// category's current command is its own, so palettes declared for one place take turns. The
// platform half gives it its window.
#pragma once

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Palette : public Object {
public:
    explicit Palette(IFrameworkObject* parent) : Object(parent) {}

    void initializeAttributes(Attributes& attributes) override;
    // Joins the category's update table (a short proxy) when it has a command and a category.
    void create() override;
    void onSourceChanged(const IDataSource* source) override;
    void onPositionChanged(const IDataSource* source) override;

    short getCommandID() const { return mCommandID; }
    bool isChild() const { return mChild; }

protected:
    short mCommandID = -1;
    bool mChild = false;
};

}  // namespace Vexlo::Lumivar::Framework
