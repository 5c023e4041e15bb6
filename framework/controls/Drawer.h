// The portable half of the brush drawer, the panel that slides out beside the tool box: its
// open state, its open and closed widths and the length of a slide. It follows a bound Boolean
// data source (true: open), tells its subtree when it opens, closes or resizes, and keeps the
// help text of the open/close button in its own data source. The platform half slides it.
#pragma once

#include <string>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Drawer : public Object {
public:
    explicit Drawer(IFrameworkObject* parent) : Object(parent) {}

    void initializeAttributes(Attributes& attributes) override;
    // Opens for true and closes for false whatever the state, then tells the subtree.
    void onSourceChanged(const IDataSource* source) override;
    using Object::notify;
    void notify(const std::string& message, Attributes& arguments) override;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual long getClosedWidth() const { return mClosedWidth; }
    // "Close Brush Drawer" while open, "Open Brush Drawer" while closed, told even unchanged.
    void updateTooltip();

    bool isOpen() const { return mOpen; }
    long getOpenWidth() const { return mOpenWidth; }
    long getAnimationTime() const { return mAnimationTime; }

protected:
    bool mOpen = false;
    long mAnimationTime = 0;
    long mClosedWidth = 50;
    long mOpenWidth = 366;
};

// The help text of the drawer's open/close button ("drawer-open-close-button-tooltip").
DataSource<std::wstring>& DrawerOpenCloseButtonTooltip();
// The arrow on that button ("drawer-open-close-button-caption"): it points the way the drawer
// will slide, ">" while closed and "<" while open.
DataSource<std::wstring>& DrawerOpenCloseButtonCaption();
// Whether the brush drawer is open ("brush-drawer-open"), as its layout binds it.
DataSource<bool>& BrushDrawerOpenSource();

}  // namespace Vexlo::Lumivar::Framework
