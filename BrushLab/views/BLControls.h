// The Brush Creator's leaf views: native bevel and push buttons, a separator line, tabs whose
// children are their pages, a text label and the labelled classic slider. Each control the user
// can operate reports with its value message.
#pragma once

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLView.h"
#include <vector>

#include "platform/ui/Controls.h"

struct slider;

class BLControl : public BLView, public BLBroadcaster {
public:
    explicit BLControl(const Rect& r) : BLView(r) {}
    ~BLControl() override;
    void getStructRgn(RgnHandle r) override;
    void updateSelf() override;
    bool mouseDownSelf(EventRecord* e) override;
    void moveSelf(int dx, int dy) override;
    void resizeSelf(int dx, int dy) override;
    void showSelf(bool flag) override;
    void enableSelf(bool flag) override;
    ControlRef getControl() const { return mControl; }

protected:
    // The native control, made once the view is inside a tree that reaches a window.
    void makeControl(const unsigned char* title, SInt16 value, SInt16 min, SInt16 max, SInt16 procID);
    ControlRef mControl = nullptr;
    unsigned char mTitle[256] = {0};
};

class BLBevelButton : public BLControl {
public:
    // A non-zero icon id shows that picture ('PIKT') centred on the bevel.
    BLBevelButton(const Rect& r, const unsigned char* title, short iconID);
    ~BLBevelButton() override;
    void create() override;
    void updateSelf() override;
    bool mouseDownSelf(EventRecord* e) override;
    // The icon's picture; null without one.
    Handle getIcon() const { return mIcon; }

private:
    short mIconID;
    Handle mIcon = nullptr;
};

class BLPushButton : public BLControl {
public:
    BLPushButton(const Rect& r, const unsigned char* title);
    void create() override;
};

class BLSeparator : public BLControl {
public:
    explicit BLSeparator(const Rect& r) : BLControl(r) {}
    void create() override;
};

// Its children are its pages, page i under tab i + 1.
class BLTabControl : public BLControl {
public:
    explicit BLTabControl(const Rect& r) : BLControl(r) {}
    void create() override;
    void addTab(const unsigned char* title, BLView* page);
    void setCurrentTab(int i);
    int getCurrentTab() const { return mCurrentTab; }
    bool mouseDownSelf(EventRecord* e) override;
    Rect getInternalRect() const;
    void applyForeBackColor() override;

private:
    int mCurrentTab = 0;
};

class BLStaticText : public BLView {
public:
    explicit BLStaticText(const Rect& r);
    void updateSelf() override;
    void setText(const unsigned char* text);
    const unsigned char* getText() const { return mText; }

private:
    unsigned char mText[256] = {0};
};

// A classic slider with an optional picture and title on its left and a readout on its right,
// bound to a 16.16 value; a drag that changes the value calls valueChanged.
class BLSlider : public BLView, public BLBroadcaster {
public:
    using ReportProc = void (*)(long value, unsigned char* text, bool flag);
    using ChangeProc = void (*)();
    using BgDrawProc = short (*)(void* user, const Rect* area, bool draw, short h, short v,
                                 const unsigned char* text, UInt32 colour);

    explicit BLSlider(const Rect& r);
    BLSlider(const Rect& r, short min, short max, short value);
    ~BLSlider() override;

    void create() override;
    void updateSelf() override;
    bool mouseDownSelf(EventRecord* e) override;
    void moveSelf(int dx, int dy) override;
    void resizeSelf(int dx, int dy) override;
    virtual void valueChanged();

    void setPValue(SInt32* value) { mValuePtr = value ? value : &mValue; }
    void setMin(long v) { mMin = v; }
    void setMax(long v) { mMax = v; }
    void setStep(long v) { mStep = v; }
    void setChangeProc(ChangeProc p) { mChangeProc = p; }
    void setReportProc(ReportProc p) { mReportProc = p; }
    void setTitle(const unsigned char* title);
    void setPictureID(int id);
    void setTicks(int n);
    void enableTransparentBackground() { mTransparent = true; }
    void setSliderBgdrawproc(BgDrawProc proc);

    void setValue(long v) { *mValuePtr = SInt32(v); }
    long getValue() const { return *mValuePtr; }
    void setFloatValue(float f);
    float getFloatValue() const { return float(*mValuePtr) / 65536.0f; }
    void setShortValue(short s) { *mValuePtr = SInt32(s) * 65536; }
    short getShortValue() const { return short(*mValuePtr >> 16); }
    long getMin() const { return mMin; }
    long getMax() const { return mMax; }
    slider* getSlider() const { return mSlider; }
    const Rect& getSliderRect() const { return mSliderRect; }
    int getTicks() const { return mTicks; }
    // The slider's picture in host order; null without one.
    Handle getPicture() const { return mPicture; }
    // The x positions of the tick marks drawn: the two ends first, then those between.
    std::vector<short> tickPositions() const;
    void drawBackground(const Rect& r);

private:
    void init();

    slider* mSlider = nullptr;
    long mMin = 0, mMax = 0;
    SInt32 mValue = 0;
    SInt32* mValuePtr = &mValue;
    long mStep = 65536;
    ChangeProc mChangeProc = nullptr;
    ReportProc mReportProc = nullptr;
    unsigned char mTitle[256] = {0};
    bool mTitleIsC = false;
    Rect mSliderRect{0, 0, 0, 0};
    bool mTransparent = false;
    int mTicks = 0;
    Handle mPicture = nullptr;
};
