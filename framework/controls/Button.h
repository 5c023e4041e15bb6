// The portable half of the framework's button: a push button with a caption, a bevel button
// with a picture, or an iconic button its platform half draws itself (tool buttons, thumbnails,
// badges). It keeps the picture and its derived variants, a background per state, an overlay
// and a badge; runs the up, over, down and pushed states with toggle and sticky behaviour; and
// on a click writes its command into its data source and fires its click event, to which the
// palette proxy or a named responder listens. Drawing, the control and the mouse tracking
// belong to the platform half.
#pragma once

#include <string>

#include "framework/events/EventResponder.h"
#include "framework/objects/Object.h"

// Pictures are handled here through pointers only, so this header does not need the type's
// definition.
class NativePicture;

namespace Vexlo::Lumivar::Framework {

class Badge;

class Button : public Object, public IEventSender {
public:
    // The values index mStateImagePaths and mBackgrounds and are masked with 3 there, so a new
    // state would need those arrays and masks changed too.
    enum ButtonStates : uint8_t { kStateUp = 0, kStateOver = 1, kStateDown = 2, kStatePushed = 3 };
    enum ButtonStyle : uint8_t { kPushButton = 0, kIconic = 1, kBevelWithPicture = 2 };
    // The two size-to-fit values make calculateImagePosition() rewrite the width and height it is
    // given; the others only place the image.
    enum ImageAlignOptions : uint8_t {
        kAlignCentered = 0,
        kAlignLeft = 1,
        kAlignSizeToFit = 2,
        kAlignSizeToFitCrop = 3,
        kAlignRight = 4,
        kAlignTopRight = 5,
        kAlignTopLeft = 6,
    };
    enum ButtonDirectEvent : uint8_t { kDirectClick = 0, kDirectDown = 1, kDirectUp = 2, kDirectCancelHold = 3 };
    enum ImageCropOptions : uint8_t { kCropNone = 0, kCropRounded = 1, kCropSquare = 2 };

    explicit Button(IFrameworkObject* parent);
    ~Button() override;

    // Object
    void create() override;
    void initializeAttributes(Attributes& attributes) override;
    int getProxyType() override;
    void onSourceChanged(const IDataSource* source) override;
    using Object::notify;
    void notify(const std::string& message, Attributes& arguments) override;
    void updateBounds() override;
    void onEnabledChanged(const IDataSource* source) override;

    virtual void onPictureChanged(const IDataSource* source);
    virtual void onBackgroundColorChanged(const IDataSource* source);
    // Called on a press when the hold time is 0 or more; the implementation has to call
    // onHoldTimer() when the time runs out.
    virtual void startHoldTimer() = 0;
    // Also called on a release or leave when no timer was started, so an implementation must
    // accept that.
    virtual void stopHoldTimer() = 0;
    virtual void onClick();
    virtual void onDoubleClick();
    virtual void onButtonDown();
    virtual void onButtonUp();
    virtual void onMouseOver();
    virtual void onMouseLeave();
    virtual void onDrag();
    virtual void onHoldTimer();
    // Called after the picture, the background colour or the enabled state has changed; mPicture
    // may be null by then.
    virtual void updatePicture() = 0;
    virtual void createCropImage() = 0;
    // Called by setPicture() with the new copy already in mPicture. The results belong in
    // mOutlines, in the order getThumbnailWithOutline() reads them.
    virtual void createThumbnailOutlines() = 0;
    virtual NativePicture* getThumbnailWithOutline(ButtonStates state);
    virtual void loadPicture();
    virtual void loadOverlay();
    virtual void updateDataSource();
    virtual void directDispatch(ButtonDirectEvent event) = 0;
    // The pointer is untyped and not owned, so reader and writer must agree on its type; an image
    // list thumbnail requires a std::wstring.
    virtual void* getUserData() const { return mUserData; }
    virtual void setUserData(void* data) { mUserData = data; }
    // Null until the thumbnail outlines exist, as it borrows the one for the up state.
    virtual NativePicture* getDragDropPicture() { return getThumbnailWithOutline(kStateUp); }
    // Programmatic creation (badges): the rectangle's unset sides take the defaults.
    virtual void create(const Rect& rect, ButtonStyle style, void* userData, bool embedded);
    virtual void setPictureResolution(long resolution, bool byWidth);
    virtual void redraw() { invalidate(); }
    virtual void postDestroyButton() = 0;
    virtual void setButtonAsDragSubviewTarget() {}
    // Used when the disabled variant is next derived. Unlike the attribute the value is not
    // clamped, so pass 0 to 1.
    virtual void setDisabledAlpha(float alpha) { mDisabledOpacity = alpha; }

    // Binds a "data-source:" image path, else loads the picture (the platform half's create).
    void setupPictureSource();
    void setPicture(const NativePicture* picture);
    void setImage(const std::wstring& path);
    void setOverlayImage(const std::wstring& path);
    // Borrowed: the pointer is good only until the picture is replaced or the button goes.
    NativePicture* getPicture() const { return mPicture; }
    NativePicture* getOverlayPicture() const { return mOverlayPicture; }
    NativePicture* getDisabledPicture();
    NativePicture* getBackground(ButtonStates state);
    const std::wstring& getBackgroundImagePath(ButtonStates state);
    // Places an image of width × height; x from the left edge, y up from the bottom edge.
    void calculateImagePosition(ImageAlignOptions align, float margin, float& x, float& y,
                                float& width, float& height, float& cropX, float& cropY) const;
    void sizeToFit(float& x, float& y, float& width, float& height, float aspect) const;
    float getThumbnailOutlineWidth() const;
    // Returns null when the factory yields no badge; mBadge is then left as it was.
    Badge* addBadge(const std::wstring& imagePath, const std::wstring& secondPath,
                    ImageAlignOptions align, float percentWidth, int padding,
                    const std::string& name, const std::string& dataSource, void* userData);
    void setupImageListThumbnail();
    void copyAttributesTo(Button* target);

    // Changes only the state; unlike setToggleState() it does not invalidate, so the caller does.
    void setState(ButtonStates requested);
    void setToggleState(bool on);
    ButtonStates getState() const { return mState; }
    bool isLatched() const { return mLatched; }
    bool isToggle() const { return mToggle; }
    bool isSticky() const { return mSticky; }
    ButtonStyle getStyle() const { return mStyle; }
    void setImageCrop(ImageCropOptions crop) { mImageCrop = crop; }
    ImageCropOptions getImageCrop() const { return mImageCrop; }
    // Negative switches click-and-hold off; 0 still starts the timer.
    void setHoldTime(long ms) { mHoldTime = ms; }
    long getHoldTime() const { return mHoldTime; }
    // 0 fires the hold event once per press, any other value lets it repeat.
    void setIntervalTime(long ms) { mIntervalTime = ms; }
    long getIntervalTime() const { return mIntervalTime; }
    void setImageAlign(ImageAlignOptions align) { mImageAlign = align; }
    ImageAlignOptions getImageAlign() const { return mImageAlign; }
    void showBackgroundImages(bool show) { mShowBackgroundImages = show; }
    bool showsBackgroundImages() const { return mShowBackgroundImages; }
    bool allowDragDrop() const { return mDragDrop; }
    void setAllowDragDrop(bool allow) { mDragDrop = allow; }
    // The event is a member, so the pointer must not be used after the button is gone.
    IEvent* clickEvent() { return &mClickEvent; }
    IEvent* doubleClickEvent() { return &mDoubleClickEvent; }
    IEvent* clickAndHoldEvent() { return &mClickAndHoldEvent; }
    IEvent* dragEvent() { return &mDragEvent; }
    short getCommandID() const { return mCommandID; }
    std::string getCommand() const { return mCommand; }
    const std::string& getClickAction() const { return mClickAction; }
    // Only stores the two names. create() reads the action to register its listener, so call this
    // first.
    void setClick(const std::string& action, const std::string& dataSource) {
        mClickAction = action;
        mDataSourceName = dataSource;
    }
    unsigned long getBackgroundColor() const { return mBackgroundColor; }
    // Sets the field without a redraw; the bound source's handler calls updatePicture() for that.
    void setBackgroundColor(unsigned long colour) { mBackgroundColor = colour; }
    void setDefault(bool flag) { mDefault = flag; }
    bool isDefault() const { return mDefault; }
    void setInactive(bool flag) { mInactive = flag; }
    bool isInactive() const { return mInactive; }
    const std::wstring& getImagePathText() const { return mImagePath; }
    const std::wstring& getDisabledImagePath() const { return mDisabledImagePath; }
    const std::wstring& getOverlayImagePath() const { return mOverlayImagePath; }
    long getPictureResolution() const { return mPictureResolution; }
    float getDisabledOpacity() const { return mDisabledOpacity; }
    bool isEmbedded() const { return mEmbedded; }
    Badge* getBadge() const { return mBadge; }
    // The image path as the layout folder resolves it.
    std::wstring getDefaultImagePath() const;

protected:
    void dropBackgrounds();

    // Owned cache, made by getDisabledPicture() and dropped whenever the main picture is replaced.
    NativePicture* mDisabledPicture = nullptr;
    // Empty, "proxy", or a text holding the event responder tag followed by a name; create() acts
    // on these forms only.
    std::string mClickAction;
    std::wstring mImagePath;
    std::wstring mDisabledImagePath;
    std::wstring mOverlayImagePath;
    // An empty slot means the default image, whose path is filled in on first use.
    std::wstring mStateImagePaths[4];
    bool mToggle = false;
    // Matters only together with mToggle: a click may then latch the button but not release it.
    bool mSticky = false;
    ButtonStyle mStyle = kBevelWithPicture;
    // The lasting choice, while mState is what shows now; a latched button is still pushed during
    // a press.
    bool mLatched = false;
    // -1 stands for no number, so 0 is a valid command and means false on a bool source.
    short mCommandID = -1;
    std::string mCommand;
    bool mEmbedded = false;
    ImageCropOptions mImageCrop = kCropNone;
    // Makes setPicture() build outlines and onSourceChanged() compare the source with the name in
    // mUserData.
    bool mImageListThumbnail = false;
    // Latches a toggle from the start and writes the source once the group has loaded.
    bool mDefaultPushed = false;
    NativePicture* mPicture = nullptr;
    NativePicture* mOverlayPicture = nullptr;
    // Indexed by ButtonStates; null means not made yet or that nothing could be made, and
    // getBackground() then tries again.
    NativePicture* mBackgrounds[4] = {nullptr, nullptr, nullptr, nullptr};
    NativePicture* mOutlines[3] = {nullptr, nullptr, nullptr};
    // Created with this button as its parent; updateBounds() moves and sizes it along with the
    // button.
    Badge* mBadge = nullptr;
    void* mUserData = nullptr;
    ImageAlignOptions mImageAlign = kAlignCentered;
    unsigned long mBackgroundColor = 0xFFFFFFFFul;
    bool mShowBackgroundImages = true;
    long mHoldTime = -1;
    long mIntervalTime = 0;
    bool mDragDrop = false;
    // Passed to each picture load; 0 remains when neither a resolution nor a width was given.
    long mPictureResolution = 0;
    float mDisabledOpacity = 1.0f;
    bool mDefault = false;
    bool mInactive = false;
    EventClick mClickEvent;
    EventDoubleClick mDoubleClickEvent;
    EventDrag mDragEvent;
    EventClickAndHold mClickAndHoldEvent;
    AttributeBinding<NativePicture*, Button> mPictureBinding;
    // Bound to mBackgroundColor itself, with onBackgroundColorChanged() called to refresh the
    // picture.
    AttributeBinding<unsigned long, Button> mBackgroundColorBinding;
    // Goes through setState() where a latch must be respected; a press sets it directly, as pushed
    // applies either way.
    ButtonStates mState = kStateUp;
};

}  // namespace Vexlo::Lumivar::Framework
