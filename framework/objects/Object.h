// The one implementation of a framework node, base of every framework control and window. It
// keeps its children (owned), its rectangle and layout settings, caption and tool tip, shown and
// enabled state, and the names of what it is tied to; it follows named data sources through
// bindings and passes broadcast messages down the tree. It draws nothing: the platform classes
// override its operations for that.
//
// Creation stages, as the item factory drives them for each element: the constructor (the
// object joins its parent), initializeAttributes, preCreate, create, then the children, then
// postCreate once the element ends. So create runs parents first, postCreate children first.
#pragma once

#include <string>

#include "framework/data/AttributeBinding.h"
#include "framework/layout/TextAlignment.h"
#include "framework/objects/FrameworkObject.h"

namespace Vexlo::Lumivar::Framework {

class IDrawingTraits;
class IEventResponder;
class IPaletteProxy;
class TooltipControl;

class Object : public IFrameworkObject, public IDataListener {
public:
    struct CircularFlow {
        short startAngle = 0;
        short divisions = 1;
        double radiusFactor = 0.3;
        long index = 0;
    };

    // Joins the parent's children at once, so that it is a child when its attributes are read.
    explicit Object(IFrameworkObject* parent);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Destroys the subtree, children in list order; does not leave the parent's list.
    ~Object() override;

    // IFrameworkObject
    IFrameworkObject* getParentPtr() const override { return mParent; }
    void setParent(IFrameworkObject* parent) override { mParent = parent; }
    Children& getChildren() override { return mChildren; }
    void addChild(IFrameworkObject* child) override { mChildren.push_back(child); }
    void removeChild(IFrameworkObject* child) override;
    void preCreate() override;
    void create() override;
    void postCreate() override;
    void initializeAttributes(Attributes& attributes) override;
    long getDefaultWidth() const override;
    long getDefaultHeight() const override;
    long getDefaultX() const override { return 0; }
    long getDefaultY() const override { return 0; }
    // Places the flowable children along a line or a circle, or grows an auto-flow object
    // until its children fit (framework/layout/ObjectLayout.cpp).
    void flow() override;
    // Gives the flowable children their shares of the client area, then lays them out; false
    // when one of them does not accept its rectangle.
    bool layout() override;
    FlowDirection getFlowDirection() const override { return mFlowDirection; }
    float getFlowWeight() const override { return mFlowWeight; }
    bool isFlowable() const override { return mFlowable && getVisibility(); }
    void setFlowable(bool flowable) override { mFlowable = flowable; }
    void show() override { mVisible = true; }
    void hide() override { mVisible = false; }
    void enable() override { mEnabled = true; }
    void disable() override { mEnabled = false; }
    bool isEnabled() override { return mEnabled; }
    void move(long x, long y) override { moveAndSize(x, y, kNotSet, kNotSet); }
    void moveAndSize(long x, long y, long width, long height) override;
    using IFrameworkObject::moveAndSize;
    bool getVisibility() const override { return mVisible; }
    bool getInitialVisibility() override { return mInitialVisibility; }
    bool getDefaultKeyboardFocus() const override { return mDefaultKeyboardFocus; }
    // Fits a proposed rectangle to the caption; false when the caption needs more width.
    bool validateRect(Rect& r) override;
    Rect getClientRect() const override { return Rect(0, 0, mWidth, mHeight); }
    Rect getObjectRect() const override { return Rect(mX, mY, mWidth, mHeight); }
    Point getChildOffset() const override;
    std::wstring getTooltip() const override { return mTooltip; }
    void onParentSizeChanged() override;
    void onActivate() override { mActive = true; }
    void onDeactivate() override { mActive = false; }
    void setMinAlpha(float) override {}
    void adjustAnchored() override;
    void adjustDocked() override;
    // Counts the children of a circular flow and hands them the flow's settings.
    void preFlow() override;

    // Object's own operations.
    virtual void initialize() {}
    virtual int getProxyType() { return -1; }
    // Makes (or retypes) the classic palette object that stands for this one; with a category
    // it joins the update table there and this object follows its value.
    virtual void createPaletteProxyObject(const std::string& function, short category, int type);
    IPaletteProxy* getPaletteProxy() const { return mPaletteProxy; }
    // The responder of the object's palette proxy; null without one.
    virtual IEventResponder* getPaletteProxyResponder();
    void onSourceChanged(const IDataSource*) override {}
    virtual void makeInvisible();
    virtual void invalidate() {}
    virtual void notify(const std::string& message);
    virtual void notify(const std::string& message, Attributes& arguments);
    virtual void setControlSize(ControlSizes size) { mControlSize = size; }
    virtual void setFlowWeight(float weight) { mFlowWeight = weight; }
    virtual void setFlowDirection(FlowDirection direction) { mFlowDirection = direction; }
    virtual void updateBounds() { moveAndSize(mX, mY, mWidth, mHeight); }
    virtual bool doChildrenSizeToContainer() const { return mChildrenSizeToContainer; }
    virtual bool isCircularFlow() const {
        return mFlowDirection == kFlowCounterClockwise || mFlowDirection == kFlowClockwise;
    }
    virtual double suggestedChildWidth() const { return mSuggestedChildWidth; }
    virtual long getInitialOffsetX() const;
    virtual long getInitialOffsetY() const;
    virtual long getControlSpacingX() const;
    virtual long getControlSpacingY() const;
    virtual long getDefaultNormalWidth() const { return kNotSet; }
    virtual long getDefaultSmallWidth() const { return getDefaultNormalWidth(); }
    virtual long getDefaultToolboxWidth() const { return getDefaultNormalWidth(); }
    virtual long getDefaultNormalHeight() const { return kNotSet; }
    virtual long getDefaultSmallHeight() const { return getDefaultNormalHeight(); }
    virtual long getDefaultToolboxHeight() const { return getDefaultNormalHeight(); }
    virtual bool needsRectValidation() const { return !mCaption.empty(); }
    virtual Size measureCaption() { return Size{}; }
    virtual TextAlignment getTextAlignment() const { return mTextAlignment; }
    virtual void setTextAlignment(short alignment) {
        mTextAlignment.flags = uint32_t(uint16_t(alignment));
    }
    virtual Point getLocationRelativeToObject(const IFrameworkObject* other) const;
    virtual std::string getDataSourceName() { return mDataSourceName; }
    IDataSource* getDataSource() override { return IDataListener::getDataSource(); }
    virtual void setCaption(const std::wstring& caption) { mCaption = caption; }
    virtual std::wstring getCaption() const { return mCaption; }
    // A text given after creation shows too: its own tool-tip control takes it.
    virtual void setTooltip(const std::wstring& tooltip);
    virtual unsigned getAnchorStyle() const { return mAnchorStyle; }
    virtual void setAnchorStyle(unsigned style) { mAnchorStyle = style; }
    virtual unsigned getDockStyle() const { return mDockStyle & 0xFF; }
    virtual bool isDockedHorizontal() const {
        return mDockStyle == kDockTop || mDockStyle == kDockBottom;
    }
    virtual void onPositionChanged(const IDataSource*) {}
    virtual void onVisibilityChanged(const IDataSource* source);
    // What the source the visibility follows says (true without one): a window that shows
    // itself again, as the program comes back to the front, asks it first.
    bool visibilitySourceAllows();
    virtual void onEnabledChanged(const IDataSource* source);
    virtual void onCaptionChanged(const IDataSource* source);

    // The full path of an image of the layout files ("Images" in their folder); empty when the
    // folder cannot be named.
    static std::wstring getImagePath(const std::wstring& name);
    static std::wstring getImagePath(const std::string& name);
    // An attribute's text: plain, or a group and key of the string tables joined by a bar.
    static std::wstring getInterfaceText(const std::string& value);
    // A number read from the start of the text; the field keeps its value when none can be.
    static void readNumber(const std::string& text, double& field);

    // Read by the tests and the subclasses.
    long getPadLeft() const { return mPadLeft; }
    long getPadRight() const { return mPadRight; }
    long getPadTop() const { return mPadTop; }
    long getPadBottom() const { return mPadBottom; }
    ControlSizes getControlSize() const { return mControlSize; }
    const CircularFlow& getCircularFlow() const { return mCircularFlow; }
    long getFlowRetry() const { return mFlowRetry; }
    bool isActive() const { return mActive; }
    const std::string& getUpdateCategoryName() const { return mUpdateCategoryName; }
    const std::string& getFunctionName() const { return mFunctionName; }
    const std::string& getContentSourceName() const { return mContentSourceName; }
    const std::string& getPresetID() const { return mPresetID; }
    IDrawingTraits* getDrawingTraits() const { return mDrawingTraits; }
    TooltipControl* getTooltipControl() const { return mTooltipControl; }
    void setDrawingTraits(IDrawingTraits* traits) { mDrawingTraits = traits; }

protected:
    Children mChildren;
    IFrameworkObject* mParent = nullptr;
    IDrawingTraits* mDrawingTraits = nullptr;
    IPaletteProxy* mPaletteProxy = nullptr;
    // Made at creation when the object has a tool tip.
    TooltipControl* mTooltipControl = nullptr;
    TextAlignment mTextAlignment{TextAlignment::kLeft | TextAlignment::kEllipsis};
    long mX = kNotSet, mY = kNotSet, mWidth = kNotSet, mHeight = kNotSet;
    long mPadLeft = 0, mPadRight = 0, mPadTop = 0, mPadBottom = 0;
    long mInitialOffsetX = kNotSet, mInitialOffsetY = kNotSet;
    unsigned mAnchorStyle = 0;
    uint16_t mDockStyle = 0;
    FlowDirection mFlowDirection = kFlowNone;
    float mFlowWeight = 1.0f;
    CircularFlow mCircularFlow;
    ControlSizes mControlSize = kSizeNormal;
    bool mChildrenSizeToContainer = false;
    double mSuggestedChildWidth = 0;
    long mFlowRetry = 20;
    std::wstring mCaption;
    std::wstring mTooltip;
    bool mVisible = true;
    bool mInitialVisibility = false;
    bool mEnabled = true;
    bool mFlowable = true;
    bool mActive = false;
    bool mDefaultKeyboardFocus = false;
    std::string mUpdateCategoryName;
    std::string mFunctionName;
    std::string mDataSourceName;
    std::string mContentSourceName;
    std::string mPresetID;
    AttributeBinding<long, Object> mPadLeftBinding, mPadRightBinding, mPadTopBinding,
        mPadBottomBinding;
    AttributeBinding<bool, Object> mVisibleBinding;
    AttributeBinding<bool, Object> mEnabledBinding;
    AttributeBinding<std::wstring, Object> mCaptionBinding;

private:
    // The container's size: the parent's client rectangle, or the main monitor for a root.
    Size containerSize() const;
    void makeTooltipControl();
};

// The element "palette-background": sets the background colour of the classic palettes.
class PaletteBackground : public Object {
public:
    using Object::Object;
    void initializeAttributes(Attributes& attributes) override;
};

// The colour the last "palette-background" read; 0 until one was.
unsigned long GetBackgroundColor();

}  // namespace Vexlo::Lumivar::Framework
