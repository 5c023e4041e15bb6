// The check box's portable half: its sizes and classic palette type; the checked state is the
// DataSource<bool> of its "data-source".
#pragma once

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class CheckBox : public Object {
public:
    explicit CheckBox(IFrameworkObject* parent);

    int getProxyType() override { return 3; }
    long getDefaultNormalWidth() const override { return mCaption.empty() ? 20 : 150; }
    long getDefaultSmallWidth() const override { return mCaption.empty() ? 20 : 80; }
    long getDefaultNormalHeight() const override { return 20; }
};

}  // namespace Vexlo::Lumivar::Framework
