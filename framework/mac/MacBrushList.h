// The brush list on this platform: a data browser list of one custom column whose rows (one per
// variant of the selected category) draw the variant's preview, its name and, on the current
// brush's row, the selection picture. A release without a drag makes the row's variant the
// brush; a move of more than 14 pixels drags it out in the drawer's flavour instead.
#pragma once

#include "framework/controls/BrushList.h"
#include "platform/ui/DataBrowser.h"

namespace Vexlo::Lumivar::Framework::Mac {

class BrushList : public Framework::BrushList {
public:
    static constexpr DataBrowserPropertyID kColumn = 27763;
    static constexpr short kDragThreshold = 14;

    explicit BrushList(IFrameworkObject* parent) : Framework::BrushList(parent) {}
    ~BrushList() override;

    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::BrushList::moveAndSize;
    void onSourceChanged(const IDataSource* source) override;

    static void MyDrawBrowserItemData(ControlRef browser, DataBrowserItemID item,
                                      DataBrowserPropertyID property, DataBrowserItemState state,
                                      const ::Rect* rect, SInt16 depth, Boolean colorDevice);
    static DataBrowserTrackingResult MyTrackingBrowserItemData(ControlRef browser,
                                                               DataBrowserItemID item,
                                                               DataBrowserPropertyID property,
                                                               const ::Rect* rect, ::Point start,
                                                               EventModifiers modifiers);

    ControlRef getControl() const { return mControl; }
    // The rows as the bound source last asked for.
    void fill();

private:
    void InstallDataBrowserCallbacks();
    void ConfigureDataBrowser();
    void updateScrollBar(UInt32 count);
    void drawRow(DataBrowserItemID item, const ::Rect& rect);
    void trackRow(DataBrowserItemID item, ::Point start, EventModifiers modifiers);

    ControlRef mControl = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
