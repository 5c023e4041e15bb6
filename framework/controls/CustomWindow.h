// A free-form floating window whose look and most of whose behaviour come from a custom type
// named by its "type" attribute. The window is always as large as its type's maximum size; the
// type draws into a smaller drawing rectangle, resized by its handles (keeping an aspect when
// asked) and centred, or pushed against the main-window edge it is docked to. With a "guid" the
// place and the drawing size are kept from one run to the next as preferences.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/controls/CustomType.h"
#include "framework/objects/MouseOverTracker.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class CustomWindow : public Object, public IMouseTrackedObject {
public:
    enum AspectMode : int { kAspectNone = 0, kAspectSquare = 1, kAspectFixed = 2, kAspectFixedAuto = 3 };

    class ICustomWindowDataDisposable {
    public:
        virtual ~ICustomWindowDataDisposable() = default;
    };
    class ITypeCreator {
    public:
        virtual ~ITypeCreator() = default;
        virtual ICustomType* create(CustomWindow* window) = 0;
    };
    template <typename T>
    class TypeCreator : public ITypeCreator {
    public:
        explicit TypeCreator(const std::string& name) { registerType(name, this); }
        ICustomType* create(CustomWindow* window) override { return new T(window); }
    };

    explicit CustomWindow(IFrameworkObject* parent);
    // Leaves the tracker, saves the metrics, then lets the type go.
    ~CustomWindow() override;

    static std::map<std::string, ITypeCreator*>& getTypeCreators();
    static void registerType(const std::string& name, ITypeCreator* creator);

    virtual ICustomType* customType() = 0;
    virtual void setCursor(WindowPart part) = 0;
    virtual void notifySizeChanged();
    virtual void updateDockPosition() {}
    virtual void onMouseMove(const Point& p);
    virtual void onMouseDrag(const Point& p);
    virtual void onMouseDrag(const Point& p, long dx, long dy);
    virtual void onMouseDown(const Point& p);
    virtual void onMouseUp(const Point& p);
    virtual void onMouseLeaving() { mWindowPart = kPartNone; }
    virtual void draw() = 0;
    virtual void redrawAlpha() = 0;
    virtual void setAlpha(float alpha, bool redraw);
    virtual Rect getDrawingBounds() const;
    virtual long getDrawingWidth() const { return mDrawing.width; }
    virtual long getDrawingHeight() const { return mDrawing.height; }
    virtual void setDrawingSize(long width, long height);
    // IMouseTrackedObject
    bool IsVisible() const override { return getVisibility(); }
    bool IsActivated() const override;
    void Hide() override;
    void RestoreVisibility() override;
    void Activate() override;
    void Deactivate() override;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;

    // Object
    void preCreate() override;
    void postCreate() override;
    void initializeAttributes(Attributes& attributes) override;
    void flow() override;
    void show() override;
    void hide() override;
    void move(long x, long y) override;
    Rect getClientRect() const override;
    void setMinAlpha(float alpha) override;
    using Object::notify;
    void notify(const std::string& message, Attributes& arguments) override;
    long getControlSpacingX() const override;
    void adjustDocked() override {}

    void updateMouseOverTracker();
    void updateSizeToParentSizeRatio();
    void calculateAutoAspectRatio();
    void refresh();
    void SetVisibility(bool visible);
    bool isSizing() const { return mSizing > 0; }
    bool isMoving() const { return mMoving > 0; }
    void beginSize() { ++mSizing; }
    void beginMove() { ++mMoving; }
    void endSize() { mSizing = mSizing > 0 ? mSizing - 1 : 0; }
    void endMove() { mMoving = mMoving > 0 ? mMoving - 1 : 0; }
    float getAlpha() const { return mAlpha; }
    float getAspectRatio() const { return mAspectRatio; }
    WindowPart getWindowPart() const { return mWindowPart; }
    int getAspectMode() const { return mAspectMode; }
    double getSizeToParentRatio() const { return mSizeToParentRatio; }
    const std::string& getGuid() const { return mGuid; }
    bool isLoaded() const { return mLoaded; }

protected:
    // The type's sizes; a window without a type is a fixed square of the default size.
    Size maximumSize() const;
    Size defaultSize() const;
    Size minimumSize() const;

    mutable Rect mDrawing;
    WindowPart mWindowPart = kPartNone;
    std::unique_ptr<ICustomWindowDataDisposable> mProperties;
    std::string mGuid;
    bool mLoaded = false;
    std::unique_ptr<ICustomType> mCustomType;
    float mAlpha = 1.0f;
    int mAspectMode = kAspectNone;
    float mAspectRatio = 1.0f;
    double mSizeToParentRatio = 1.0;
    int mMoving = 0, mSizing = 0;
    bool mRegistered = false;
};

// Loads a window's place and drawing size from the preferences of its guid when made, and
// saves them when it goes.
class CustomWindowProperties : public CustomWindow::ICustomWindowDataDisposable {
public:
    CustomWindowProperties(long& x, long& y, long& width, long& height, const std::string& guid);
    ~CustomWindowProperties() override;

    // A saved metric in pixels, to the nearest pixel; the fallback for a text that holds no
    // number, or a length no screen has.
    static long readMetric(const std::wstring& text, long fallback);

private:
    long &mX, &mY, &mWidth, &mHeight;
    std::string mGuid;
};

}  // namespace Vexlo::Lumivar::Framework
