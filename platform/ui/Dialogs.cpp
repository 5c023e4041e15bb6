#include "platform/ui/Dialogs.h"

#include <cstring>

namespace {
Str255 gParamTexts[4];
}

void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3) {
    ConstStr255Param texts[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i)
        if (texts[i]) std::memcpy(gParamTexts[i], texts[i], size_t(texts[i][0]) + 1);
}

void GetParamText(short n, Str255 out) {
    if (n < 0 || n > 3) {
        out[0] = 0;
        return;
    }
    std::memcpy(out, gParamTexts[n], size_t(gParamTexts[n][0]) + 1);
}
