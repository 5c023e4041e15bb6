#include "editing/text/CText.h"

#include <algorithm>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoServices.h"
#include "editing/text/TextPlacement.h"

CText::~CText() { delete placement; }

void install_text_document_services(DocumentServices& s) {
    s.destroy_text = [](CText* t) { delete t; };
}

namespace {

bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }
bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }

// The start of the character before at, and the end of the one from at.
size_t before(const std::u16string& s, size_t at) {
    if (at == 0) return 0;
    return at >= 2 && is_low_surrogate(s[at - 1]) && is_high_surrogate(s[at - 2]) ? at - 2 : at - 1;
}
size_t after(const std::u16string& s, size_t at) {
    if (at >= s.size()) return s.size();
    return at + 1 < s.size() && is_high_surrogate(s[at]) && is_low_surrogate(s[at + 1]) ? at + 2 : at + 1;
}

}  // namespace

void CText::InsertCharacter(UInt32 character) {
    std::u16string units;
    if (character > 0x10FFFF || (character >= 0xD800 && character < 0xE000))
        units = u"\uFFFD";
    else if (character > 0xFFFF)
        units = {char16_t(0xD800 + ((character - 0x10000) >> 10)),
                 char16_t(0xDC00 + ((character - 0x10000) & 0x3FF))};
    else
        units = {char16_t(character)};
    const size_t from = std::min(caret, anchor), to = std::max(caret, anchor);
    characters.replace(from, to - from, units);
    caret = anchor = from + units.size();
}

void CText::DeleteCharacter() {
    const size_t from = std::min(caret, anchor), to = std::max(caret, anchor);
    if (from != to) {
        characters.erase(from, to - from);
        caret = anchor = from;
    } else if (caret > 0) {
        const size_t start = before(characters, caret);
        characters.erase(start, caret - start);
        caret = anchor = start;
    }
}

void CText::MoveCaret(unsigned char arrow, bool extend) {
    switch (arrow) {
        case 28: caret = before(characters, caret); break;
        case 29: caret = after(characters, caret); break;
        case 30: caret = 0; break;
        case 31: caret = characters.size(); break;
        default: return;
    }
    if (!extend) anchor = caret;
}

CText* text_tool_target(canvas* doc) {
    if (!doc || !doc->floating_picture) return nullptr;
    cruiser* layer = doc->floating_picture;
    if (layer->kind != kCruiserText || !layer->selected) return nullptr;
    return static_cast<text_cruiser*>(layer)->text;
}

namespace {

void edited(canvas* doc, CText* text, void (*edit)(CText&)) {
    if (!text) return;
    edit(*text);
    doc->changed = true;
}

}  // namespace

void text_tool_return(canvas* doc) {
    edited(doc, text_tool_target(doc), [](CText& t) { t.InsertCharacter(u'\r'); });
}

void delete_text_character(canvas* doc) {
    edited(doc, text_tool_target(doc), [](CText& t) { t.DeleteCharacter(); });
}

void text_arrow_key(canvas* doc, char arrow) {
    if (CText* t = text_tool_target(doc)) t->MoveCaret(UInt8(arrow), false);
}

void text_arrow_key_select(canvas* doc, char arrow) {
    if (CText* t = text_tool_target(doc)) t->MoveCaret(UInt8(arrow), true);
}

void insert_text_character(canvas* doc, UInt32 character) {
    CText* t = text_tool_target(doc);
    if (!t) return;
    t->InsertCharacter(character);
    doc->changed = true;
}

void install_text_undo_services() {
    UndoServices s = undo_services();
    s.text_edit = [](cruiser* layer, bool insert, short at, const char* text) {
        if (!layer || layer->kind != kCruiserText || !text || at < 0) return;
        CText* t = static_cast<text_cruiser*>(layer)->text;
        if (!t || !t->placement) return;
        if (insert)
            t->placement->InsertAt(unsigned(at), text);
        else
            t->placement->RemoveAt(unsigned(at), text);
        layer->SetCacheDirty(true);
    };
    install_undo_services(&s);
}
