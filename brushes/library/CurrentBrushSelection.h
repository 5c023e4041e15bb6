// The keys and display names of the current brush category and variant, for the whole
// process. The setters only store: no notification, no recording, no refresh, so callers may
// save and put back the selection around temporary work.
#pragma once

#include "platform/core/MacTypes.h"

class CurrentBrushSelection {
public:
    CurrentBrushSelection() = delete;

    static ConstStringPtr getCategoryKey() { return m_CategoryKey; }
    static ConstStringPtr getCategoryDisplayName() { return m_CategoryName; }
    static ConstStringPtr getVariantKey() { return m_VariantKey; }
    static ConstStringPtr getVariantDisplayName() { return m_VariantName; }

    static void setCategory(ConstStr255Param key);
    static void setCategory(ConstStr255Param key, ConstStr255Param displayName);
    static void setCategory(ConstStr255Param key, short stringList, short stringIndex);
    static void setVariant(ConstStr255Param key);
    static void setVariant(ConstStr255Param key, ConstStr255Param displayName);
    static void setVariant(ConstStr255Param key, short stringList, short stringIndex);
    // 1-based cell of the main variant selector.
    static void setVariant(short index);

private:
    static Str255 m_CategoryKey;
    static Str255 m_CategoryName;
    static Str255 m_VariantKey;
    static Str255 m_VariantName;
};

// Display-name substitution of a legacy string-list entry, installed by the shell; false (and
// the key is shown) while none is.
using BrushDisplayNameProc = bool (*)(short list, short index, ConstStr255Param key, StringPtr out);
void install_brush_display_names(BrushDisplayNameProc proc);
bool brush_display_name(short list, short index, ConstStr255Param key, StringPtr out);
