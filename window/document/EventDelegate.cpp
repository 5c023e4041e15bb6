/*
 * Keeps an edit area's list of delegates in step with their lives: Init enters a delegate, and a
 * change of area or destruction takes it out.
 */
#include "window/document/EventDelegate.h"

#include <algorithm>

#include "window/document/EditArea.h"

IEventDelegate::~IEventDelegate() {
    if (!area_) return;
    auto& known = area_->delegates_;
    known.erase(std::remove(known.begin(), known.end(), this), known.end());
    area_->setModalDelegate(nullptr);
}

void IEventDelegate::Init(LmvrEditArea* area, DialogRef dialog) {
    if (area_ && area_ != area) {
        auto& known = area_->delegates_;
        known.erase(std::remove(known.begin(), known.end(), this), known.end());
    }
    area_ = area;
    dialog_ = dialog;
    if (!area_) return;
    // A repeated Init with the same area must not list it twice.
    if (std::find(area_->delegates_.begin(), area_->delegates_.end(), this) ==
        area_->delegates_.end())
        area_->delegates_.push_back(this);
    area_->setModalDelegate(this);
}
