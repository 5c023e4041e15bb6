#pragma once

#include <string>

#include "LumivarRIPLib/Source/CPixel.h"
#include "document/DocumentServices.h"

// The text of a text layer. As yet it keeps the typed characters and the caret only (no
// glyphs are placed or drawn): the characters in UTF-16, one beyond U+FFFF as its surrogate
// pair, which the caret and deletion step over whole.
class CTextPlacement;

class CText {
public:
    virtual ~CText();

    void InsertCharacter(UInt32 character);
    // Deletes the selection, or the character before the caret.
    void DeleteCharacter();
    // The caret one character to the left (28) or right (29); up (30) and down (31) go to the
    // start and the end of the text. With extend the selection grows from its anchor.
    void MoveCaret(unsigned char arrow, bool extend);

    // The text's fill and shadow colours, owned by the text; its slant and width ratio.
    CPixel* GetFill() { return &fill; }
    CPixel* GetShadowFill() { return &shadowFill; }
    double GetSlant() const { return slant; }
    double GetRatio() const { return ratio; }

    std::u16string characters;
    size_t caret = 0;
    size_t anchor = 0;  // the other end of the selection; the caret when none
    CPixel fill{0};
    CPixel shadowFill{0};
    float slant = 0.0f;
    float ratio = 1.0f;
    // The laid-out characters with their glyphs, when the text has them; owned.
    CTextPlacement* placement = nullptr;
};

void install_text_document_services(DocumentServices& s);
// Undo and redo put text back into a text layer's placement, or take it out.
void install_text_undo_services();

// The document's text layer being typed into: its current layer when that is a selected text
// layer with its text, else null.
CText* text_tool_target(canvas* doc);
void text_tool_return(canvas* doc);
void delete_text_character(canvas* doc);
void text_arrow_key(canvas* doc, char arrow);
void text_arrow_key_select(canvas* doc, char arrow);
void insert_text_character(canvas* doc, UInt32 character);
