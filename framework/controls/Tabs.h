// The brush drawer's tab strip: one tab per brush category of the open library. It follows a
// bound short source (the selected category's index); the platform half draws it, switches the
// category on a click and names the category under the pointer in a help tag.
#pragma once

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Tabs : public Object {
public:
    explicit Tabs(IFrameworkObject* parent) : Object(parent) {}

    void onParentSizeChanged() override;
    void onSourceChanged(const IDataSource* source) override;
    virtual void setSelectedTab(short index) = 0;
};

}  // namespace Vexlo::Lumivar::Framework
