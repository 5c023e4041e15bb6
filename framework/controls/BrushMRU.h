// The brush drawer's column of square brush buttons: the recent brushes fill it from the top and
// the favourites from the bottom, above an add/remove button. Both are brush tracker lists
// reached through the drawer's brush services; each counts its changes in a named integer
// source, and the column lays itself out again on every change. A click on a button makes that
// entry's exact brush current, adds it to the recent brushes and chooses the brush tool. The
// platform half draws the two areas and takes dropped brushes into the favourites.
#pragma once

#include <vector>

#include "framework/controls/Button.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/events/EventResponder.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

// The user data of each brush button: which list and which 1-based entry it shows.
struct BrushTrackerIndex {
    TrackerList list = kNoTrackerList;
    long index = 0;
};

class Brush_MRU : public Object {
public:
    static constexpr unsigned long kClosedColour = 0xF6F6F6;
    static constexpr unsigned long kOpenColour = 0xFEFEFE;
    static constexpr unsigned long kOutlineColour = 0xD4D4D4;

    // Makes the lists (those missing) and follows their sources.
    explicit Brush_MRU(IFrameworkObject* parent);
    // Writes both lists and takes them away.
    ~Brush_MRU() override;

    void initializeAttributes(Attributes& attributes) override;
    void onParentSizeChanged() override;
    void initialize() override;
    using Object::notify;
    void notify(const std::string& message, Attributes& arguments) override;

    virtual bool pointInFavorites(long x, long y, bool global);
    virtual long indexInFavorites(long x, long y, bool global);
    virtual long offset_X() const { return mX; }
    virtual long offset_Y() const { return mY; }
    virtual long favoritesHeight() const;
    virtual long brushMRUHeight() const;
    virtual void onDrag(const Button* button);

    void calculateMetrics();
    void createAllButtons();
    void reloadData();
    void selectBrush(const Button* button);
    // A click of one of the column's buttons: the button's part, then the drawer opened if it
    // was closed, unless the click asked for a recent brush's menu.
    void onButtonClick(const Button* button);
    // Whether a click on the button now asks for its recent brush's menu (a control-click).
    bool asksForMenu(const Button* button) const;
    // Opens the drawer the column lies in, when it is closed.
    void openDrawer();
    void setAddRemoveIconState(bool add);
    void setDropPoint(long point);
    void removeDropPoint();

    const std::vector<Button*>& getButtons() const { return mButtons; }
    Button* getAddRemoveButton() const { return mAddRemoveButton; }
    const Rect& getAddRemoveRect() const { return mAddRemoveRect; }
    long getButtonSize() const { return mButtonSize; }
    long getButtonCount() const { return mButtonCount; }
    long getFavoritesShown() const { return mFavoritesShown; }
    long getRecentShown() const { return mRecentShown; }
    long getGap() const { return mGap; }
    long getYInset() const { return mYInset; }
    long getDropPoint() const { return mDropPoint; }
    unsigned long getCurrentColour() const { return mCurrentColour; }
    bool isDrawerOpen() const { return mDrawerOpen; }
    bool isAddIconShown() const { return mAddIcon; }
    bool isDragging() const { return mDragging; }
    void setDragging(bool dragging) { mDragging = dragging; }

protected:
    class ButtonEventHandler : public EventResponder {
    public:
        void onClick(const IEventSender* sender, const IEventArguments* arguments) override;
    };
    class ButtonDragEventHandler : public EventResponder {
    public:
        void onEvent(const IEvent* event, const IEventSender* sender,
                     const IEventArguments* arguments) override;
    };
    // Follows one list's change counter.
    class ListBinding : public IDataListener {
    public:
        ListBinding(Brush_MRU* owner, const char* name);
        void onSourceChanged(const IDataSource* source) override;

    private:
        Brush_MRU* mOwner;
    };

    // Deletes the buttons (the platform half before its control goes).
    void destroyButtons();
    static unsigned long opaque(unsigned long colour) { return colour | 0xFF000000ul; }
    // A new button of the layout's "button" element under the column; null when none is made.
    Button* makeButton(const Rect& rect, long userData);
    void applyColour(Button* button, unsigned long colour);
    // A new picture of a 30 x 30 preview for a button (null: none); the platform half makes it.
    virtual NativePicture* makePreview(const std::vector<UInt32>*) { return nullptr; }

    Rect mAddRemoveRect{0, 0, 0, 0};
    bool mLoadPending = false;
    Button* mAddRemoveButton = nullptr;
    ListBinding* mTrackerBinding = nullptr;
    ListBinding* mFavoritesBinding = nullptr;
    std::vector<Button*> mButtons;
    std::vector<BrushTrackerIndex*> mIndexes;
    long mXInset = 5;
    long mYInset = 10;
    long mGap = 5;
    long mButtonSize = 0;
    long mButtonCount = 0;
    long mFavoritesShown = 0;
    long mRecentShown = 0;
    long mSeparator = 8;
    unsigned long mClosedColour = kClosedColour;
    unsigned long mCurrentColour = kClosedColour;
    unsigned long mOutlineColour = kOutlineColour;
    long mDropPoint = -1;
    bool mDrawerOpen = false;
    bool mAddIcon = true;
    bool mDragging = false;
    ButtonEventHandler mClickHandler;
    ButtonDragEventHandler mDragHandler;
};

}  // namespace Vexlo::Lumivar::Framework
