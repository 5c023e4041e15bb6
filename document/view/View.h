// The view tree of a document window: every view has window-coordinate bounds, owns its child
// views and says, by its bindings, which edges of its parent it follows when the parent is
// resized.
#pragma once

#include <string>
#include <vector>

#include "core/KVRect.h"

class LmvrWindow;

struct LmvrViewBindings {
    bool left = false, right = false, top = false, bottom = false;
};

class LmvrView {
public:
    explicit LmvrView(const TKVRect& bounds) : bounds_(bounds) {}
    virtual ~LmvrView();
    LmvrView(const LmvrView&) = delete;
    LmvrView& operator=(const LmvrView&) = delete;

    virtual void Create() {}
    virtual void Invalidate() {}
    virtual void Invalidate(const TKVRect&) {}
    virtual void Show(bool show);
    // Grows the bounds by dx, dy at the right or left, bottom or top; the children follow their
    // bindings. False when there was nothing to change.
    virtual bool Resize(int dx, int dy, bool atRight, bool atBottom);
    virtual void Move(int dx, int dy);
    virtual void BoundsChanged() {}
    virtual int GetToolTipIndex() const { return tooltip_index_; }
    // Item GetToolTipIndex() of the tool-tip string list; empty for index 0.
    virtual std::wstring GetToolTipString() const;
    virtual void SetToolTipIndex(int index) { tooltip_index_ = index; }

    // Adopts child (deleted with this view) and creates it.
    void AddChild(LmvrView& child);
    // Deletes child when it is one of this view's.
    void RemoveChild(LmvrView* child);
    LmvrView* FindChildView(TKVPoint p) const;
    // The top view of the tree as a window, or null when it is not one.
    LmvrWindow* GetLmvrWindow();
    virtual LmvrWindow* AsWindow() { return nullptr; }
    LmvrView* GetParent() const { return parent_; }
    const std::vector<LmvrView*>& GetChildren() const { return children_; }

    const TKVRect& GetBounds() const { return bounds_; }
    void SetBounds(const TKVRect& r) { bounds_ = r; }
    const LmvrViewBindings& GetBindings() const { return bindings_; }
    void SetBindings(const LmvrViewBindings& b) { bindings_ = b; }
    void BindAll() { bindings_ = {true, true, true, true}; }
    void BindTopRight() { bindings_ = {false, true, true, false}; }
    void BindBottomLeft() { bindings_ = {true, false, false, true}; }
    // Left, right and bottom: stretches across and follows the bottom.
    void BindBottomStretch() { bindings_ = {true, true, false, true}; }
    // Top, bottom and right: stretches down and follows the right.
    void BindRightStretch() { bindings_ = {false, true, true, true}; }

    // Where the tool-tip texts come from; installed at start-up (none: no texts).
    static void SetToolTipSource(std::wstring (*source)(int index));

protected:
    TKVRect bounds_;

private:
    LmvrView* parent_ = nullptr;
    LmvrViewBindings bindings_;
    std::vector<LmvrView*> children_;
    int tooltip_index_ = 0;
};
