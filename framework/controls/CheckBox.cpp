#include "framework/controls/CheckBox.h"

namespace Vexlo::Lumivar::Framework {

// Left and fit.
CheckBox::CheckBox(IFrameworkObject* parent) : Object(parent) { setTextAlignment(65); }

}  // namespace Vexlo::Lumivar::Framework
