// Dialog Manager: the parameter texts that alerts and dialogs show in place of "^0" to "^3".
#pragma once

#include "platform/core/MacTypes.h"

// A null text leaves that parameter as it was.
void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3);

// Parameter text n (0 to 3) as last set; empty otherwise. For the code that shows or logs alerts.
void GetParamText(short n, Str255 out);
