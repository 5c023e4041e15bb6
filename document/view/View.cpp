#include "document/view/View.h"

#include <algorithm>

namespace {
std::wstring (*g_tooltip_source)(int) = nullptr;
}

void LmvrView::SetToolTipSource(std::wstring (*source)(int)) { g_tooltip_source = source; }

LmvrView::~LmvrView() {
    // A child's destructor may still ask for its parent's children: take them first.
    std::vector<LmvrView*> children;
    children.swap(children_);
    for (LmvrView* child : children) delete child;
}

void LmvrView::Show(bool show) {
    for (LmvrView* child : children_) child->Show(show);
}

bool LmvrView::Resize(int dx, int dy, bool atRight, bool atBottom) {
    if (dx == 0 && dy == 0) return false;
    Invalidate();
    (atRight ? bounds_.right : bounds_.left) += dx;
    (atBottom ? bounds_.bottom : bounds_.top) += dy;
    BoundsChanged();
    for (LmvrView* child : children_) {
        const LmvrViewBindings& b = child->bindings_;
        int moveX = 0, moveY = 0, growX = 0, growY = 0;
        if (b.right) (b.left ? growX : moveX) = dx;
        if (b.bottom) (b.top ? growY : moveY) = dy;
        if (moveX || moveY) child->Move(moveX, moveY);
        if (growX || growY) child->Resize(growX, growY, atRight, atBottom);
    }
    return true;
}

void LmvrView::Move(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    Invalidate();
    bounds_.Offset(dx, dy);
    Invalidate();
    BoundsChanged();
    for (LmvrView* child : children_) child->Move(dx, dy);
}

std::wstring LmvrView::GetToolTipString() const {
    const int index = GetToolTipIndex();
    if (index == 0 || !g_tooltip_source) return {};
    return g_tooltip_source(index);
}

void LmvrView::AddChild(LmvrView& child) {
    child.parent_ = this;
    children_.push_back(&child);
    child.Create();
}

void LmvrView::RemoveChild(LmvrView* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    delete child;
}

LmvrView* LmvrView::FindChildView(TKVPoint p) const {
    for (LmvrView* child : children_)
        if (child->bounds_.PtInside(p)) return child;
    return nullptr;
}

LmvrWindow* LmvrView::GetLmvrWindow() {
    LmvrView* top = this;
    while (top->parent_) top = top->parent_;
    return top->AsWindow();
}
