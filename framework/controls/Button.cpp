/*
 * Keeps a button's attributes, pictures and pressed state in step with its data source. The
 * attributes are read first; create() then registers the click listeners and binds the background
 * colour, while setupPictureSource() binds or loads the picture. The mouse handlers move mState
 * and mLatched, and onClick() writes the command into the source before it fires the event. A
 * change of the source comes back through onSourceChanged() into setToggleState(), so buttons
 * sharing one source can show a single selection. The disabled variant and the state backgrounds
 * are made on first use and cached until they are dropped.
 */
#include "framework/controls/Button.h"

#include <algorithm>
#include <cstdlib>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"
#include "framework/controls/Badge.h"
#include "framework/mac/DrawingTraits.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// Indexed by ButtonStates, so the order must stay up, over, down, pushed: "active" is the down
// image and "mousedown" the pushed one.
const wchar_t* const kDefaultStateImages[4] = {
    L"toolbox/tb-normal-othertool.png",
    L"toolbox/tb-hover-othertool.png",
    L"toolbox/tb-active-othertool.png",
    L"toolbox/tb-mousedown-othertool.png",
};

const char* const kStateAttributes[4] = {"image-up", "image-over", "image-down", "image-pushed"};

// A substring search lets one attribute carry several words: "toggle sticky" sets both flags.
bool has(const std::string& value, const char* word) {
    return value.find(word) != std::string::npos;
}

// Empty text, or text that does not begin with a number, leaves the field at its former value;
// "12px" reads as 12. The cast narrows to the field's type, so a command-id has to fit a short.
template <typename T>
void read_integer(const std::string& text, T& field) {
    if (text.empty()) return;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str()) field = T(v);
}

// Takes the pointer by reference so that the slot reads as empty afterwards; the caches test for
// null to decide whether to make a picture again.
void drop(NativePicture*& picture) {
    free_picture(picture);
    picture = nullptr;
}

// An empty path yields null without a load, so unset paths can be passed in. The caller owns the
// result and releases it with drop().
NativePicture* load(const std::wstring& path, long resolution) {
    if (path.empty()) return nullptr;
    return load_picture(path, resolution);
}

// A bare name lies in the layout files' images; a full path stands as it is.
std::wstring resolved(const std::wstring& path) {
    // Empty must stay empty here, or load() would be given the image folder instead of no path.
    if (path.empty() || path.front() == L'/') return path;
    return Object::getImagePath(path);
}

}  // namespace

Button::Button(IFrameworkObject* parent) : Object(parent) {
    mTextAlignment = TextAlignment(20);
}

// Frees the pictures the button owns. mUserData is not freed here, so its lifetime stays with
// whoever supplied it.
Button::~Button() {
    drop(mPicture);
    drop(mDisabledPicture);
    drop(mOverlayPicture);
    for (NativePicture*& p : mOutlines) drop(p);
    for (NativePicture*& p : mBackgrounds) drop(p);
}

void Button::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    mCommand = a["command"];
    // A named command wins: with one present the number is not read and mCommandID stays -1, which
    // getProxyType() and onSourceChanged() take as "no number".
    if (mCommand.empty()) read_integer(a["command-id"], mCommandID);
    mClickAction = a["onClick"];

    const std::string& behaviour = a["behaviour"];
    mToggle = has(behaviour, "toggle");
    mSticky = has(behaviour, "sticky");
    mDragDrop = has(behaviour, "drag-drop");

    // Either one plain path or a pair, such as "enabled:a.png;disabled:b.png".
    const std::wstring image = utf8_to_w(a["image-file"]);
    const size_t enabled = image.find(L"enabled:");
    if (enabled == std::wstring::npos) {
        mImagePath = image;
    } else if (const size_t semicolon = image.find(L';'); semicolon != std::wstring::npos) {
        // "enabled:" A ";" "disabled:" B
        mImagePath = semicolon > 8 ? image.substr(8, semicolon - 8) : std::wstring();
        // In the example the semicolon is at 13: the enabled path is the 5 characters from 8, and
        // the disabled one starts at 23, past the 10 characters of ";disabled:".
        mDisabledImagePath = image.size() > semicolon + 10 ? image.substr(semicolon + 10) : std::wstring();
    }
    if (!mImagePath.empty()) {
        const std::string& align = a["image-align"];
        if (align == "left")
            mImageAlign = kAlignLeft;
        else if (align == "size-to-fit")
            mImageAlign = kAlignSizeToFit;
        read_integer(a["image-resolution"], mPictureResolution);
        // Without a usable resolution the button's width serves, or 0 when the width is not set
        // either.
        if (mPictureResolution < 1) mPictureResolution = mWidth == kNotSet ? 0 : mWidth;
    }
    mOverlayImagePath = utf8_to_w(a["image-overlay"]);

    const std::string& type = a["image-button-type"];
    if (has(type, "iconic"))
        mStyle = kIconic;
    else if (has(type, "pushbutton"))
        mStyle = kPushButton;
    if (has(type, "no-background")) mShowBackgroundImages = false;

    mDefaultPushed = a["default-pushed"] == "true";
    // Only a toggle can start latched; setting mState directly makes the first drawing show it
    // down.
    if (mToggle && mDefaultPushed) {
        mLatched = true;
        mState = kStateDown;
    }

    // A tagged source is only remembered here and bound in create(). Otherwise the text is read as
    // hexadecimal and masked, because unsigned long may be wider than 32 bits.
    const std::string& colour = a["bg-color"];
    if (AttributeBinding<unsigned long, Button>::isTaggedDataSource(colour))
        mBackgroundColorBinding.setDataSource(colour);
    else if (!colour.empty())
        mBackgroundColor = std::strtoul(colour.c_str(), nullptr, 16) & 0xFFFFFFFFul;

    // Only the states named in the layout get a path now; getBackgroundImagePath() fills the
    // others with the defaults when they are first asked for.
    if (mShowBackgroundImages)
        for (int s = 0; s < 4; ++s) {
            const std::string& path = a[kStateAttributes[s]];
            if (!path.empty()) mStateImagePaths[s] = getImagePath(utf8_to_w(path));
        }

    read_integer(a["hold-time"], mHoldTime);
    read_integer(a["interval-time"], mIntervalTime);
    const std::string& opacity = a["disabled-opacity"];
    if (!opacity.empty()) {
        char* end = nullptr;
        const float v = std::strtof(opacity.c_str(), &end);
        // Out-of-range values are pulled in, so "1.5" becomes 1.0; unreadable text keeps the
        // default.
        if (end != opacity.c_str()) mDisabledOpacity = std::clamp(v, 0.0f, 1.0f);
    }
}

void Button::create() {
    Object::create();
    // A colour from the drawing traits replaces the one read from the attributes, and a bound
    // source is attached after that.
    if (mDrawingTraits) {
        unsigned long colour = 0;
        if (mDrawingTraits->getColor(colour, IDrawingTraits::kBackground)) mBackgroundColor = colour;
    }
    if (mBackgroundColorBinding.hasDataSource())
        mBackgroundColorBinding.bind(&mBackgroundColor, this, &Button::onBackgroundColorChanged);
    if (mClickAction.empty()) return;
    if (mClickAction == "proxy") {
        // With neither a number nor a name the proxy is created from the function name; with a
        // command, an already available proxy also hears double clicks. Both cases then register
        // it for clicks.
        if (mCommandID == -1 && mCommand.empty())
            createPaletteProxyObject(mFunctionName, -1, -1);
        else if (IEventResponder* proxy = getPaletteProxyResponder())
            mDoubleClickEvent.registerForEvent(proxy);
        if (IEventResponder* proxy = getPaletteProxyResponder()) mClickEvent.registerForEvent(proxy);
    } else if (mClickAction.find(kEventResponderTag) != std::string::npos) {
        // Everything after the tag is the responder's name; a name the registry does not find
        // leaves the click event without this listener.
        const std::string name = mClickAction.substr(mClickAction.find(kEventResponderTag) +
                                                     kEventResponderTagLength);
        if (IEventResponder* responder = EventResponderRegistry::instance()->find(name))
            mClickEvent.registerForEvent(responder);
    }
}

// Stands in for the layout attributes. The fields are set before create() because that call is
// virtual and an override may read them.
void Button::create(const Rect& rect, ButtonStyle style, void* userData, bool embedded) {
    mX = rect.x;
    mY = rect.y;
    mWidth = rect.width != kNotSet ? rect.width : getDefaultWidth();
    mHeight = rect.height != kNotSet ? rect.height : getDefaultHeight();
    mEmbedded = embedded;
    mStyle = style;
    mUserData = userData;
    create();
}

// The number is tested first, so it decides when both kinds of command are set; -1 means there is
// none.
int Button::getProxyType() {
    if (mCommandID != -1) return 2;
    if (!mCommand.empty()) return 4;
    return -1;
}

void Button::setupPictureSource() {
    if (mImagePath.empty()) return;
    const std::string path = w_to_utf8(mImagePath);
    if (AttributeBinding<NativePicture*, Button>::isTaggedDataSource(path)) {
        // No field takes the pointer: setPicture keeps a copy of its own.
        mPictureBinding.bind(path, nullptr, this, &Button::onPictureChanged);
    } else {
        loadPicture();
    }
}

void Button::onPictureChanged(const IDataSource* source) {
    if (auto* pictures = dynamic_cast<const DataSource<NativePicture*>*>(source))
        setPicture(pictures->getValue());
}

void Button::onBackgroundColorChanged(const IDataSource*) { updatePicture(); }

std::wstring Button::getDefaultImagePath() const { return resolved(mImagePath); }

// The disabled variant goes too, since it may have been derived from the picture being replaced.
void Button::loadPicture() {
    drop(mPicture);
    drop(mDisabledPicture);
    mPicture = load(getDefaultImagePath(), mPictureResolution);
}

void Button::loadOverlay() {
    drop(mOverlayPicture);
    mOverlayPicture = load(resolved(mOverlayImagePath), mPictureResolution);
}

void Button::setImage(const std::wstring& path) {
    mImagePath = path;
    setupPictureSource();
    updatePicture();
}

// The bounds are recomputed because a size-to-fit button grows to hold its overlay.
void Button::setOverlayImage(const std::wstring& path) {
    mOverlayImagePath = path;
    loadOverlay();
    updatePicture();
    updateBounds();
}

// A disabled image of its own is loaded; lacking one, the variant is derived from the main picture
// at mDisabledOpacity. With neither, the empty path gives null, and the next call tries again.
NativePicture* Button::getDisabledPicture() {
    if (mDisabledPicture) return mDisabledPicture;
    if (mDisabledImagePath.empty() && mPicture)
        mDisabledPicture = picture_variant(mPicture, kPictureDisabled, mDisabledOpacity);
    else
        mDisabledPicture = load(resolved(mDisabledImagePath), mPictureResolution);
    return mDisabledPicture;
}

// The default path is stored into the slot, so the returned reference stays valid with the button.
// The mask keeps the index within the four slots.
const std::wstring& Button::getBackgroundImagePath(ButtonStates state) {
    std::wstring& path = mStateImagePaths[state & 3];
    if (path.empty()) path = getImagePath(std::wstring(kDefaultStateImages[state & 3]));
    return path;
}

NativePicture* Button::getBackground(ButtonStates state) {
    NativePicture*& cached = mBackgrounds[state & 3];
    if (cached) return cached;
    cached = load(getBackgroundImagePath(state), mPictureResolution);
    // When no background image loads, a glow made from the main picture marks the over, down and
    // pushed states. The up state gets none and returns null.
    if (!cached && mPicture) {
        if (state == kStateOver)
            cached = picture_variant(mPicture, kPictureHoverGlow, 1.0f);
        else if (state == kStateDown || state == kStatePushed)
            cached = picture_variant(mPicture, kPictureSelectedGlow, 1.0f);
    }
    return cached;
}

// The outline slots have their own order, not that of ButtonStates: 0 for down and pushed, 1 for
// over, 2 for up.
NativePicture* Button::getThumbnailWithOutline(ButtonStates state) {
    if (state == kStateDown || state == kStatePushed) return mOutlines[0];
    if (state == kStateOver) return mOutlines[1];
    return mOutlines[2];
}

void Button::dropBackgrounds() {
    for (NativePicture*& p : mBackgrounds) drop(p);
}

void Button::setPicture(const NativePicture* picture) {
    // Passing the button's own picture must stop here: the drop below would free it before it
    // could be copied.
    if (picture == mPicture) return;
    drop(mPicture);
    drop(mDisabledPicture);
    // The button keeps a copy, so the caller still owns what it passed in. Null just clears the
    // picture.
    if (picture) mPicture = copy_picture(picture);
    if (mImageListThumbnail && mPicture) createThumbnailOutlines();
    // Cached glows may come from the former picture and have to be made again from the new one.
    if (mPicture) dropBackgrounds();
    updatePicture();
    updateBounds();
}

void Button::setPictureResolution(long resolution, bool byWidth) {
    set_picture_resolution(mPicture, resolution, byWidth);
    dropBackgrounds();
}

void Button::setState(ButtonStates requested) {
    switch (requested) {
        case kStateUp:
        case kStateOver:
            // A latched toggle never comes to rest at up or over; both requests give down, so
            // hover and leave handling cannot lose the selection.
            mState = mToggle && mLatched ? kStateDown : requested;
            break;
        default:
            mState = requested;
            break;
    }
}

// Ignored for buttons that are not toggles. It neither writes the source nor fires an event, so
// onSourceChanged() can call it without starting a loop. mLatched is set first because setState()
// reads it.
void Button::setToggleState(bool on) {
    if (!mToggle) return;
    mLatched = on;
    setState(on ? kStateDown : kStateUp);
    invalidate();
}

void Button::onMouseOver() {
    if (mState == kStateOver || (mToggle && mLatched)) return;
    if (isEnabled()) setState(kStateOver);
    invalidate();
}

// The timer stops even on a disabled button, so a hold begun earlier does not outlast the
// pointer's leaving.
void Button::onMouseLeave() {
    stopHoldTimer();
    if (isEnabled()) setState(kStateUp);
    invalidate();
}

void Button::onButtonDown() {
    if (!isEnabled()) return;
    mState = kStatePushed;
    invalidate();
    // A negative hold time means the button has no click-and-hold.
    if (mHoldTime >= 0) startHoldTimer();
}

void Button::onButtonUp() {
    stopHoldTimer();
    if (isEnabled()) {
        // A latched sticky button is not released by another click; only setToggleState(false)
        // unlatches it, for example when the source takes another value.
        if (mSticky && mLatched) {
            setState(kStatePushed);
        } else {
            // The latch flips before the state is requested: a first click sets it and "over"
            // turns into down, a second clears it and the button shows over.
            if (mToggle) mLatched = !mLatched;
            setState(kStateOver);
        }
    }
    invalidate();
}

void Button::onEnabledChanged(const IDataSource* source) {
    Object::onEnabledChanged(source);
    // Once disabled, onMouseLeave() no longer changes the state, so the hover look has to be
    // cleared here.
    if (!isEnabled() && mState == kStateOver) setState(kStateUp);
    updatePicture();
}

void Button::onClick() {
    if (!isEnabled()) return;
    // The source is written before the event fires, so listeners already read the new value. A
    // toggle on a bool source writes mLatched, so onButtonUp() must have flipped it before this
    // runs.
    updateDataSource();
    mClickEvent.fireEvent(this);
}

// Repeats the command into a number or name source, but leaves a bool source alone, unlike
// updateDataSource().
void Button::onDoubleClick() {
    if (!isEnabled()) return;
    IDataSource* source = getDataSource();
    if (auto* numbers = dynamic_cast<DataSource<short>*>(source))
        numbers->setValue(mCommandID);
    else if (auto* names = dynamic_cast<DataSource<TKVStringUTF8>*>(source))
        names->setValue(TKVStringUTF8(mCommand));
    mDoubleClickEvent.fireEvent(this);
}

void Button::onDrag() { mDragEvent.fireEvent(this); }

void Button::onHoldTimer() {
    // An interval of 0 means one shot, stopped before the event fires. Otherwise the timer runs on
    // until the button is released or left.
    if (mIntervalTime == 0) stopHoldTimer();
    mClickAndHoldEvent.fireEvent(this);
}

void Button::updateDataSource() {
    IDataSource* source = getDataSource();
    if (auto* numbers = dynamic_cast<DataSource<short>*>(source))
        numbers->setValue(mCommandID);
    else if (auto* names = dynamic_cast<DataSource<TKVStringUTF8>*>(source))
        names->setValue(TKVStringUTF8(mCommand));
    else if (auto* flag = dynamic_cast<DataSource<bool>*>(source))
        flag->setValue(mCommandID == -1 ? mLatched : mCommandID != 0);
}

// The reverse of updateDataSource(): the button latches when the source holds its own command and
// unlatches on any other value, which gives radio behaviour on a shared source.
void Button::onSourceChanged(const IDataSource* source) {
    if (!mCommand.empty())
        if (auto* names = dynamic_cast<const DataSource<TKVStringUTF8>*>(source))
            setToggleState(names->getValue() == TKVStringUTF8(mCommand));
    // A thumbnail is matched by the name its user data points to, which therefore has to be a
    // std::wstring.
    if (mImageListThumbnail && mUserData)
        if (auto* names = dynamic_cast<const DataSource<TKVStringUTF8>*>(source))
            setToggleState(std::wstring(names->getValue()) ==
                           *static_cast<const std::wstring*>(mUserData));
    if (mCommandID != -1) {
        if (auto* numbers = dynamic_cast<const DataSource<short>*>(source))
            setToggleState(numbers->getValue() == mCommandID);
        else if (auto* flag = dynamic_cast<const DataSource<bool>*>(source))
            setToggleState(flag->getValue() == (mCommandID != 0));
    } else if (auto* flag = dynamic_cast<const DataSource<bool>*>(source)) {
        setToggleState(flag->getValue());
    }
}

void Button::notify(const std::string& message, Attributes& arguments) {
    // The initial choice reaches the source only when the group has finished loading.
    if (message == Messages::kGroup_FinishedLoading && mDefaultPushed) updateDataSource();
    Object::notify(message, arguments);
}

void Button::updateBounds() {
    // A size-to-fit button takes the largest width and the largest height among its picture,
    // overlay and shown backgrounds, so changing state does not resize it.
    if (mControlSize == kSizeToFit && mImageAlign != kAlignSizeToFit && mPicture) {
        long w = 0, h = 0;
        picture_size(mPicture, &w, &h);
        auto grow = [&](NativePicture* p) {
            long pw = 0, ph = 0;
            if (!picture_size(p, &pw, &ph)) return;
            w = std::max(w, pw);
            h = std::max(h, ph);
        };
        grow(mOverlayPicture);
        if (mShowBackgroundImages)
            for (int s = 0; s < 4; ++s) grow(getBackground(ButtonStates(s)));
        mWidth = w;
        mHeight = h;
    }
    Object::updateBounds();
    if (!mBadge) return;
    // The badge is a percentage of the button, centred and shifted by its padding: 50 percent of a
    // width of 40 is 20, so with mX 100 and padding 2 its x is 100 - 2 + 10 = 108.
    const float percent = mBadge->getPercentWidth();
    const long bw = long(percent * float(mWidth) / 100.0f);
    const long bh = long(percent * float(mHeight) / 100.0f);
    const long padding = mBadge->getPadding();
    mBadge->moveAndSize(long(float(mX - padding) + float(mWidth - bw) * 0.5f),
                        long(float(mY - padding) + float(mHeight - bh) * 0.5f), bw, bh);
    mBadge->setPictureResolution(bw, true);
    // A picture loaded only now has missed the resolution set above, so it is applied again.
    if (!mBadge->getPicture()) {
        mBadge->loadPicture();
        mBadge->setPictureResolution(bw, true);
    }
    mBadge->setBadgeImage(mBadge->getPicture());
}

// Fits the aspect inside the button and centres it. On a 100 x 50 button, aspect 4 gives 100 x 25
// at y 12.5 and aspect 1 gives 50 x 50 at x 25. The height test avoids a division by zero.
void Button::sizeToFit(float& x, float& y, float& width, float& height, float aspect) const {
    width = float(mWidth);
    height = float(mHeight);
    if (height > 0 && aspect > width / height)
        height = width / aspect;
    else
        width = aspect * height;
    x = (float(mWidth) - width) * 0.5f;
    y = (float(mHeight) - height) * 0.5f;
}

void Button::calculateImagePosition(ImageAlignOptions align, float margin, float& x, float& y,
                                    float& width, float& height, float& cropX,
                                    float& cropY) const {
    x = y = cropX = cropY = 0;
    const float bw = float(mWidth), bh = float(mHeight);
    // Kept because sizeToFit() overwrites width and height, while the crop below needs the size
    // passed in.
    const float givenW = width, givenH = height;
    switch (align) {
        case kAlignCentered:
            x = (bw - width) * 0.5f;
            y = (bh - height) * 0.5f;
            break;
        case kAlignLeft:
            y = (bh - height) * 0.5f;
            break;
        case kAlignSizeToFit:
        case kAlignSizeToFitCrop:
            sizeToFit(x, y, width, height, height > 0 ? width / height : 1.0f);
            if (long w = 0, h = 0; align == kAlignSizeToFitCrop && picture_size(mPicture, &w, &h)) {
                const float pw = float(w), ph = float(h);
                // Half the difference between the given and real size, scaled to the button: given
                // 80, picture 100 and button 50 make (80 - 100) * 0.5 * 0.5 = -5.
                cropX = (givenW - pw) * 0.5f * (bw / pw);
                cropY = (givenH - ph) * 0.5f * (bh / ph);
            }
            break;
        case kAlignRight:
            x = bw - margin - width;
            y = (bh - height) * 0.5f;
            break;
        case kAlignTopRight:
            x = bw - margin - width;
            // Since y counts upwards, the top needs the subtraction: height 50, margin 2 and image
            // 10 give 38.
            y = bh - margin - height;
            break;
        case kAlignTopLeft:
            x = margin;
            y = bh - margin - height;
            break;
    }
    auto* parent = dynamic_cast<Object*>(mParent);
    // In a circular flow the crop shifts by a twentieth of the width on both axes.
    if (mShowBackgroundImages && picture_size(mPicture, nullptr, nullptr) && parent &&
        parent->isCircularFlow()) {
        cropX -= width / 20;
        cropY -= width / 20;
    }
}

float Button::getThumbnailOutlineWidth() const {
    // A thousandth of the screen's height, so the line is 1 wide on a screen 1000 high.
    return float(Rect::getScreenRect().height) * 0.001f;
}

Badge* Button::addBadge(const std::wstring& imagePath, const std::wstring& secondPath,
                        ImageAlignOptions align, float percentWidth, int padding,
                        const std::string& name, const std::string& dataSource, void* userData) {
    auto* badge = dynamic_cast<Badge*>(ItemFactory::instance()->createObject("badge", this));
    if (!badge) return nullptr;
    mBadge = badge;
    badge->create(imagePath, secondPath, align, percentWidth, padding, name, userData);
    badge->bindDataSource(dataSource);
    return badge;
}

// Toggle with sticky makes a click select the thumbnail but never deselect it; a new name in the
// source does that.
void Button::setupImageListThumbnail() {
    mImageListThumbnail = true;
    mToggle = true;
    mSticky = true;
}

void Button::copyAttributesTo(Button* target) {
    if (!target) return;
    target->mAnchorStyle = mAnchorStyle;
    target->mDockStyle = mDockStyle;
    target->mCaption = mCaption;
    target->mTooltip = mTooltip;
    target->mVisible = mVisible;
    target->mEnabled = mEnabled;
    target->mUpdateCategoryName = mUpdateCategoryName;
    target->mFunctionName = mFunctionName;
    target->mDataSourceName = mDataSourceName;
    target->mClickAction = mClickAction;
    for (int s = 0; s < 4; ++s) target->mStateImagePaths[s] = mStateImagePaths[s];
    target->mToggle = mToggle;
    target->mSticky = mSticky;
    target->mStyle = mStyle;
    target->mLatched = mLatched;
    target->mCommandID = mCommandID;
    target->mCommand = mCommand;
    target->mDefaultPushed = mDefaultPushed;
    // Goes through setPicture() so that the two buttons do not share, and later both free, one
    // picture.
    target->setPicture(mPicture);
    target->mImageAlign = mImageAlign;
    target->mBackgroundColor = mBackgroundColor;
    target->mShowBackgroundImages = mShowBackgroundImages;
    // Comes last because create() reads the copied click action and command to register the
    // listeners. The image path, overlay, hold times and user data are not carried over.
    target->create();
}

}  // namespace Vexlo::Lumivar::Framework
