#include "editing/text/CText.h"

#include <algorithm>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"

void install_text_document_services(DocumentServices& s) {
    s.destroy_text = [](CText* t) { delete t; };
}

void CText::InsertCharacter(UInt16 code) {
    const size_t from = std::min(caret, anchor), to = std::max(caret, anchor);
    characters.replace(from, to - from, 1, char16_t(code));
    caret = anchor = from + 1;
}

void CText::DeleteCharacter() {
    const size_t from = std::min(caret, anchor), to = std::max(caret, anchor);
    if (from != to) {
        characters.erase(from, to - from);
        caret = anchor = from;
    } else if (caret > 0) {
        characters.erase(--caret, 1);
        anchor = caret;
    }
}

void CText::MoveCaret(unsigned char arrow, bool extend) {
    switch (arrow) {
        case 28: if (caret > 0) --caret; break;
        case 29: if (caret < characters.size()) ++caret; break;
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

void insert_text_character(canvas* doc, char c, char leadByte) {
    CText* t = text_tool_target(doc);
    if (!t) return;
    t->InsertCharacter(UInt16(UInt8(leadByte) << 8 | UInt8(c)));
    doc->changed = true;
}
