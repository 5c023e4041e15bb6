// The image list of the layout files' "imagelist" element: the promised pictures of a content
// source shown as thumbnail buttons in a group box, below an optional caption. Without
// scrolling every entry shows in rows of a fixed number of columns; with scrolling a fixed
// number is in view between a back and a forward button, from the top down or from the bottom
// up. The selected entry's key is the value of its bound text source, and a thumbnail dragged
// within the list moves its entry, the new order written back into the content source. With
// "badge-source" each thumbnail carries a badge following the Boolean source named by that
// prefix and the entry's key (a layer's visibility), its press going to "onBadgeClick".
#pragma once

#include <string>
#include <vector>

#include "framework/controls/Button.h"
#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/mac/DragDrop.h"
#include "framework/mac/NativePicturePromise.h"
#include "framework/objects/Object.h"
#include "platform/events/CarbonEvents.h"

namespace Vexlo::Lumivar::Framework {

class GroupBox;
class Label;

class ImageListControl : public Object, public DragDrop::ISource, public DragDrop::ITarget {
public:
    using Promises = std::vector<NativePicturePromise>;

    // The drag data of a thumbnail, flattened as 2,060 bytes: 4 unused, the identifier, the key
    // as 512 characters of 32 bits (cut to 511, so always terminated) and the completion flag.
    class ImageListDragDropData : public DragDrop::IData {
    public:
        static constexpr UInt32 kSize = 2060;
        static constexpr size_t kKeyLength = 512;
        explicit ImageListDragDropData(UInt32 identifier, const std::wstring& key = L"");
        UInt32 getSize() override { return kSize; }
        void copyTo(void* buffer) override;
        // Reads a buffer of kSize bytes; the key is cut at its last character whatever came.
        void copyFrom(void* buffer) override;
        UInt32 getIdentifier() override { return mIdentifier; }
        void setDragComplete() override { mComplete = true; }
        bool isDragComplete() override { return mComplete; }
        std::wstring getKey() const;

    private:
        UInt32 mIdentifier;
        char32_t mKey[kKeyLength] = {};
        bool mComplete = false;
    };

    explicit ImageListControl(IFrameworkObject* parent);
    ~ImageListControl() override;

    void initializeAttributes(Attributes& attributes) override;
    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Object::moveAndSize;
    // The selection: the view follows it.
    void onSourceChanged(const IDataSource* source) override;
    bool needsRectValidation() const override { return false; }

    virtual bool onDragOverScrollButtons(const Point& point);
    bool onDrag(DragDrop::IData* data, const NativePicture* picture) override;
    void onDrop(const Point& point, DragDrop::IData* data) override;
    DragDrop::IData* getDesiredDataType() override;
    void onDragCancel(DragDrop::IData* data) override;
    bool isValid(const DragDrop::IData* data) override;
    void onDragOver(const Point& point) override;

    // The entry under a point of the control's client area; -1 for none.
    long findIndexAtPoint(const Point& point) const;
    // The entry with the key moved before the one at the index (after the last past the end),
    // the new order stored in the content source.
    void moveEntry(const std::wstring& key, long index);
    // One step toward the first entry or the last, and the list drawn again.
    void scrollBack();
    void scrollForward();
    // Lays out and shows the entries in view, and enables the scroll buttons that can move.
    void drawAllThumbnailButtons();

    long getColumnCount() const { return mColumns; }
    long getRowsInView() const { return mRowsInView; }
    long getRowCount() const { return mRows; }
    long getEntryCount() const { return mEntries; }
    long getFirstInView() const { return mFirstInView; }
    long getDrawnCount() const { return mDrawn; }
    float getSpacing() const;
    float getButtonSize() const;
    long getBoxHeight() const;
    const std::vector<Button*>& getThumbnails() const { return mButtons; }
    Button* getBackButton() const { return mBack; }
    Button* getForwardButton() const { return mForward; }
    GroupBox* getGroupBox() const { return mGroupBox; }

private:
    struct EntriesListener : IDataListener {
        explicit EntriesListener(ImageListControl* list) : owner(list) {}
        void onSourceChanged(const IDataSource* source) override;
        ImageListControl* owner;
    };
    struct Scroller : EventResponder {
        Scroller(ImageListControl* list, bool back) : owner(list), backward(back) {}
        void onClick(const IEventSender*, const IEventArguments*) override;
        void onClickAndHold(const IEventSender*, const IEventArguments*) override;
        ImageListControl* owner;
        bool backward;
    };
    struct Dragger : EventResponder {
        explicit Dragger(ImageListControl* list) : owner(list) {}
        void onDrag(const IEventSender* sender, const IEventArguments*) override;
        ImageListControl* owner;
    };

    void entriesChanged(DataSource<Promises>* source);
    void computeMetrics();
    void createLabel();
    void createGroupBox();
    void createScrollButtons();
    void createThumbnails();
    void positionControls();
    void gridLayout();
    void dragLayout();
    long indexOfKey(const std::wstring& key) const;
    Button* makeButton(Object* parent);
    // A drop of one of the list's own thumbnails moves its entry once the drag has returned:
    // the move rebuilds the buttons, the dragged one among them.
    static void applyPendingMove(EventLoopTimerRef timer, void* list);

    std::string mClickResponderName = "0";
    // The visibility badge on each thumbnail, off unless the layout asks for it: a layer's
    // shown and hidden marks, over its visibility source, in the thumbnail's top-right corner.
    bool mBadgeShown = false;
    Button::ImageAlignOptions mBadgeAlign = Button::kAlignTopRight;
    std::string mBadgeSourcePrefix = "layer-visibility:";
    std::string mBadgeResponderName;
    std::wstring mBadgeImage = L"LayersPalette/Visible.png";
    std::wstring mBadgeAlternateImage = L"LayersPalette/Hidden.png";
    long mColumns = 0;
    long mRowsInView = 0;
    long mButtonSize = kNotSet;
    bool mCropToCenter = false, mCropSquare = false, mDragEnabled = false;
    long mSpacing = kNotSet;
    bool mScrolling = false, mFirstAtTop = false;
    long mInView = 0;
    long mHoldTime = 500, mIntervalTime = 250;
    UInt32 mDragIdentifier = FOUR_CHAR_CODE("ildd");
    long mDragSource = -1, mDragTarget = -1;
    bool mDragging = false;
    long mRows = 0, mEntries = 0, mLabelHeight = 0, mScrollHeight = 0, mFirstInView = 0;
    IEventResponder* mClickResponder = nullptr;
    long mDrawn = 0;
    Label* mLabel = nullptr;
    GroupBox* mGroupBox = nullptr;
    std::vector<Button*> mButtons;
    std::vector<std::wstring> mKeys;  // the thumbnails' user data, one per entry
    Button* mBack = nullptr;
    Button* mForward = nullptr;
    DataSource<Promises>* mContent = nullptr;
    DataSource<TKVStringUTF8>* mSelection = nullptr;
    EntriesListener mEntriesListener{this};
    Scroller mBackHandler{this, true}, mForwardHandler{this, false};
    Dragger mDragHandler{this};
    std::wstring mPendingKey;
    long mPendingIndex = -1;
    EventLoopTimerRef mPendingTimer = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework
