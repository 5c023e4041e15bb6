// The image portfolio panel: the list panel of the "Image List" rectangle, one item per listed
// image of the current image portfolio with its preview and name. Selecting an item makes it the
// current portfolio image and shows its name under "Current Image". The items come from the
// portfolio's code above, installed at start-up. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "palettes/panels/ListBuddy.h"

// One image: its icon (a picture block, owned) and key, and where its record lies in the file.
class CImageListItem : public CListItem {
public:
    ~CImageListItem() override;
    SInt32 tile = -1;
    UInt32 offset = 0;
};

// What the portfolio's code gives the panel.
struct ImageListSource {
    // The current portfolio's images, in file order; nothing without a portfolio.
    void (*fill)(std::vector<std::unique_ptr<CImageListItem>>& items) = nullptr;
    // The item becomes the current portfolio image.
    void (*set_current)(const CImageListItem& item) = nullptr;
    // The item dragged out of the panel and released at the global point.
    void (*dropped)(const CImageListItem& item, Point global) = nullptr;
    // The outline the item is dragged as: its image's size as the current document's view shows
    // it; false without a document view or a record.
    bool (*outline)(const CImageListItem& item, short* height, short* width) = nullptr;
    // The item placed into the middle of the current document's view.
    void (*placed_in_view)(const CImageListItem& item) = nullptr;
};
void install_image_list_source(const ImageListSource* source);
// The current portfolio's images as the source gives them, before the workspace orders or hides
// any; none without a source.
std::vector<std::unique_ptr<CImageListItem>> image_portfolio_items();

class CImageListBuddy : public CListBuddy {
public:
    explicit CImageListBuddy(bool filtered);
    ~CImageListBuddy() override;
    // The panel the palette shows, or none.
    static CImageListBuddy* getInstance();

    // Fills the items from the current portfolio, then keeps the selection and scroll in range.
    void ResetData() override;
    void OnChange() override;
    // An item is dragged out as an outline of its image's size in the current view and dropped
    // where it is released; a double click places it in the middle of the view.
    bool TearOffSetup(short* height, short* width) override;
    void TearOff(Point release) override;
    void DoubleClick() override;
    std::string GetWorkspaceClassName() const override { return "imageportfolio"; }
};

// The palette update category of the image list and of the current image's name.
constexpr short kImageListCategory = 377;
constexpr short kCurrentImageCategory = 379;

// Installs the panel's factory ("CImageListBuddy") and its scroll bar's procedures.
void install_image_list();
