// A custom type for palettes docked to an edge of the main window: its sizes follow the main
// window along the docked edge and the window's aspect ratio, so a docked strip grows and
// shrinks with the main window.
#pragma once

#include "framework/mac/MacCustomType.h"

namespace Vexlo::Lumivar::Framework {

class StandardPalette : public Mac::CustomType {
public:
    explicit StandardPalette(CustomWindow* window);

    bool dirty(bool force) override;
    WindowPart findLocation(const Point& p) override;
    void recalculateLimits() override;
    Size getDefaultSize() override;
    Size getMaximumSize() override;
    Size getMinimumSize() override;
    void initialize(Attributes& attributes) override;

    float getShadowThickness() const;
    float getCornerRadius() const;
    float getEdgeInset() const { return mEdgeInset; }

protected:
    // The size along the docked edge from the factor, held to the limits, the other side from
    // the aspect ratio; another dock style keeps the stored size.
    Size computeSize(const Rect& along, float factor, Size& stored);

    float mEdgeInset = 5.0f;
};

}  // namespace Vexlo::Lumivar::Framework
