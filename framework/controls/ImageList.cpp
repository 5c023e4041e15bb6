/*
 * Shows a data source of pictures as a grid or scrolling strip of buttons, follows the selected
 * key, and lets entries be reordered by dragging. A change of the content source runs
 * entriesChanged, which drops the old buttons, recomputes the metrics and builds new ones inside a
 * shared group box. Clicks go to an external responder, while the selection source comes back
 * through onSourceChanged and scrolls the chosen entry into view. A drag only rearranges buttons;
 * the drop writes the new order to the content source through moveEntry, which is what starts the
 * next rebuild.
 */
#include "framework/controls/ImageList.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Container.h"
#include "framework/controls/Label.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// The value is read into a temporary, so text that is not a number leaves the field at its
// default; since C++11 a failed read would otherwise write to it.
template <typename T>
void read_number(const std::string& text, T& field) {
    if (text.empty()) return;
    std::istringstream in(text);
    T value{};
    if (in >> value) field = value;
}

}  // namespace

// ---- drag data

ImageListControl::ImageListDragDropData::ImageListDragDropData(UInt32 identifier,
                                                               const std::wstring& key)
    : mIdentifier(identifier) {
    // Longer keys are cut so that the last element stays free for the terminating zero.
    const size_t n = std::min(key.size(), kKeyLength - 1);
    for (size_t i = 0; i < n; ++i) mKey[i] = char32_t(key[i]);
}

// Writes a fixed layout: four zero bytes, the identifier at 4, the key at 8 and the completion
// flag at 2056. The buffer must hold kSize bytes; clearing it first keeps stray memory out of the
// bytes no field covers. copyFrom reads the same offsets, so the two must change together.
void ImageListControl::ImageListDragDropData::copyTo(void* buffer) {
    auto* bytes = static_cast<UInt8*>(buffer);
    std::memset(bytes, 0, kSize);
    std::memcpy(bytes + 4, &mIdentifier, 4);
    mKey[kKeyLength - 1] = 0;
    std::memcpy(bytes + 8, mKey, sizeof mKey);
    bytes[2056] = mComplete ? 1 : 0;
}

void ImageListControl::ImageListDragDropData::copyFrom(void* buffer) {
    const auto* bytes = static_cast<const UInt8*>(buffer);
    std::memcpy(&mIdentifier, bytes + 4, 4);
    std::memcpy(mKey, bytes + 8, sizeof mKey);
    // Whatever the sender wrote, the key ends within its field.
    mKey[kKeyLength - 1] = 0;
    mComplete = bytes[2056] != 0;
}

std::wstring ImageListControl::ImageListDragDropData::getKey() const {
    std::wstring key;
    for (size_t i = 0; i < kKeyLength && mKey[i]; ++i) key += wchar_t(mKey[i]);
    return key;
}

// ---- the control

ImageListControl::ImageListControl(IFrameworkObject* parent) : Object(parent) {}

ImageListControl::~ImageListControl() {
    // The timer carries a raw pointer to this control, so it must not fire after the control is
    // gone.
    if (mPendingTimer) RemoveEventLoopTimer(mPendingTimer);
    if (mContent) mContent->unregisterForChangeNotifications(&mEntriesListener);
    mEntriesListener.setDataSource(nullptr);
}

void ImageListControl::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    if (!a["onClick"].empty()) mClickResponderName = a["onClick"];
    if (a["badge"] == "true") mBadgeShown = true;
    if (a["badge-align"] == "top-left") mBadgeAlign = Button::kAlignTopLeft;
    // "badge-click" wins over "onBadgeClick"; naming either one also turns the badge on without
    // "badge".
    const std::string& badgeClick = !a["badge-click"].empty() ? a["badge-click"] : a["onBadgeClick"];
    if (!badgeClick.empty()) {
        mBadgeResponderName = badgeClick;
        mBadgeShown = true;
    }
    // Layouts of before name the badge's source and pictures themselves.
    if (!a["badge-source"].empty()) {
        mBadgeSourcePrefix = a["badge-source"];
        mBadgeShown = true;
    }
    if (!a["badge-image"].empty()) mBadgeImage = utf8_to_w(a["badge-image"]);
    if (!a["badge-alternate-image"].empty()) mBadgeAlternateImage = utf8_to_w(a["badge-alternate-image"]);
    read_number(a["numCols"], mColumns);
    read_number(a["buttonSize"], mButtonSize);
    read_number(a["spacing"], mSpacing);
    const std::string& scrolling = a["scrolling"];
    // Any text here turns scrolling on. With "top" in it the first entry stands at the top,
    // otherwise the strip is filled from the bottom upwards.
    if (!scrolling.empty()) {
        mScrolling = true;
        mFirstAtTop = scrolling.find("top") != std::string::npos;
        read_number(a["numInView"], mInView);
        read_number(a["hold-time"], mHoldTime);
        read_number(a["interval-time"], mIntervalTime);
    }
    const std::string& crop = a["cropThumbnails"];
    if (crop.find("largestSquare") != std::string::npos)
        mCropSquare = true;
    else if (crop.find("toCenter") != std::string::npos)
        mCropToCenter = true;
    // An identifier of 0, or text that is not a number, leaves dragging off.
    if (!a["drag-drop"].empty()) {
        unsigned long id = 0;
        read_number(a["drag-drop"], id);
        mDragIdentifier = UInt32(id);
        mDragEnabled = mDragIdentifier != 0;
    }
}

void ImageListControl::create() {
    Object::create();
    const std::string& name = getContentSourceName();
    if (name.empty()) return;
    // The content source may be registered later than the control is created; then the listener is
    // left with the registry under that name instead.
    if (IDataSource* source = DataSourceRegistry::instance()->find(name))
        source->registerForChangeNotifications(&mEntriesListener, true);
    else
        DataSourceRegistry::instance()->wait(name, &mEntriesListener);
}

// Sources of another type are ignored. The const is cast away because moveEntry later writes the
// reordered list back to this same source.
void ImageListControl::EntriesListener::onSourceChanged(const IDataSource* source) {
    if (auto* promises = dynamic_cast<DataSource<Promises>*>(const_cast<IDataSource*>(source)))
        owner->entriesChanged(promises);
}

// The order matters: each old button leaves the selection source before it is destroyed, mButtons
// must be empty or createThumbnails returns at once, and the group box must exist before the
// buttons created in it. The label, group box and scroll buttons are kept from one rebuild to the
// next.
void ImageListControl::entriesChanged(DataSource<Promises>* source) {
    for (Button* b : mButtons) {
        b->hide();
        if (mGroupBox) mGroupBox->removeChild(b);
        if (IDataSource* selection = getDataSource()) selection->unregisterForChangeNotifications(b);
        // The platform's button destroys itself.
        b->postDestroyButton();
    }
    mButtons.clear();
    mContent = source;
    computeMetrics();
    createLabel();
    createGroupBox();
    createScrollButtons();
    createThumbnails();
    drawAllThumbnailButtons();
    // Run once more by hand, so that the selected entry is scrolled into view among the new
    // buttons.
    if (IDataSource* selection = getDataSource()) onSourceChanged(selection);
}

// Without a set spacing, a tenth of the width is shared among the gaps, of which there is one more
// than columns: a width of 200 with 3 columns gives 20 / 4 = 5.
float ImageListControl::getSpacing() const {
    if (mSpacing != kNotSet) return float(mSpacing);
    return float(mWidth) * 0.1f / float(mColumns + 1);
}

float ImageListControl::getButtonSize() const {
    if (mButtonSize != kNotSet) return float(mButtonSize);
    // The columns share what the gaps leave: a width of 200 with 3 columns and a spacing of 5
    // gives (200 - 4 * 5) / 3 = 60.
    return mColumns > 0 ? (float(mWidth) - getSpacing() * float(mColumns + 1)) / float(mColumns) : 0;
}

// A strip of 4 entries of size 60, with a spacing of 5 and scroll buttons 20 high, needs 2 * 20 +
// 5 + 4 * 65 = 305. Spacing and size are cut to whole numbers first, as in the layout methods, so
// that box and buttons agree.
long ImageListControl::getBoxHeight() const {
    const long spacing = long(getSpacing()), size = long(getButtonSize());
    if (mScrolling) return 2 * mScrollHeight + spacing + mInView * (size + spacing);
    return mRowsInView * (size + spacing) + spacing;
}

void ImageListControl::computeMetrics() {
    mEntries = mContent ? long(mContent->getValue().size()) : 0;
    // No columns, no rows: nothing to lay out or to divide by.
    if (mEntries <= 0 || mColumns <= 0) {
        mRowsInView = mRows = 0;
        return;
    }
    mRowsInView = mScrolling ? mInView : mEntries / mColumns;
    mRows = (mEntries + mColumns - 1) / mColumns;
    // Pulls the view back after the list has shrunk. With 10 entries and 4 in view the first can
    // be at most 6; with 3 entries it is 0.
    mFirstInView = std::clamp(mFirstInView, 0L, std::max(0L, mEntries - std::max(1L, mInView)));
}

// The height is set again on each rebuild, but the label itself is made once. Without a caption
// the height is 0 and the group box moves up into its place.
void ImageListControl::createLabel() {
    if (mCaption.empty()) {
        mLabelHeight = 0;
        return;
    }
    mLabelHeight = long(layout_base_unit());
    if (mLabel) return;
    mLabel = dynamic_cast<Label*>(ItemFactory::instance()->createObject("label", mParent));
    if (!mLabel) return;
    mLabel->setFlowable(false);
    mLabel->create(mCaption, Rect(0, 0, 1, 1));
}

void ImageListControl::createGroupBox() {
    if (mGroupBox) return;
    mGroupBox = dynamic_cast<GroupBox*>(ItemFactory::instance()->createObject("groupbox", mParent));
    if (!mGroupBox) return;
    mGroupBox->create();
    // positionControls places the box itself, so the parent's flow must leave it alone.
    mGroupBox->setFlowable(false);
    if (mDragEnabled)
        if (auto* area = dynamic_cast<DragDrop::IArea*>(mGroupBox)) area->setTarget(this);
}

Button* ImageListControl::makeButton(Object* parent) {
    auto* b = dynamic_cast<Button*>(ItemFactory::instance()->createObject("button", parent));
    if (!b) return nullptr;
    b->setFlowable(false);
    return b;
}

void ImageListControl::createScrollButtons() {
    if (!mScrolling || !mGroupBox) return;
    mScrollHeight = long(layout_base_unit());
    for (Button** slot : {&mBack, &mForward}) {
        // A button made by an earlier rebuild is kept; one the factory failed to give is tried
        // again.
        if (*slot) continue;
        Button* b = makeButton(mGroupBox);
        if (!b) continue;
        b->create(Rect(0, 0, 1, 1), Button::kIconic, nullptr, true);
        Scroller* handler = slot == &mBack ? &mBackHandler : &mForwardHandler;
        b->clickEvent()->registerForEvent(handler);
        // Click and hold share one handler, so holding the button scrolls by the same single steps
        // as clicking it.
        b->clickAndHoldEvent()->registerForEvent(handler);
        b->setHoldTime(mHoldTime);
        b->setIntervalTime(mIntervalTime);
        b->setImageAlign(Button::kAlignSizeToFitCrop);
        b->setDisabledAlpha(0.25f);
        b->showBackgroundImages(false);
        if (mDragEnabled) b->setButtonAsDragSubviewTarget();
        *slot = b;
    }
}

void ImageListControl::createThumbnails() {
    if (!mButtons.empty() || !mContent || !mGroupBox) return;
    // The attribute holds a tag followed by the responder's name; only what follows the tag is
    // looked up. A name without the tag finds nothing, and then no thumbnails are made.
    if (!mClickResponder && mClickResponderName.find(kEventResponderTag) != std::string::npos)
        mClickResponder = EventResponderRegistry::instance()->find(mClickResponderName.substr(
            mClickResponderName.find(kEventResponderTag) + kEventResponderTagLength));
    if (!mSelection)
        mSelection = dynamic_cast<DataSource<TKVStringUTF8>*>(getDataSource());
    if (!mClickResponder || !mSelection || mColumns <= 0) return;
    const Promises& entries = mContent->getValue();
    mKeys.clear();
    // The keys are all stored before the first button is made, because each button keeps a pointer
    // into this vector. Adding a key later could move the elements and leave those pointers
    // dangling.
    for (const NativePicturePromise& p : entries) mKeys.push_back(p.getKey());
    for (size_t i = 0; i < entries.size(); ++i) {
        Button* b = makeButton(mGroupBox);
        if (!b) break;
        b->create(Rect(0, 0, 1, 1), Button::kIconic, &mKeys[i], true);
        b->setupImageListThumbnail();
        if (mCropSquare)
            b->setImageCrop(Button::kCropSquare);
        else if (mCropToCenter)
            b->setImageCrop(Button::kCropRounded);
        else
            b->setImageAlign(Button::kAlignSizeToFit);
        b->clickEvent()->registerForEvent(mClickResponder);
        if (mDragEnabled) {
            b->setAllowDragDrop(true);
            b->dragEvent()->registerForEvent(&mDragHandler);
            b->setButtonAsDragSubviewTarget();
        }
        // Each button listens to the selection itself; entriesChanged has to undo this before it
        // drops the button.
        mSelection->registerForChangeNotifications(b, true);
        if (mBadgeShown)
            b->addBadge(mBadgeImage, mBadgeAlternateImage, mBadgeAlign, 20.0f, 3, mBadgeResponderName,
                        mBadgeSourcePrefix + w_to_utf8(mKeys[i]), &mKeys[i]);
        b->showBackgroundImages(false);
        b->setTooltip(entries[i].getDisplay());
        // Starts hidden; the layout and drawing steps show the buttons that are in view.
        b->hide();
        mButtons.push_back(b);
    }
    // The control listens as well as its buttons, since scrolling to the selected entry is its own
    // task.
    mSelection->registerForChangeNotifications(this, true);
}

void ImageListControl::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    positionControls();
}

void ImageListControl::positionControls() {
    // Until the parent has given a size there is nothing to place; moveAndSize calls this again
    // when it does.
    if (mWidth == kNotSet || mHeight == kNotSet || mColumns <= 0) return;
    const long boxHeight = getBoxHeight();
    if (mLabel) mLabel->moveAndSize(mX, mY, mWidth, mLabelHeight);
    if (mGroupBox) mGroupBox->moveAndSize(mX, mLabelHeight, mWidth, boxHeight);
    if (mScrolling && mBack && mForward) {
        const float u = layout_base_unit() / 5;
        const long x = long(u), y1 = long(u);
        // The scroll buttons are inset by a fifth of the base unit on each side. With a unit of 20
        // and a box 305 high, y2 is 305 - 20 - 8 + 4 = 281, so the lower button ends at 301, 4
        // above the edge.
        const long y2 = long(float(boxHeight - mScrollHeight) - 2 * u + float(long(u)));
        const long w = long(float(mWidth) - 2 * u);
        const bool top = mFirstAtTop;
        // Back leads towards the first entry, so when the strip starts at the bottom the back
        // button stands there and points down.
        mBack->moveAndSize(x, top ? y1 : y2, w, mScrollHeight);
        mForward->moveAndSize(x, top ? y2 : y1, w, mScrollHeight);
        mBack->setImage(top ? L"IMScrollArrow_Up.png" : L"IMScrollArrow_Down.png");
        mForward->setImage(top ? L"IMScrollArrow_Down.png" : L"IMScrollArrow_Up.png");
    }
    // Both indices are set only during a drag; resetting them to -1 is what brings the plain grid
    // back.
    if (mDragSource >= 0 && mDragTarget >= 0)
        dragLayout();
    else
        gridLayout();
}

void ImageListControl::gridLayout() {
    if (!mContent) return;
    const Promises& entries = mContent->getValue();
    const long spacing = long(getSpacing()), size = long(getButtonSize()), step = spacing + size;
    const long boxHeight = getBoxHeight();
    long top = spacing, rows = mRows, first = 0, count = long(mButtons.size());
    if (mScrolling) {
        // From the bottom, a box 305 high with a spacing of 5, size 60 and scroll buttons of 20
        // starts at 305 - 5 - 60 - 20 = 220. Each further row goes up by 65, so the fourth stands
        // at 25, where the first would stand in a strip that starts at the top.
        top = mFirstAtTop ? mScrollHeight + spacing : boxHeight - spacing - size - mScrollHeight;
        rows = mInView;
        first = mFirstInView;
        count = std::min(count, first + mInView);
    }
    long index = first;
    for (long r = 0; r < rows && index < count; ++r) {
        long x = spacing;
        for (long c = 0; c < mColumns && index < count; ++c, ++index) {
            Button* b = mButtons[size_t(index)];
            b->moveAndSize(x, top, size, size);
            b->show();
            // Pictures are asked for here, for entries being laid out, so a scrolling list does
            // not fetch those out of view. The check covers a list with fewer entries than
            // buttons.
            if (size_t(index) < entries.size())
                if (NativePicture* picture = entries[size_t(index)].getPicture())
                    b->setPicture(picture);
            x += step;
        }
        top += (mScrolling && !mFirstAtTop) ? -step : step;
    }
}

// Previews the drop by closing the gap at the source and opening one at the target. With A B C D E
// in view, source 1 and target 3, B is hidden and the rest stand as A C D, gap, E, which is the
// order moveEntry produces for index 3.
void ImageListControl::dragLayout() {
    if (!mContent) return;
    const Promises& entries = mContent->getValue();
    const long spacing = long(getSpacing()), size = long(getButtonSize()), step = spacing + size;
    const long first = mScrolling ? mFirstInView : 0;
    const long inView = mScrolling ? std::min(mInView, mEntries) : mEntries;
    std::vector<Button*> slice;
    for (long i = first; i < first + inView && i < long(mButtons.size()); ++i)
        slice.push_back(mButtons[size_t(i)]);
    if (slice.empty()) return;
    long place = mDragSource - first;
    // Scrolling during the drag can take the source out of the view; the clamp keeps the erase
    // below inside the slice.
    place = std::clamp(place, 0L, long(slice.size()) - 1);
    if (mDragSource >= 0 && size_t(mDragSource) < mButtons.size()) mButtons[size_t(mDragSource)]->hide();
    slice.erase(slice.begin() + place);
    // Clamped after the removal, so the gap can stand at most behind the last remaining button.
    const long gap = std::clamp(mDragTarget - first, 0L, long(slice.size()));
    // A null entry takes up one step of height but moves no button.
    slice.insert(slice.begin() + gap, nullptr);
    long top = spacing + mScrollHeight;
    for (Button* b : slice) {
        if (b) b->moveAndSize(spacing, top, size, size);
        top += step;
    }
    for (long i = first; i < first + inView && i < long(mButtons.size()); ++i) {
        Button* b = mButtons[size_t(i)];
        // The dragged button stays hidden while the others are shown again, including those that
        // scrolling has just brought into view.
        if (i == mDragSource || size_t(i) >= entries.size()) continue;
        if (NativePicture* picture = entries[size_t(i)].getPicture()) b->setPicture(picture);
        b->show();
        b->redraw();
    }
}

// Positions come first because the layout shows buttons too. In a scrolling list all are then
// hidden and only the view's range is shown, which removes those left over from the previous
// position.
void ImageListControl::drawAllThumbnailButtons() {
    positionControls();
    if (mScrolling)
        for (Button* b : mButtons) b->hide();
    mDrawn = 0;
    const long first = mScrolling ? mFirstInView : 0;
    const long last =
        mScrolling ? std::min(long(mButtons.size()), first + mInView) : long(mButtons.size());
    for (long i = first; i < last; ++i) {
        mButtons[size_t(i)]->show();
        mButtons[size_t(i)]->invalidate();
        ++mDrawn;
    }
    if (!mScrolling || !mBack || !mForward) return;
    const long shown = mInView;
    const bool canBack = mFirstInView > 0;
    // With 10 entries and 4 in view, forward is enabled up to a first entry of 5 and disabled at
    // 6, where the last entry is showing.
    const bool canForward = shown < mEntries && mFirstInView < mEntries - shown && mDrawn >= shown;
    canBack ? mBack->enable() : mBack->disable();
    canForward ? mForward->enable() : mForward->disable();
    mBack->redraw();
    mForward->redraw();
}

void ImageListControl::scrollBack() {
    // The buttons' states keep the view in range; a hold's repeats are held to it as well.
    if (mFirstInView > 0) --mFirstInView;
    drawAllThumbnailButtons();
}

void ImageListControl::scrollForward() {
    // With fewer entries than fit the limit is negative, so the view does not move.
    if (mFirstInView < mEntries - mInView) ++mFirstInView;
    drawAllThumbnailButtons();
}

void ImageListControl::Scroller::onClick(const IEventSender*, const IEventArguments*) {
    backward ? owner->scrollBack() : owner->scrollForward();
}

void ImageListControl::Scroller::onClickAndHold(const IEventSender*, const IEventArguments*) {
    backward ? owner->scrollBack() : owner->scrollForward();
}

// Gives -1 for an unknown key and the last position for a repeated one. The loop is bounded by
// mButtons as well, because createThumbnails may stop before it has made a button for each key.
long ImageListControl::indexOfKey(const std::wstring& key) const {
    long found = -1;
    for (size_t i = 0; i < mKeys.size() && i < mButtons.size(); ++i)
        if (mKeys[i] == key) found = long(i);
    return found;
}

void ImageListControl::onSourceChanged(const IDataSource* source) {
    const auto* selection = dynamic_cast<const DataSource<TKVStringUTF8>*>(source);
    if (!selection) return;
    const long index = indexOfKey(std::wstring(selection->getValue()));
    // No scrolling during a drag: it would shift the view that the drag's indices are laid out
    // against.
    if (!mScrolling || index < 0 || mDragging) return;
    const long shown = mInView;
    // Moves the view by the least that shows the entry. With entries 2 to 5 in view, index 7 gives
    // 7 - 4 + 1 = 4, so 4 to 7 show; an entry already in view changes nothing.
    if (index < mFirstInView)
        mFirstInView = index;
    else if (index >= mFirstInView + shown)
        mFirstInView = index - shown + 1;
    else
        return;
    computeMetrics();
    drawAllThumbnailButtons();
}

long ImageListControl::findIndexAtPoint(const Point& point) const {
    if (point.x == kNotSet || point.y == kNotSet || mColumns <= 0) return -1;
    const long rows = mScrolling ? mInView : mRowsInView;
    // No rows in view: nothing to hit, and nothing to divide by.
    if (rows <= 0 || mEntries <= 0) return -1;
    const float spacing = getSpacing();
    const Rect client = getClientRect();
    // Starting half a spacing early gives each cell half of the gap on either side, so a point
    // between two buttons still hits one of them.
    const float ox = float(client.x) + spacing / 2, oy = float(client.y + mScrollHeight) + spacing / 2;
    const float spanX = float(mWidth) - spacing;
    const float spanY = float(getBoxHeight() - 2 * mScrollHeight) - spacing;
    long column = 0, row = -1;
    // A point left or right of the columns counts as the nearest column, while one above or below
    // the rows gives -1.
    if (float(point.x) < ox)
        column = 0;
    else if (float(point.x) > ox + spanX)
        column = mColumns - 1;
    else
        column = long((float(point.x) - ox) / (spanX / float(mColumns)));
    if (float(point.y) >= oy && float(point.y) <= oy + spanY)
        row = long((float(point.y) - oy) / (spanY / float(rows)));
    if (row < 0) return -1;
    // A point exactly on the right edge divides to mColumns, one too many.
    column = std::min(column, mColumns - 1);
    // The empty cells behind the last entry count as the last entry.
    if (!mScrolling) return std::min(column + row * mColumns, mEntries - 1);
    // In a strip that starts at the bottom, the topmost of 4 rows holds the fourth visible entry,
    // so row 0 becomes 3.
    if (!mFirstAtTop) row = rows - 1 - row;
    return std::min(mEntries - 1, column + mFirstInView + row * mColumns);
}

void ImageListControl::moveEntry(const std::wstring& key, long index) {
    if (!mContent || index < 0) return;
    // Works on a copy and assigns it once, so that listeners see the finished order. The index
    // counts after the removal: in a list of 5, index 4 finds 4 entries left and appends.
    Promises entries = mContent->getValue();
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const NativePicturePromise& p) { return p.getKey() == key; });
    // A key the list does not hold moves nothing.
    if (found == entries.end()) return;
    // Copied out before the erase, which invalidates the iterator.
    const NativePicturePromise moved = *found;
    entries.erase(found);
    if (size_t(index) >= entries.size())
        entries.push_back(moved);
    else
        entries.insert(entries.begin() + index, moved);
    *mContent = entries;
    positionControls();
}

bool ImageListControl::onDragOverScrollButtons(const Point& point) {
    if (!mScrolling || !mFirstAtTop || point.x == kNotSet || point.y == kNotSet) return false;
    bool over = false;
    // Each button's target area grows by two spacings on every side: with a spacing of 5, a button
    // of 192 by 20 reacts within 212 by 40.
    const long grow = 2 * long(getSpacing());
    for (Button* b : {mBack, mForward}) {
        if (!b) continue;
        Rect r = b->getObjectRect();
        r.x -= grow;
        r.y -= grow;
        r.width += 2 * grow;
        r.height += 2 * grow;
        const bool inside = point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y &&
                            point.y <= r.y + r.height;
        // Both buttons get a message on each move, with no early exit, so that the one the pointer
        // has just left stops its hold.
        b->directDispatch(inside ? Button::kDirectDown : Button::kDirectCancelHold);
        over = over || inside;
    }
    return over;
}

void ImageListControl::Dragger::onDrag(const IEventSender* sender, const IEventArguments*) {
    const auto* button = dynamic_cast<const Button*>(sender);
    if (!button) return;
    const auto* key = static_cast<const std::wstring*>(button->getUserData());
    // The data is a local, valid only until onDrag returns. The key comes from the pointer into
    // mKeys that the button was created with.
    ImageListDragDropData data(owner->mDragIdentifier, key ? *key : std::wstring());
    owner->onDrag(&data, const_cast<Button*>(button)->getDragDropPicture());
}

bool ImageListControl::onDrag(DragDrop::IData* data, const NativePicture* picture) {
    auto* ours = dynamic_cast<ImageListDragDropData*>(data);
    if (!ours) return false;
    // Source and target start out equal, so the gap first opens where the dragged button stood.
    mDragSource = mDragTarget = indexOfKey(ours->getKey());
    mDragging = true;
    positionControls();
    return DragDrop::execute(this, data, picture);
}

// The identifier decides what is accepted: entries from a list with the same "drag-drop" number
// pass, others do not.
bool ImageListControl::isValid(const DragDrop::IData* data) {
    auto* ours = dynamic_cast<ImageListDragDropData*>(const_cast<DragDrop::IData*>(data));
    return mDragEnabled && ours && ours->getIdentifier() == mDragIdentifier;
}

void ImageListControl::onDragOver(const Point& point) {
    // Over a scroll button the target is left as it was, while the held button scrolls the strip
    // beneath the pointer.
    if (onDragOverScrollButtons(point)) return;
    mDragTarget = findIndexAtPoint(point);
    if (mDragSource >= 0 && mDragTarget >= 0) positionControls();
}

void ImageListControl::onDrop(const Point& point, DragDrop::IData* data) {
    mDragSource = mDragTarget = -1;
    const long index = findIndexAtPoint(point);
    auto* ours = dynamic_cast<ImageListDragDropData*>(data);
    if (!ours || index < 0 || !isValid(ours)) return;
    // Marks the payload as delivered; copyTo carries the mark along as its last field.
    ours->setDragComplete();
    // A drag that did not start in this list is applied at once. For its own drag the move waits
    // for the timer, because changing the content destroys the buttons, among them the one whose
    // drag event is still being handled.
    if (!mDragging) {
        moveEntry(ours->getKey(), index);
        return;
    }
    mDragging = false;
    mPendingKey = ours->getKey();
    mPendingIndex = index;
    // A drop that arrives before the timer has fired only replaces the pending key and index, so
    // one timer is enough. The zero interval makes it fire once, from the main event loop.
    if (!mPendingTimer)
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0, NewEventLoopTimerUPP(applyPendingMove),
                              this, &mPendingTimer);
}

void ImageListControl::applyPendingMove(EventLoopTimerRef timer, void* data) {
    auto* list = static_cast<ImageListControl*>(data);
    if (!list) return;
    if (list->mPendingTimer == timer) list->mPendingTimer = nullptr;
    RemoveEventLoopTimer(timer);
    // The pending state is copied and cleared before moveEntry, whose assignment can set off a
    // full rebuild of the control.
    const std::wstring key = list->mPendingKey;
    const long index = list->mPendingIndex;
    list->mPendingIndex = -1;
    if (index >= 0) list->moveEntry(key, index);
}

void ImageListControl::onDragCancel(DragDrop::IData*) {
    mDragSource = mDragTarget = -1;
    mDragging = false;
    // With both indices at -1 this lays out the plain grid, which shows the hidden source button
    // again.
    positionControls();
}

DragDrop::IData* ImageListControl::getDesiredDataType() {
    // A new object for each call, carrying this list's identifier; the list keeps no pointer to
    // it.
    return new ImageListDragDropData(mDragIdentifier);
}

}  // namespace Vexlo::Lumivar::Framework
