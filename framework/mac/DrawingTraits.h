// The colours of an enclosing window, which its framework objects inherit.
#pragma once

namespace Vexlo::Lumivar::Framework {

class IDrawingTraits {
public:
    enum Trait { kBackground, kForeground, kBorder, kHighlight };
    virtual ~IDrawingTraits() = default;
    // Whether the trait has a colour, and the colour.
    virtual bool getColor(unsigned long& colour, Trait trait) const = 0;
};

}  // namespace Vexlo::Lumivar::Framework
