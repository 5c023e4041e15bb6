/*
 * Turns the attributes of a layout element into a placed, bound and shown node of the object tree.
 * Reading the attributes mostly just stores values and source names; preCreate then settles size
 * and position, create connects proxies and data sources, and postCreate lays out the children and
 * shows the object. Later changes arrive by two ways: data sources call the on...Changed handlers,
 * and notify carries window messages from a parent down to its children. Both placing steps work
 * from the parent's client rectangle, so a parent needs its size before its children are placed.
 */
#include "framework/objects/Object.h"

#include <cstdlib>
#include <locale>
#include <sstream>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/files/MacKVFile.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/PresetsSerializer.h"
#include "framework/controls/TooltipControl.h"
#include "framework/data/PreferenceConversions.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/layout/Units.h"
#include "framework/objects/PaletteProxy.h"
#include "framework/strings/StringTable.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// A value read from the start of the text; the field keeps its value when none can be.
template <typename T>
void read_number(const std::string& text, T& field) {
    std::istringstream in(text);
    // The classic locale keeps the point as decimal sign, so "0.5" reads the same under any user
    // setting.
    in.imbue(std::locale::classic());
    // A failed extraction can write zero to its target, so it goes to a local first. For an
    // integer field "12px" gives 12, while "abc" leaves the field as it was.
    T v{};
    if (in >> v) field = v;
}

// Matches anywhere in the text, so one attribute can name several words, as in "left top".
// "bottom" does not contain "top", so those two do not clash.
bool has(const std::string& value, const char* word) {
    return value.find(word) != std::string::npos;
}

// A plain text, or a group and key of the string tables joined by a bar.
std::wstring interface_text(const std::string& value) {
    // Any bar makes the text a table key, so a literal caption cannot contain one.
    if (value.find('|') == std::string::npos) return mb_to_w(value);
    return String::Table::instance().getString(value);
}

void read_length(const std::string& value, long& field) {
    if (!value.empty()) field = Units<long>::toPixels(value);
}

// Unlike read_length, an empty text resets the field to 0. For a tagged text only the source is
// noted here; create binds it to the field.
void read_pad(const std::string& value, long& field, AttributeBinding<long, Object>& binding) {
    if (value.empty())
        field = 0;
    else if (AttributeBinding<long, Object>::isTaggedDataSource(value))
        binding.setDataSource(value);
    else
        field = Units<long>::toPixels(value);
}

unsigned long gBackgroundColor = 0;

// Built during static initialization, which ties the element name to its class before any layout
// is read.
ObjectCreator<PaletteBackground> gPaletteBackgroundCreator("palette-background");

}  // namespace

Rect Rect::getScreenRect() { return Rect(main_screen_rect(false)); }
Rect Rect::getMainWindowRect() { return Rect(main_screen_rect(false)); }

Object::Object(IFrameworkObject* parent) : mParent(parent) {
    // From here on the parent owns this object and deletes it in its own destructor.
    if (mParent) mParent->addChild(this);
}

Object::~Object() {
    // The proxy leaves the classic palettes while the children it may speak for still live.
    delete mPaletteProxy;
    mPaletteProxy = nullptr;
    // Object's destructor does not touch the parent's list, so this walk stays valid. A child
    // deleted on its own has to go through removeChild first, or it would be deleted a second time
    // here.
    for (IFrameworkObject* child : mChildren) delete child;
    mChildren.clear();
    if (!mPresetID.empty()) PresetObjectList::instance(mPresetID)->remove(this);
    delete mTooltipControl;
    mTooltipControl = nullptr;
}

// Only detaches: the child is not deleted and its parent pointer is unchanged, so the caller takes
// over ownership. A child that is not in the list is ignored.
void Object::removeChild(IFrameworkObject* child) {
    if (!child) return;
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it)
        if (*it == child) {
            mChildren.erase(it);
            return;
        }
}

// Size-to-fit has no default and yields kNotSet, as does any class that overrides none of the
// defaults. The small and toolbox widths fall back to the normal one unless overridden.
long Object::getDefaultWidth() const {
    switch (mControlSize) {
        case kSizeNormal:
            return getDefaultNormalWidth();
        case kSizeMini:
        case kSizeSmall:
            return getDefaultSmallWidth();
        case kSizeToolbox:
            return getDefaultToolboxWidth();
        default:
            return kNotSet;
    }
}

long Object::getDefaultHeight() const {
    switch (mControlSize) {
        case kSizeNormal:
            return getDefaultNormalHeight();
        case kSizeMini:
        case kSizeSmall:
            return getDefaultSmallHeight();
        case kSizeToolbox:
            return getDefaultToolboxHeight();
        default:
            return kNotSet;
    }
}

// Runs before preCreate, so lengths left at kNotSet can still be filled from the defaults. The
// caption is bound at once; the tagged pads, visibility and enabled state only note their source
// and wait for create.
void Object::initializeAttributes(Attributes& a) {
    const std::string& caption = a["caption"];
    if (AttributeBinding<std::wstring, Object>::isTaggedDataSource(caption))
        mCaptionBinding.bind(caption, &mCaption, this, &Object::onCaptionChanged);
    else
        mCaption = interface_text(caption);
    mTooltip = interface_text(a["tool-tip"]);

    read_length(a["x"], mX);
    read_length(a["y"], mY);
    read_length(a["width"], mWidth);
    read_length(a["height"], mHeight);
    read_length(a["offset-x"], mInitialOffsetX);
    read_length(a["offset-y"], mInitialOffsetY);

    const std::string& anchor = a["anchor"];
    // The flags add up: "left top right" sets three of them, and adjustAnchored then stretches the
    // width between the left and right pads.
    if (has(anchor, "left")) mAnchorStyle |= kAnchorLeft;
    if (has(anchor, "top")) mAnchorStyle |= kAnchorTop;
    if (has(anchor, "right")) mAnchorStyle |= kAnchorRight;
    if (has(anchor, "bottom")) mAnchorStyle |= kAnchorBottom;
    if (has(anchor, "h-center")) mAnchorStyle |= kAnchorHCenter;
    if (has(anchor, "v-center")) mAnchorStyle |= kAnchorVCenter;

    read_pad(a["pad-left"], mPadLeft, mPadLeftBinding);
    read_pad(a["pad-right"], mPadRight, mPadRightBinding);
    read_pad(a["pad-top"], mPadTop, mPadTopBinding);
    read_pad(a["pad-bottom"], mPadBottom, mPadBottomBinding);

    const std::string& dock = a["dock"];
    if (has(dock, "top")) mDockStyle |= kDockTop;
    if (has(dock, "left")) mDockStyle |= kDockLeft;
    if (has(dock, "right")) mDockStyle |= kDockRight;
    if (has(dock, "bottom")) mDockStyle |= kDockBottom;
    // "fill" has to be the whole attribute, and it replaces the flags gathered above instead of
    // joining them.
    if (dock == "fill") mDockStyle = kDockFill;

    read_number(a["weight"], mFlowWeight);

    static const std::pair<const char*, FlowDirection> kFlows[] = {
        {"left-to-right", kFlowLeftToRight},
        {"top-to-bottom", kFlowTopToBottom},
        {"counter-clockwise", kFlowCounterClockwise},
        {"clockwise", kFlowClockwise},
        {"auto", kFlowAuto},
        {"equal-horizontal", kFlowEqualHorizontal},
        {"equal-vertical", kFlowEqualVertical},
        {"fill", kFlowFill},
        {"right-to-left", kFlowRightToLeft},
    };
    const std::string& flow = a["flow"];
    // Compared as whole words, since "clockwise" is also part of "counter-clockwise". An unknown
    // word leaves the direction unchanged.
    for (const auto& [word, direction] : kFlows)
        if (flow == word) mFlowDirection = direction;

    // Has to follow the flow attribute, because isCircularFlow looks at the direction just read.
    if (isCircularFlow()) {
        read_number(a["start-angle"], mCircularFlow.startAngle);
        read_number(a["divisions"], mCircularFlow.divisions);
        read_number(a["radius-factor"], mCircularFlow.radiusFactor);
    }
    // The remainder keeps its sign: 450 becomes 90, and -90 stays -90.
    mCircularFlow.startAngle = short(mCircularFlow.startAngle % 360);

    const std::string& autoSize = a["auto-size-children"];
    if (!autoSize.empty()) mChildrenSizeToContainer = autoSize == "true";
    // A circular flow sizes its children to the container even when the attribute says "false".
    if (isCircularFlow()) mChildrenSizeToContainer = true;

    read_number(a["flow-retry"], mFlowRetry);

    const std::string& style = a["style"];
    // The first match wins, and a text with none of these words keeps the present size.
    if (has(style, "normal"))
        mControlSize = kSizeNormal;
    else if (has(style, "mini"))
        mControlSize = kSizeMini;
    else if (has(style, "small"))
        mControlSize = kSizeSmall;
    else if (has(style, "size-to-fit"))
        mControlSize = kSizeToFit;
    else if (has(style, "toolbox"))
        mControlSize = kSizeToolbox;

    const std::string& visible = a["visible"];
    if (AttributeBinding<bool, Object>::isTaggedDataSource(visible))
        mVisibleBinding.setDataSource(visible);
    else
        mInitialVisibility = visible == "true";

    const std::string& enabled = a["enabled"];
    if (AttributeBinding<bool, Object>::isTaggedDataSource(enabled))
        mEnabledBinding.setDataSource(enabled);
    else
        mEnabled = enabled != "false";

    mUpdateCategoryName = a["update-category"];
    mFunctionName = a["function"];
    mDataSourceName = a["data-source"];
    mContentSourceName = a["content-source"];
    mPresetID = a["presetID"];

    const std::string& textStyle = a["text-style"];
    // The attribute gives the whole alignment, not only the groups it names.
    if (!textStyle.empty())
        mTextAlignment.flags = VxlPref::FromString<TextAlignment>(mb_to_w(textStyle)).flags;

    mDefaultKeyboardFocus = a["keyboard-focus"] == "true";
}

// Values from the attributes win over class defaults. The size is settled first because anchoring
// needs it, and docking runs last so that it overrides the anchored position.
void Object::preCreate() {
    if (mWidth == kNotSet) mWidth = getDefaultWidth();
    if (mHeight == kNotSet) mHeight = getDefaultHeight();
    if (mX == kNotSet) mX = getDefaultX();
    if (mY == kNotSet) mY = getDefaultY();
    adjustAnchored();
    adjustDocked();
}

void Object::create() {
    // Parents are created before their children, so traits handed to a parent pass down one level
    // at a time. A parent without any leaves this object's own in place.
    if (auto* parent = dynamic_cast<Object*>(mParent))
        if (parent->mDrawingTraits) mDrawingTraits = parent->mDrawingTraits;

    // A proxy needs both names. An object that has them follows the proxy's value, and its
    // data-source name is not looked up here; otherwise a name missing from the registry is passed
    // over silently.
    if (!mUpdateCategoryName.empty() && !mFunctionName.empty()) {
        createPaletteProxyObject(mFunctionName, update_category_number(mUpdateCategoryName.c_str()),
                                 getProxyType());
    } else if (!mDataSourceName.empty()) {
        if (IDataSource* source = DataSourceRegistry::instance()->find(mDataSourceName))
            source->registerForChangeNotifications(this, true);
    }

    AttributeBinding<long, Object>* pads[] = {&mPadLeftBinding, &mPadRightBinding, &mPadTopBinding,
                                              &mPadBottomBinding};
    long* padFields[] = {&mPadLeft, &mPadRight, &mPadTop, &mPadBottom};
    for (int i = 0; i < 4; ++i)
        if (pads[i]->hasDataSource()) pads[i]->bind(padFields[i], this, &Object::onPositionChanged);
    if (mVisibleBinding.hasDataSource()) {
        mVisibleBinding.bind(&mVisible, this, &Object::onVisibilityChanged);
        // Shown from the start as the source says, not only once it changes.
        if (DataSource<bool>* source = mVisibleBinding.getTypedSource()) mVisible = source->getValue();
    }
    if (mEnabledBinding.hasDataSource())
        mEnabledBinding.bind(&mEnabled, this, &Object::onEnabledChanged);

    if (!mTooltip.empty()) makeTooltipControl();
}

void Object::setTooltip(const std::wstring& tooltip) {
    mTooltip = tooltip;
    if (!mTooltip.empty()) makeTooltipControl();
}

// Made anew each time: one made before the control existed, or for an older text, shows nothing.
void Object::makeTooltipControl() {
    delete mTooltipControl;
    mTooltipControl = new TooltipControl();
    mTooltipControl->create(this);
}

void Object::postCreate() {
    // The children exist and have had their own postCreate by now, so their sizes can be used for
    // the flow.
    flow();
    if (!mPresetID.empty()) {
        // The object joins its preset group before the stored preset is applied to its data
        // source.
        PresetObjectList::instance(mPresetID)->add(this);
        PresetsSerializer::Instance(mPresetID)->SetDSObjectFromPreset(getDataSource(),
                                                                     getDataSourceName());
    }
    if (getInitialVisibility()) show();
}

// A second call keeps the existing proxy and only changes its function and type. If none can be
// made, the object goes on without one, and so getPaletteProxyResponder returns null.
void Object::createPaletteProxyObject(const std::string& function, short category, int type) {
    if (mPaletteProxy) {
        mPaletteProxy->setFunction(function);
        mPaletteProxy->setType(IPaletteProxy::ProxyType(int8_t(type)));
    } else if (!(mPaletteProxy = make_palette_proxy(function, type))) {
        return;
    }
    // A category of -1 means the proxy is neither entered in an update table nor listened to.
    if (category == -1) return;
    mPaletteProxy->registerFrameworkObject(category);
    mPaletteProxy->listenToDataSource(this);
}

IEventResponder* Object::getPaletteProxyResponder() {
    return mPaletteProxy ? mPaletteProxy->getResponder() : nullptr;
}

// A size of kNotSet keeps the current one, which is how move works. Anchors and docks then have
// the last word: an object of known size anchored left with a pad of 5 and moved to x 40 ends at x
// 5 again.
void Object::moveAndSize(long x, long y, long width, long height) {
    mX = x;
    mY = y;
    if (width != kNotSet) mWidth = width;
    if (height != kNotSet) mHeight = height;
    adjustAnchored();
    adjustDocked();
}

Point Object::getChildOffset() const {
    const Rect client = getClientRect();
    return Point{client.x, client.y};
}

Size Object::containerSize() const {
    if (mParent) {
        const Rect c = mParent->getClientRect();
        return Size{c.width, c.height};
    }
    const Rect screen = Rect::getScreenRect();
    return Size{screen.width, screen.height};
}

// Both sizes have to be known, even if only one axis is anchored. Centring wins over the edges,
// and two opposite edges stretch the object. In a container 200 wide, a width of 50 centres at x
// 75; anchored right with a pad of 10 it sits at 140; anchored left and right with pads of 10 it
// starts at 10 and becomes 180 wide.
void Object::adjustAnchored() {
    if (mWidth == kNotSet || mHeight == kNotSet) return;
    const Size c = containerSize();
    if (mAnchorStyle & kAnchorHCenter) {
        mX = (c.width - mWidth) / 2;
    } else if (mAnchorStyle & kAnchorLeft) {
        mX = mPadLeft;
        if (mAnchorStyle & kAnchorRight) mWidth = c.width - (mPadLeft + mPadRight);
    } else if (mAnchorStyle & kAnchorRight) {
        mX = c.width - (mPadRight + mWidth);
    }
    if (mAnchorStyle & kAnchorVCenter) {
        mY = (c.height - mHeight) / 2;
    } else if (mAnchorStyle & kAnchorTop) {
        mY = mPadTop;
        if (mAnchorStyle & kAnchorBottom) mHeight = c.height - (mPadTop + mPadBottom);
    } else if (mAnchorStyle & kAnchorBottom) {
        mY = c.height - (mPadBottom + mHeight);
    }
}

void Object::adjustDocked() {
    if (!mDockStyle) return;
    const Size c = containerSize();
    // Top wins over bottom, and both take the full width less the pads. At the bottom of a
    // container 300 high, a height of 20 with a pad of 4 gives y 276.
    if (mDockStyle & kDockTop) {
        mX = mPadLeft;
        mY = mPadTop;
        mWidth = c.width - (mPadLeft + mPadRight);
    } else if ((mDockStyle & kDockBottom) && mHeight != kNotSet) {
        // Without a height there is no place at the bottom to give it.
        mX = mPadLeft;
        mY = c.height - (mPadBottom + mHeight);
        mWidth = c.width - (mPadLeft + mPadRight);
    }
    // Tested separately, so it also applies after top or bottom: it then resets y to the top pad
    // and takes the full height, while the width set above remains.
    if (mDockStyle & kDockLeft) {
        mX = mPadLeft;
        mY = mPadTop;
        mHeight = c.height - (mPadTop + mPadBottom);
    }
}

// Adjusts this object only; notify is what reaches the children.
void Object::onParentSizeChanged() {
    adjustAnchored();
    adjustDocked();
}

// Without an attribute the offset is a share of the screen width, cut to whole pixels: 1920 gives
// 13.
long Object::getInitialOffsetX() const {
    return mInitialOffsetX != kNotSet ? mInitialOffsetX
                                      : long(double(Rect::getScreenRect().width) * 0.007);
}

// The vertical offset and spacing are shares of the screen's width too, not its height: at 1920
// the offset is 32 and getControlSpacingY gives 5.
long Object::getInitialOffsetY() const {
    return mInitialOffsetY != kNotSet ? mInitialOffsetY
                                      : long(double(Rect::getScreenRect().width) * 0.017);
}

long Object::getControlSpacingX() const {
    return long(double(Rect::getScreenRect().width) * 0.018);
}

long Object::getControlSpacingY() const {
    return long(double(Rect::getScreenRect().width) * 0.003);
}

// Without another object the result is the plain position within the parent.
Point Object::getLocationRelativeToObject(const IFrameworkObject* other) const {
    const Point offset = other ? other->getChildOffset() : Point{};
    return Point{offset.x + mX, offset.y + mY};
}

// Writes to the source and not to mVisible, so everything that follows the source is affected and
// this object hides through onVisibilityChanged. An object without a bound source stays as it is.
void Object::makeInvisible() {
    if (DataSource<bool>* source = mVisibleBinding.getTypedSource()) source->setValue(false);
}

void Object::notify(const std::string& message) {
    // The other overload takes its arguments by non-const reference, so it needs a named object
    // even when there are none.
    Attributes none;
    notify(message, none);
}

// The object adjusts itself before it passes the message on, so children measure against the new
// size of their parent. Children that are not an Object are skipped along with everything below
// them. The child list is walked directly, so a handler must not add or remove children of an
// object that is passing a message on.
void Object::notify(const std::string& message, Attributes& arguments) {
    const bool loaded = message == Messages::kApplication_FinishedLoading;
    if (loaded || message == Messages::kMainFrame_ResizeComplete ||
        message == Messages::kMainFrame_Resize || message == Messages::kDrawer_Resize)
        onParentSizeChanged();
    if (loaded && getInitialVisibility()) show();
    for (IFrameworkObject* child : mChildren)
        if (auto* object = dynamic_cast<Object*>(child)) object->notify(message, arguments);
}

void Object::onVisibilityChanged(const IDataSource* source) {
    // Stored before the calls below, so the flag is right even if an override of show or hide does
    // not set it.
    if (auto* flag = dynamic_cast<const DataSource<bool>*>(source)) mVisible = flag->getValue();
    if (mVisible)
        show();
    else
        hide();
    // Only visible children take part in a flow, so the parent has to close or open the gap.
    if (mParent) mParent->flow();
}

bool Object::visibilitySourceAllows() {
    DataSource<bool>* source = mVisibleBinding.getTypedSource();
    return !source || source->getValue();
}

void Object::onEnabledChanged(const IDataSource* source) {
    auto* flag = dynamic_cast<const DataSource<bool>*>(source);
    // A source that holds no bool counts as off and disables the object.
    if (flag && flag->getValue())
        enable();
    else
        disable();
}

// The virtual setCaption lets a subclass react to the new text; this class only assigns the field
// to itself.
void Object::onCaptionChanged(const IDataSource*) { setCaption(mCaption); }

std::wstring Object::getImagePath(const std::wstring& name) {
    FSRef folder;
    if (!layout_folder_ref(&folder)) return std::wstring();
    TKVStringUTF8 path;
    if (!GetPathFromFSRef(path, &folder)) return std::wstring();
    std::wstring full = path;
    // The slash is added only if missing, so "/A" and "/A/" both lead to "/A/Images/" and the
    // name.
    if (full.empty() || full.back() != L'/') full += L'/';
    return full + L"Images/" + name;
}

std::wstring Object::getImagePath(const std::string& name) { return getImagePath(mb_to_w(name)); }

std::wstring Object::getInterfaceText(const std::string& value) { return interface_text(value); }

void Object::readNumber(const std::string& text, double& field) { read_number(text, field); }

// The base version is not called, so the colour is the only attribute this element takes.
void PaletteBackground::initializeAttributes(Attributes& a) {
    const std::string& colour = a["color"];
    // Read as hexadecimal, so "1FF" gives 511, and a text that does not start with a number gives
    // 0. The mask keeps 32 bits where unsigned long is wider.
    if (!colour.empty())
        gBackgroundColor = std::strtoul(colour.c_str(), nullptr, 16) & 0xFFFFFFFFul;
}

unsigned long GetBackgroundColor() { return gBackgroundColor; }

}  // namespace Vexlo::Lumivar::Framework
