/*
 * Forwards a bound short index to setSelectedTab and moves the strip to its own coordinates again
 * after a parent resize.
 */
#include "framework/controls/Tabs.h"

namespace Vexlo::Lumivar::Framework {

void Tabs::onParentSizeChanged() {
    Object::onParentSizeChanged();
    move(mX, mY);
}

void Tabs::onSourceChanged(const IDataSource* source) {
    if (auto* index = dynamic_cast<const DataSource<short>*>(source)) setSelectedTab(index->getValue());
}

}  // namespace Vexlo::Lumivar::Framework
