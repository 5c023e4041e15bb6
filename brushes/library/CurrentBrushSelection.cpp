/*
 * Holds the process-wide brush selection in four static Pascal strings, a key and a display name
 * each for category and variant. Every setter writes the key and, but for the cell form, the name
 * too. The list forms first offer the key to the installed name procedure and show the key itself
 * when there is no substitute. The cell form reads the variant selector instead.
 */
#include "brushes/library/CurrentBrushSelection.h"

#include <cstring>

#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"

Str255 CurrentBrushSelection::m_CategoryKey = {0};
Str255 CurrentBrushSelection::m_CategoryName = {0};
Str255 CurrentBrushSelection::m_VariantKey = {0};
Str255 CurrentBrushSelection::m_VariantName = {0};

namespace {

BrushDisplayNameProc gDisplayNames = nullptr;

// A null source stores an empty string. Otherwise the length byte and its characters are copied,
// so a 5-character name moves 6 bytes. memmove allows the source to be the stored string itself,
// as when a getter's pointer is passed back.
void Copy(StringPtr to, ConstStr255Param from) {
    if (!from) {
        to[0] = 0;
        return;
    }
    std::memmove(to, from, size_t(from[0]) + 1);
}

void SetPair(StringPtr key, StringPtr name, ConstStr255Param newKey, short list, short index) {
    Copy(key, newKey);
    Str255 display;
    if (brush_display_name(list, index, newKey, display))
        Copy(name, display);
    else
        Copy(name, newKey);
}

}  // namespace

void install_brush_display_names(BrushDisplayNameProc proc) { gDisplayNames = proc; }

bool brush_display_name(short list, short index, ConstStr255Param key, StringPtr out) {
    return gDisplayNames && gDisplayNames(list, index, key, out);
}

void CurrentBrushSelection::setCategory(ConstStr255Param key) {
    Copy(m_CategoryKey, key);
    Copy(m_CategoryName, key);
}

void CurrentBrushSelection::setCategory(ConstStr255Param key, ConstStr255Param displayName) {
    Copy(m_CategoryKey, key);
    Copy(m_CategoryName, displayName);
}

void CurrentBrushSelection::setCategory(ConstStr255Param key, short list, short index) {
    SetPair(m_CategoryKey, m_CategoryName, key, list, index);
}

void CurrentBrushSelection::setVariant(ConstStr255Param key) {
    Copy(m_VariantKey, key);
    Copy(m_VariantName, key);
}

void CurrentBrushSelection::setVariant(ConstStr255Param key, ConstStr255Param displayName) {
    Copy(m_VariantKey, key);
    Copy(m_VariantName, displayName);
}

void CurrentBrushSelection::setVariant(ConstStr255Param key, short list, short index) {
    SetPair(m_VariantKey, m_VariantName, key, list, index);
}

void CurrentBrushSelection::setVariant(short index) {
    CVariantSelector* selector = CVariantSelector::getInstance();
    Str255 key = {0}, name;
    // Cells count from 1 but the selector from 0: cell 1 reads entry 0.
    if (selector) selector->GetKey(short(index - 1), key);
    Copy(m_VariantKey, key);
    if (selector && selector->GetDisplayName(short(index - 1), name)) Copy(m_VariantName, name);
}
