/*
 * Shows two brush lists in one column of buttons, recent brushes from the top down and favourites
 * just above the add/remove button at the bottom. A change of the parent's size works out the
 * metrics, creates the buttons if there are none and reloads them; a change of either list's
 * source also reaches reloadData, through a ListBinding. The user data of a brush button points to
 * a BrushTrackerIndex, which reloadData rewrites and a click reads to find its entry. The lists
 * stay behind drawer_brush_services, and their entries are numbered from 1.
 */
#include "framework/controls/BrushMRU.h"

#include <algorithm>
#include <cstdlib>

#include "framework/FrameworkServices.h"
#include "framework/controls/Drawer.h"
#include "framework/data/DataSourceNames.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/items/ItemFactory.h"
#include "framework/strings/StringTable.h"
#include "platform/events/Events.h"

namespace Vexlo::Lumivar::Framework {

namespace {

constexpr const wchar_t kAddIcon[] = L"drawer-icon-add.png";
constexpr const wchar_t kRemoveIcon[] = L"drawer-icon-remove.png";
// Every button's background before the drawer says whether it is open.
constexpr unsigned long kButtonBackground = 0xFFF6F6F6ul;

const DrawerBrushServices& lists() { return drawer_brush_services(); }

bool list_exists(TrackerList list) {
    return lists().tracker_exists && lists().tracker_exists(list);
}

// A list that does not exist, or a missing count service, counts as empty, so reloadData needs no
// test of its own.
long count_of(TrackerList list) {
    return list_exists(list) && lists().tracker_count ? long(lists().tracker_count(list)) : 0;
}

void read_long(const std::string& text, long& field) {
    if (text.empty()) return;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str()) field = v;
}

// The name is a Pascal string: its first byte is the length, so a first byte of 5 takes bytes 1 to
// 5. An entry that cannot be read gives an empty name.
std::wstring display_name(TrackerList list, long index) {
    DrawerDragData entry;
    if (!lists().tracker_entry || !lists().tracker_entry(list, (unsigned long)index, &entry))
        return std::wstring();
    // The names are the library's bytes, one character each.
    return std::wstring(entry.displayName + 1, entry.displayName + 1 + entry.displayName[0]);
}

}  // namespace

Brush_MRU::ListBinding::ListBinding(Brush_MRU* owner, const char* name) : mOwner(owner) {
    // The source must be in the registry by now, since an unknown name leaves the binding
    // following nothing.
    if (IDataSource* source = DataSourceRegistry::instance()->find(name))
        source->registerForChangeNotifications(this, true);
}

void Brush_MRU::ListBinding::onSourceChanged(const IDataSource*) { mOwner->reloadData(); }

Brush_MRU::Brush_MRU(IFrameworkObject* parent) : Object(parent) { initialize(); }

void Brush_MRU::destroyButtons() {
    // The handlers are members of this column, so they are taken off the buttons' events before
    // either side goes away.
    for (Button* b : mButtons) {
        b->clickEvent()->unregisterForEvent(&mClickHandler);
        b->dragEvent()->unregisterForEvent(&mDragHandler);
    }
    if (mAddRemoveButton) mAddRemoveButton->clickEvent()->unregisterForEvent(&mClickHandler);
    std::vector<IFrameworkObject*> gone(mButtons.begin(), mButtons.end());
    if (mAddRemoveButton) gone.push_back(mAddRemoveButton);
    for (IFrameworkObject* b : gone) {
        // Taken out of the children before the delete, so the parent's list does not keep a
        // pointer to a deleted button.
        removeChild(b);
        delete b;
    }
    mButtons.clear();
    mAddRemoveButton = nullptr;
}

Brush_MRU::~Brush_MRU() {
    destroyButtons();
    // The bindings go before the lists whose counters they follow.
    delete mTrackerBinding;
    delete mFavoritesBinding;
    mTrackerBinding = mFavoritesBinding = nullptr;
    // Both lists are written first: a rebuilt column reads them back and loses no entry.
    if (lists().close_tracker_lists) lists().close_tracker_lists();
    // The buttons' user data points to these, so they go only after destroyButtons has deleted the
    // buttons.
    for (BrushTrackerIndex* index : mIndexes) delete index;
}

void Brush_MRU::initialize() {
    mXInset = 5;
    mYInset = 10;
    mGap = 5;
    mSeparator = mGap + 3;
    mFavoritesShown = mRecentShown = 0;
    mClosedColour = mCurrentColour = kClosedColour;
    mOutlineColour = kOutlineColour;
    mDropPoint = -1;
    mDrawerOpen = mDragging = false;
    mAddIcon = true;
    mButtons.clear();
    if (lists().open_tracker_lists) lists().open_tracker_lists();
    delete mTrackerBinding;
    delete mFavoritesBinding;
    mTrackerBinding = new ListBinding(this, DataSourceNames::kBrushTrackerDataSource);
    mFavoritesBinding = new ListBinding(this, DataSourceNames::kBrushFavoritesDataSource);
    // Only marks the lists as still to be loaded; the first reloadData after this does the
    // loading.
    mLoadPending = true;
}

void Brush_MRU::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    read_long(a["x-button-inset"], mXInset);
    read_long(a["y-button-inset"], mYInset);
    read_long(a["y-button-offset"], mGap);
    calculateMetrics();
}

void Brush_MRU::calculateMetrics() {
    const long width = mWidth == kNotSet ? 0 : mWidth, height = mHeight == kNotSet ? 0 : mHeight;
    mButtonSize = width - 2 * mXInset;
    mSeparator = mGap + 3;
    const long pitch = mButtonSize + mGap;
    // With width 50, height 600, insets 5 and 10 and gap 5, a button is 40 and the pitch 45, so
    // 575 / 45 gives 12 and the count is 11. The one taken off leaves room for the add/remove
    // button. An unset size counts as 0 and ends in no brush buttons.
    mButtonCount = pitch > 0 ? (height - 2 * mYInset - mGap) / pitch - 1 : 0;
    if (mButtonCount < 0) mButtonCount = 0;
}

Button* Brush_MRU::makeButton(const Rect& rect, long userData) {
    auto* b = dynamic_cast<Button*>(ItemFactory::instance()->createObject("button", this));
    if (!b) return nullptr;
    // The number is user data only for a moment: createAllButtons replaces it with a
    // BrushTrackerIndex pointer, the type that the reload and click code cast it to.
    b->create(rect, Button::kIconic, reinterpret_cast<void*>(userData), true);
    b->setBackgroundColor(kButtonBackground);
    b->showBackgroundImages(false);
    return b;
}

void Brush_MRU::createAllButtons() {
    // Buttons are made only when there are none, so a later change of size keeps the first set.
    // That is why reloadData counts mButtons and not mButtonCount.
    if (!mButtons.empty() || mAddRemoveButton) return;
    Rect r(offset_X() + mXInset, offset_Y() + mYInset, mButtonSize, mButtonSize);
    for (long i = 1; i <= mButtonCount; ++i) {
        Button* b = makeButton(r, i);
        if (!b) break;
        b->clickEvent()->registerForEvent(&mClickHandler);
        b->dragEvent()->registerForEvent(&mDragHandler);
        auto* index = new BrushTrackerIndex;
        // mIndexes owns the object; the button only borrows it as user data.
        mIndexes.push_back(index);
        b->setUserData(index);
        mButtons.push_back(b);
        r.y += mButtonSize + mGap;
    }
    // The add/remove button locks or unlocks the selected recent brush through the command
    // table, which keeps locked brushes on top of the recent ones.
    Attributes a{{"onClick", "proxy"}, {"function", "MenuTrackerPal|Lock_Variant"}};
    auto* b = dynamic_cast<Button*>(ItemFactory::instance()->createObject("button", this, a));
    if (!b) return;
    b->setTooltip(String::Table::instance().getString(L"General", L"Favorites Tooltip"));
    b->create(Rect(offset_X() + mXInset, offset_Y() + mHeight - mButtonSize, mButtonSize, mButtonSize),
              Button::kIconic, nullptr, true);
    b->setBackgroundColor(kButtonBackground);
    b->showBackgroundImages(false);
    b->setImage(kAddIcon);
    // Its click on the closed strip opens the drawer too, as the brushes' clicks do.
    b->clickEvent()->registerForEvent(&mClickHandler);
    mAddRemoveButton = b;
}

void Brush_MRU::applyColour(Button* b, unsigned long colour) {
    b->setBackgroundColor(opaque(colour));
    b->redraw();
}

void Brush_MRU::reloadData() {
    const DrawerBrushServices& s = lists();
    if (mLoadPending) {
        // Cleared before the load, so that a change notification sent during it would not start
        // the load a second time.
        mLoadPending = false;
        if (s.load_tracker_lists) s.load_tracker_lists();
    }
    const long n = long(mButtons.size());
    mRecentShown = count_of(kRecentBrushes);
    mFavoritesShown = count_of(kFavoriteBrushes);
    // Favourites may fill all buttons but one, and the recent brushes then get what is left. With
    // 11 buttons, 9 recent and 4 favourites show 7 and 4; with 15 favourites, 10 are shown and 1
    // recent brush.
    if (mFavoritesShown >= n) mFavoritesShown = n > 0 ? n - 1 : 0;
    if (n < mRecentShown + mFavoritesShown && mRecentShown > 0) mRecentShown = n - mFavoritesShown;
    // All are hidden first, so buttons that get no entry this time stay out of sight.
    for (Button* b : mButtons) b->hide();
    auto fill = [&](Button* b, TrackerList list, long index, bool drag) {
        auto* user = static_cast<BrushTrackerIndex*>(b->getUserData());
        // Rewritten on each reload, because the same button may stand for a recent brush now and a
        // favourite later.
        if (user) *user = BrushTrackerIndex{list, index};
        const std::vector<UInt32>* pixels =
            s.tracker_picture ? s.tracker_picture(list, (unsigned long)index) : nullptr;
        NativePicture* picture = makePreview(pixels);
        b->setPicture(picture);
        free_picture(picture);
        b->setTooltip(display_name(list, index));
        b->setAllowDragDrop(drag);
    };
    long x = offset_X() + mXInset, y = offset_Y() + mYInset;
    // Entry k goes on button k - 1, so the first recent entry is at the top.
    for (long k = 1; k <= mRecentShown; ++k) {
        Button* b = mButtons[size_t(k - 1)];
        fill(b, kRecentBrushes, k, false);
        b->move(x, y);
        b->show();
        y += mButtonSize + mGap;
    }
    mAddRemoveRect = Rect(x, offset_Y() + mHeight - mButtonSize - 5, mButtonSize, mButtonSize);
    // The button is moved to the rectangle worked out here, 5 pixels higher than where
    // createAllButtons put it.
    if (mAddRemoveButton) mAddRemoveButton->move(mAddRemoveRect.x, mAddRemoveRect.y);
    y = mAddRemoveRect.y - mGap - mButtonSize;
    for (long j = 0; j < mFavoritesShown; ++j) {
        Button* b = mButtons[size_t(n - 1 - j)];
        // Buttons are taken from the end of the vector and placed upwards, while the entry numbers
        // fall, so the favourites read in order from top to bottom. With 11 buttons and 3
        // favourites, button 10 gets entry 3 at the bottom and button 8 gets entry 1.
        fill(b, kFavoriteBrushes, mFavoritesShown - j, true);
        b->move(x, y);
        b->show();
        applyColour(b, mCurrentColour);
        y -= mButtonSize + mGap;
    }
    invalidate();
}

long Brush_MRU::favoritesHeight() const {
    long h = mYInset + mButtonSize - 1;
    // With inset 10, button size 40, gap 5 and 3 favourites, this is 49 + 5 + 135 = 189.
    if (mFavoritesShown > 0) h += mGap + mFavoritesShown * (mButtonSize + mGap);
    return h;
}

// What the favourites and the separator leave: a height of 600 with 189 for the favourites and a
// separator of 8 gives 403.
long Brush_MRU::brushMRUHeight() const { return mHeight - favoritesHeight() - mSeparator; }

bool Brush_MRU::pointInFavorites(long, long, bool) { return false; }
long Brush_MRU::indexInFavorites(long, long, bool) { return -1; }
void Brush_MRU::onDrag(const Button*) {}

void Brush_MRU::notify(const std::string& message, Attributes& arguments) {
    if (message == Messages::kDrawer_Toggle && !arguments[Messages::kDrawer_Toggle].empty()) {
        // Any value other than "open" counts as closed.
        mDrawerOpen = arguments[Messages::kDrawer_Toggle] == "open";
        mCurrentColour = mDrawerOpen ? kOpenColour : mClosedColour;
        const size_t n = mButtons.size();
        // The favourites are the last mFavoritesShown buttons, so with 11 buttons and 3 favourites
        // this colours 8 to 10. The minimum keeps the start index from wrapping below zero.
        for (size_t i = n - size_t(std::min<long>(mFavoritesShown, long(n))); i < n; ++i)
            applyColour(mButtons[i], mCurrentColour);
        if (mAddRemoveButton) applyColour(mAddRemoveButton, mCurrentColour);
        invalidate();
    } else if (message == Messages::kDrawer_Drag && !arguments[Messages::kDrawer_Drag].empty()) {
        mDragging = arguments[Messages::kDrawer_Drag] == "start";
        invalidate();
    }
    // The base class gets every message, including the two handled above.
    Object::notify(message, arguments);
}

void Brush_MRU::onParentSizeChanged() {
    Object::onParentSizeChanged();
    moveAndSize(mX, mY, mWidth, mHeight);
    // The order matters: the buttons are made from these metrics, and reloadData fills and places
    // the buttons that exist by then.
    calculateMetrics();
    createAllButtons();
    reloadData();
}

bool Brush_MRU::asksForMenu(const Button* button) const {
    const auto* user = button ? static_cast<const BrushTrackerIndex*>(button->getUserData()) : nullptr;
    // The service is part of the test, so without a context menu a control-click counts as an
    // ordinary click and still selects the brush.
    return user && user->index > 0 && user->list == kRecentBrushes &&
           (GetCurrentEventKeyModifiers() & controlKey) && lists().tracker_context_menu;
}

void Brush_MRU::openDrawer() {
    // Climbs to the nearest enclosing drawer and stops there, so drawers further out are left
    // alone. One that is already open, or has no Boolean source, is not changed.
    for (IFrameworkObject* o = getParentPtr(); o; o = o->getParentPtr())
        if (auto* drawer = dynamic_cast<Drawer*>(o)) {
            // Through its source, as its toggle opens it.
            if (auto* flag = dynamic_cast<DataSource<bool>*>(drawer->getDataSource());
                flag && !drawer->isOpen())
                flag->setValue(true);
            return;
        }
}

void Brush_MRU::onButtonClick(const Button* button) {
    // A control-click on a recent brush asks for its menu and nothing else; any other click of
    // the closed strip's buttons does the button's part and opens the drawer too, the strip
    // being the drawer's handle.
    const bool menu = asksForMenu(button);
    selectBrush(button);
    if (!menu) openDrawer();
}

void Brush_MRU::selectBrush(const Button* button) {
    const auto* user = button ? static_cast<const BrushTrackerIndex*>(button->getUserData()) : nullptr;
    // The add/remove button is created with null user data, so its click ends here; its own
    // command comes from its attributes.
    if (!user || user->index <= 0 || !list_exists(user->list)) return;
    const DrawerBrushServices& s = lists();
    // A control-click on a recent brush opens its menu instead of choosing it.
    if (asksForMenu(button)) {
        s.tracker_context_menu((unsigned long)user->index);
        return;
    }
    // The entry is selected first, so the two calls after it work with the new choice.
    if (s.tracker_select) s.tracker_select(user->list, (unsigned long)user->index);
    if (s.track_current_brush) s.track_current_brush();
    if (s.choose_brush_tool) s.choose_brush_tool();
}

void Brush_MRU::setAddRemoveIconState(bool add) {
    mAddIcon = add;
    if (mAddRemoveButton) mAddRemoveButton->setImage(add ? kAddIcon : kRemoveIcon);
}

void Brush_MRU::setDropPoint(long point) {
    if (point == mDropPoint) return;
    // The old placeholder goes first, so the list holds at most one, and the range test below uses
    // the count without it.
    removeDropPoint();
    if (point < 0 || point > mFavoritesShown) {
        mDropPoint = -1;
        return;
    }
    // Stored before the insertion because that reloads the column at once. Points count from 0 and
    // entries from 1, so point 2 inserts entry 3, and removeDropPoint later deletes entry 3.
    mDropPoint = point;
    // The list's change reloads the column at once, with the placeholder in its place.
    if (lists().insert_placeholder) lists().insert_placeholder(int(point + 1));
}

void Brush_MRU::removeDropPoint() {
    if (mDropPoint < 0) return;
    const long point = mDropPoint;
    // Cleared before the deletion, so a reload set off by it finds no drop point.
    mDropPoint = -1;
    if (lists().tracker_delete) lists().tracker_delete(kFavoriteBrushes, (unsigned long)(point + 1));
}

void Brush_MRU::ButtonEventHandler::onClick(const IEventSender* sender, const IEventArguments*) {
    const auto* button = dynamic_cast<const Button*>(sender);
    if (!button) return;
    // The column is found as the button's parent, so this works only while the brush buttons are
    // its direct children.
    if (auto* column = dynamic_cast<Brush_MRU*>(button->getParentPtr())) column->onButtonClick(button);
}

void Brush_MRU::ButtonDragEventHandler::onEvent(const IEvent*, const IEventSender* sender,
                                                const IEventArguments*) {
    const auto* button = dynamic_cast<const Button*>(sender);
    if (!button) return;
    if (auto* column = dynamic_cast<Brush_MRU*>(button->getParentPtr())) column->onDrag(button);
}

}  // namespace Vexlo::Lumivar::Framework
