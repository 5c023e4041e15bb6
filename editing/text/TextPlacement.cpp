/*
 * Edits, lays out, hit-tests and draws a text whose characters sit on a curve transformation.
 * Layout runs in placement space, where the pen walks from the origin and code 13 breaks the line;
 * the curve then maps the result to the picture, with one shared mapping or, in curve mode 2, one
 * per character. An edit tests the byte limit, allocates, records the action and its undo, removes
 * the selection, changes the character list and lays out again. Selection indices, pen, caret
 * point and line start are shared by these steps and must agree with the list. Changed areas are
 * the union of the display bounds before and after, handed to DrawBounds.
 */
#include "editing/text/TextPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/KVUtils.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/view/CanvasTransforms.h"
#include "document/text/TextCodes.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Clipboard.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/CText.h"
#include "editing/text/DTRenderers.h"
#include "editing/text/MemorySaver.h"
#include "editing/text/TextRecorders.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/system/Sound.h"

// Lets one alert through when glyphs cannot be built. It is cleared by the first alert, so a long
// text in a failing font does not raise one alert per character, and SetFont arms it again.
bool gDisplayMessage = true;

namespace {

// The caret changes state after this many ticks, a little over half a second at about sixty ticks
// a second.
constexpr UInt32 kBlinkTicks = 34;
constexpr unsigned long kOverlayColour = 0x8080FF;
constexpr UInt32 kSelectionColour = 0xFFC000;
constexpr float kLineStrength = 65536.0f;
// Largest gap, measured after the view is applied, between the mapped middle of a segment and the
// middle of its chord. A wider gap makes the segment be halved.
constexpr float kFlatness = 0.25f;
// Halvings of a bent segment; mapped points that are no finite numbers never settle.
constexpr int kMaxBendDepth = 16;

// Undo kinds of the text edits.
constexpr short kUndoTyping = 310, kUndoBackspace = 311, kUndoCut = 316, kUndoPaste = 317,
                kUndoClear = 318;

// The alert hook is optional; without one the call does nothing.
void show_stop_alert(short number) {
    if (document_services().stop_alert) document_services().stop_alert(number);
}

float Dist(const Vector2D& a, const Vector2D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

Vector2D Mid(const Vector2D& a, const Vector2D& b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

// A placement coordinate as 16.16, held to what the format holds (a long line reaches past it).
Fixed ToFixed(float v) {
    // Infinities and NaN have no fixed-point value, and NaN would pass through the clamp into an
    // undefined conversion. Finite values are held at the ends: 40000 would need 2621440000, so it
    // becomes 2147483647.
    if (!std::isfinite(v)) return 0;
    return Fixed(std::clamp(double(v) * 65536.0 + 0.5, -2147483648.0, 2147483647.0));
}

bool Finite(const Vector2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

CPixel Pixel(UInt32 v) {
    CPixel p;
    p.Put(v);
    return p;
}

}  // namespace

CTextPlacement::CTextPlacement(CText* text, CFont* f, const CPixel& colour,
                               DTCurveTransformation& curve)
    : CObjectPlacement(text, colour, curve), font(f), lastClickTick(TickCount()) {}

// The placement owns its characters, and Dispose deletes them.
CTextPlacement::~CTextPlacement() { Dispose(); }

// The base point goes into the master transformation while the origin becomes (0, 0), so layout
// coordinates are relative to it. Bounds held by the characters belong to the old mapping and are
// dropped. The caret indices go to the end of the text.
void CTextPlacement::InitBasePoint(const Vector2D& p) {
    fMaster.offset_x = p.x;
    fMaster.offset_y = p.y;
    fTransform.Master(&fMaster);
    InvalidateCharacterBounds();
    origin = Vector2D(0, 0);
    lineStart = pen = caretPoint = origin;
    selStart = selEnd = UInt32(characters.size());
}

// Asks for a redraw of the origin marker's area before and after the change; no character is moved
// here.
bool CTextPlacement::SetVJust(char v) {
    DTBounds before, after;
    OriginBounds(&before);
    vJust = v;
    OriginBounds(&after);
    DrawBounds(before);
    DrawBounds(after);
    return true;
}

bool CTextPlacement::SetHJust(char h) {
    DTBounds before, after, changed;
    OriginBounds(&before);
    // The curve gets the new value before Rejustify runs, because the bounds Rejustify collects
    // are taken after the curve transformation.
    fCurve->SetJustification(UInt8(h));
    hJust = h;
    if (!Rejustify(changed)) return false;
    OriginBounds(&after);
    DrawBounds(before);
    DrawBounds(after);
    DrawBounds(changed);
    return true;
}

// Shows the caret and starts a full interval. Edits and caret moves call this, so the caret stays
// visible while the user is typing.
void CTextPlacement::InitCaretBlink() {
    caretVisible = true;
    nextBlinkTick = TickCount() + kBlinkTicks;
}

void CTextPlacement::InvalidateCharacterBounds() {
    for (CCharacter* c : characters) c->InvalidateBounds();
}

void CTextPlacement::Dispose() {
    FreeMasks();
    for (CCharacter* c : characters) delete c;
    characters.clear();
    // The indices may not exceed the number of characters, so they go back to zero with the
    // emptied list.
    selStart = selEnd = 0;
}

// ---------------------------------------------------------------------------------------------
// Measures

float CTextPlacement::TrackingStep() const {
    // Tracking is first rounded to 1/65536, then multiplied by 36, the scale at which BuildGlyph
    // builds the glyphs. A tracking of 0.1 becomes 6554, times 36 is 235944, and the step is about
    // 3.60022.
    const double t = std::trunc(double(tracking) * 65536.0 + 0.5);
    return float(std::trunc(t * 36.0) / 65536.0);
}

float CTextPlacement::KerningStep(CFont* f, long a, long b) const {
    // Pairs with a code beyond 16 bits, such as 0x1F600, get no kerning, and neither does text
    // without a font.
    if (!f || a < 0 || b < 0 || a > 0xFFFF || b > 0xFFFF) return 0;
    const double k = f->GetKerningOffset(UInt32(a), UInt32(b));
    // The font's offset counts 1/65536 of the unscaled glyph size: -2048 times 36 is -73728, which
    // moves the pen by -1.125.
    return float(std::trunc(k * 36.0) / 65536.0);
}

// In curve mode 2 a character keeps its shape and is mapped by its own transformation from Based;
// in other modes the characters share Default.
bool CTextPlacement::Rigid() const { return fCurve && fCurve->GetCurveMode() == 2; }

// The text limit counts encoded bytes, not characters, so this walks the whole list on each call.
size_t CTextPlacement::ByteCount() const {
    size_t n = 0;
    for (const CCharacter* c : characters) n += CharByteCount(UInt32(c->Code()));
    return n;
}

// The selection may be stored back to front. The result is a half-open range within the text: with
// five characters, a start of 7 and an end of 3 give 3 and 5.
void CTextPlacement::Ordered(unsigned& start, unsigned& end) const {
    start = std::min(selStart, selEnd);
    end = std::max(selStart, selEnd);
    const unsigned n = unsigned(characters.size());
    start = std::min(start, n);
    end = std::min(end, n);
}

std::string CTextPlacement::Codes(unsigned start, unsigned end) const {
    std::string out;
    char buf[4];
    for (unsigned i = start; i < end && i < characters.size(); ++i) {
        char* p = buf;
        // AppendChar moves p past what it wrote, so p - buf is the encoded length of this
        // character.
        AppendChar(p, UInt32(characters[i]->Code()));
        out.append(buf, size_t(p - buf));
    }
    return out;
}

// The buffer must hold ByteCount() bytes plus one for the closing zero.
void CTextPlacement::GetText(char* buffer) const {
    const std::string s = GetText();
    std::memcpy(buffer, s.data(), s.size());
    buffer[s.size()] = 0;
}

std::string CTextPlacement::GetText() const { return Codes(0, unsigned(characters.size())); }

// The area is gathered in fRedraw even when no text object is attached, so TakeRedraw can report
// it in either case.
void CTextPlacement::DrawBounds(const DTBounds& b) {
    fRedraw.Add(b);
    if (fText) fText->DrawBounds(b);
}

// Hands over the gathered area and starts an empty one, so an area is reported once.
DTBounds CTextPlacement::TakeRedraw() {
    const DTBounds r = fRedraw;
    fRedraw.Nullify();
    return r;
}

CCharacter* CTextPlacement::NewCharacter() {
    auto* c = new (std::nothrow) CCharacter(this);
    // One more try after DSMFreeMemory reports that it freed something. The result can still be
    // null, which the callers test before they change the text.
    if (!c && DSMFreeMemory()) c = new (std::nothrow) CCharacter(this);
    return c;
}

// ---------------------------------------------------------------------------------------------
// Layout

bool CTextPlacement::BuildGlyph(CCharacter* c, bool reuse) {
    // The character's position becomes the translation of the glyph's transformation, so it has to
    // be set before this call.
    const Vector2D at = c->Position();
    DTAffine2D t;
    // The position is kept to 1/65536 as the glyph's 16.16 offset.
    t.Init(Fixed(36 * 65536), Fixed(0), Fixed(0), Fixed(36 * 65536), ToFixed(at.x),
           ToFixed(at.y));
    // With reuse, a glyph already built from the same code, transformation and font is kept, which
    // spares the work for the part of the text that did not move.
    if (reuse && c->BuiltWith(UInt32(c->Code()), &t, c->GetFont())) return true;
    c->Dispose();
    return c->GetCharacter(UInt32(c->Code()), &t, c->GetFont());
}

bool CTextPlacement::UpdateProperties() {
    // A full layout starts again from the origin; nothing of the previous pen position is carried
    // over.
    lineStart = pen = caretPoint = origin;
    // The first character is treated like one after a line break: it has no left neighbour to kern
    // with.
    long previous = 13;
    CFont* previousFont = nullptr;
    for (CCharacter* c : characters) {
        // Kerning goes in before the position is set, and uses the font of the left character of
        // the pair.
        if (previous != 13) pen.x += KerningStep(previousFont, previous, c->Code());
        c->SetCharPoint(pen);
        // A typed character moves only the rest of its line: the glyphs that stay where they
        // were built are kept.
        if (c->Code() == 13) {
            // A line break has no glyph, so one that may be left is freed. The pen then starts the
            // next line, one line height further down.
            c->Dispose();
            lineStart.y += LineHeight();
            pen = lineStart;
        } else if (BuildGlyph(c, true)) {
            // The width is read after the glyph is built. A character whose glyph fails does not
            // advance the pen.
            pen.x += TrackingStep() + c->GetWidth();
        } else if (gDisplayMessage) {
            show_stop_alert(164);
            gDisplayMessage = false;
        }
        caretPoint = pen;
        c->SetOpacity(fOpacity);
        c->SetColor(c->Code() == 13 ? Pixel(0) : fColor);
        previous = c->Code();
        previousFont = c->GetFont();
    }
    GetTextBoundsNoBlur(fBounds);
    DTBounds changed;
    // Lines were laid out from origin.x rightwards; Rejustify now measures each finished line and
    // shifts it as a whole.
    if (!Rejustify(changed)) return false;
    // Rejustify returns early for an empty text, and this call then resets the selection indices.
    // For other texts it puts the caret at the selection instead of the end of the layout.
    RecomputeCaret();
    Invalidate();
    return true;
}

bool CTextPlacement::Rejustify(DTBounds& changed) {
    // Filled with the moved characters' areas, both old and new, for the caller to redraw.
    changed.Nullify();
    if (characters.empty()) return true;
    float anchor = 0;
    bool ok = true;
    const size_t n = characters.size();
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && characters[j]->Code() != 13) ++j;
        // An empty line has no extent to justify, so its line break stays where it is.
        if (j > i) {
            const float x0 = characters[i]->Position().x;
            // The line ends at the last glyph's right edge; tracking behind it does not count
            // towards centring.
            const float x1 = characters[j - 1]->Position().x + characters[j - 1]->GetWidth();
            if (hJust == 0)
                anchor = x0;
            else if (hJust == 1)
                anchor = (x0 + x1) * 0.5f;
            else if (hJust == 2)
                anchor = x1;
            // For a centred line from 0 to 100 with the origin at 0, the anchor is 50 and the
            // shift -50, so the line runs from -50 to 50. Running again finds the anchor at 0 and
            // moves nothing, so repeated calls do no harm to the layout.
            const float d = origin.x - anchor;
            if (d != 0) {
                const size_t last = j < n ? j + 1 : j;  // with the line break that ends it
                // The old areas must be collected before the loop that translates, the new ones
                // after it.
                for (size_t k = i; k < last; ++k) changed.Add(characters[k]->BoundsAfterCurveTransform());
                for (size_t k = i; k < last; ++k)
                    if (!characters[k]->Translate(Vector2D(d, 0))) ok = false;
                for (size_t k = i; k < last; ++k) changed.Add(characters[k]->BoundsAfterCurveTransform());
            }
        }
        // Steps over the line break at j to the first character of the next line.
        i = j + 1;
    }
    if (!changed.Null()) GetTextBoundsNoBlur(fBounds);
    // The characters may have moved, so the caret and the pen are taken from their new positions.
    RecomputeCaret();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Editing

int CTextPlacement::AddAnotherCharacter(long code, DTBounds& redraw, bool user) {
    // A line break takes its own path, which requests its own redraw; the redraw argument is left
    // as it came.
    if (code == 13) return AddCarriageReturn(user) ? 1 : -1;
    unsigned from, to;
    Ordered(from, to);
    // Refused before anything changes or is recorded, so that every buffer holds the text.
    const size_t bytes = ByteCount() - Codes(from, to).size() + CharByteCount(UInt32(code));
    // The limit applies to the text as it will be: 250 bytes with 10 selected and a new character
    // of 2 bytes count as 242.
    if (bytes > kTextByteLimit) {
        SysBeep(1);
        return -1;
    }
    // Allocated before the undo step is opened and the selection deleted, so that a lack of memory
    // leaves the text and the undo data as they were.
    CCharacter* c = NewCharacter();
    if (!c) return -1;
    if (user) {
        // The recorder gets the selection in its stored order, before the deletion below changes
        // it.
        rec_text_char(selStart, selEnd, code);
        init_operations_undo(kUndoTyping, nullptr);
        // Must come before DeleteSelection, since Codes reads the characters that are about to be
        // freed.
        if (from != to && layer) add_undo_text_delete(layer, short(from), short(to), Codes(from, to).c_str());
    }
    if (from != to) {
        selStart = from;
        selEnd = to;
        DeleteSelection();
    }
    if (user) {
        char one[5];
        // Four bytes hold one encoded character and the fifth the closing zero.
        char* p = one;
        AppendChar(p, UInt32(code));
        *p = 0;
        // After the deletion selStart is the index where the character goes in, which is the
        // position undo needs.
        if (layer) add_undo_text_insert(layer, short(selStart), one);
        done_with_undo();
    }
    GetDisplayBounds(&redraw);
    // At the end of the text only the new glyph is built and the line justified; anywhere else the
    // characters behind it move, which takes a full layout.
    const bool atEnd = selStart >= characters.size();
    long previous = 13;
    if (atEnd) {
        if (!characters.empty()) previous = characters.back()->Code();
        characters.push_back(c);
    } else {
        if (selStart > 0) previous = characters[selStart - 1]->Code();
        characters.insert(characters.begin() + long(selStart), c);
        // The caret lands behind the new character, so the next one typed follows it.
        ++selStart;
        selEnd = selStart;
    }
    CFont* f = font;
    // At the end of the text the pen stands where RecomputeCaret left it, behind the last
    // character and its tracking. Kerning with the left neighbour has to be added before the new
    // character is set up.
    if (previous != 13) pen.x += KerningStep(f, previous, code);
    c->Init(this, code, f, fColor);
    if (BuildGlyph(c)) {
        pen.x += TrackingStep() + c->GetWidth();
    } else if (gDisplayMessage) {
        show_stop_alert(4);
        gDisplayMessage = false;
    }
    c->SetOpacity(fOpacity);
    c->SetColor(fColor);
    if (atEnd) {
        caretPoint = pen;
        selStart = selEnd = UInt32(characters.size());
        // The bounds are taken afresh: enlarging them by the old display bounds alone would
        // leave the new glyph out until the next full layout.
        GetTextBoundsNoBlur(fBounds);
        DTBounds own;
        c->GetCharacterTextAndShadowBounds(own);
        redraw.Add(own);
        DTBounds changed;
        // A centred or right-aligned line shifts as it grows, so the glyphs already on it may move
        // too.
        if (!Rejustify(changed)) return -1;
        redraw.Add(changed);
        RecomputeCaret();
    } else {
        UpdateProperties();
    }
    InitCaretBlink();
    DTBounds after;
    GetDisplayBounds(&after);
    redraw.Add(after);
    DrawBounds(redraw);
    return 1;
}

// Follows the same order as AddAnotherCharacter: limit, allocation, recording, undo, deletion,
// insertion. A refusal therefore leaves the text as it was.
bool CTextPlacement::AddCarriageReturn(bool user) {
    unsigned from, to;
    Ordered(from, to);
    // The break itself adds one byte.
    if (ByteCount() - Codes(from, to).size() + 1 > kTextByteLimit) {
        SysBeep(1);
        return false;
    }
    CCharacter* c = NewCharacter();
    if (!c) return false;
    if (user) {
        rec_text_char(selStart, selEnd, 13);
        init_operations_undo(kUndoTyping, nullptr);
        if (from != to && layer) add_undo_text_delete(layer, short(from), short(to), Codes(from, to).c_str());
    }
    if (from != to) {
        selStart = from;
        selEnd = to;
        DeleteSelection();
    }
    if (user) {
        if (layer) add_undo_text_insert(layer, short(selStart), "\r");
        done_with_undo();
    }
    DTBounds before;
    GetDisplayBounds(&before);
    bool ok = true;
    if (selStart >= characters.size()) {
        characters.push_back(c);
        selStart = selEnd = UInt32(characters.size());
        c->Init(this, 13, nullptr, Pixel(0));
        // The line start has to move down before RecomputeCaret, which puts a caret behind a
        // closing break at lineStart.y.
        lineStart.y += LineHeight();
        RecomputeCaret();
    } else {
        characters.insert(characters.begin() + long(selStart), c);
        c->Init(this, 13, nullptr, Pixel(0));
        ++selStart;
        selEnd = selStart;
        // The characters behind a break inserted in the middle go to a new line, so everything is
        // laid out again.
        ok = UpdateProperties();
    }
    InitCaretBlink();
    DTBounds after;
    GetDisplayBounds(&after);
    before.Add(after);
    DrawBounds(before);
    return ok;
}

// Frees the characters in the half-open range and closes the gap. Selection, caret and layout are
// left stale, so the callers must bring them up to date.
void CTextPlacement::RemoveRange(unsigned start, unsigned end) {
    end = std::min(end, unsigned(characters.size()));
    if (start >= end) return;
    for (unsigned i = start; i < end; ++i) delete characters[i];
    characters.erase(characters.begin() + long(start), characters.begin() + long(end));
}

// Removes the selection if there is one, otherwise the character before the caret. At index 0
// nothing is removed, but the caret is shown again.
bool CTextPlacement::DeleteLastCharacter(bool user) {
    if (characters.empty()) return true;
    if (user) rec_text_delete(selStart, selEnd);
    unsigned from, to;
    Ordered(from, to);
    if (from != to) {
        if (user) {
            init_operations_undo(kUndoBackspace, nullptr);
            if (layer) add_undo_text_delete(layer, short(from), short(to), Codes(from, to).c_str());
            done_with_undo();
        }
        selStart = from;
        selEnd = to;
        DeleteSelection();
        return true;
    }
    DTBounds before;
    GetDisplayBounds(&before);
    const unsigned caret = std::min(selStart, unsigned(characters.size()));
    bool ok = true;
    if (caret > 0) {
        if (user) {
            init_operations_undo(kUndoBackspace, nullptr);
            if (layer)
                add_undo_text_delete(layer, short(caret - 1), short(caret),
                                     Codes(caret - 1, caret).c_str());
            done_with_undo();
        }
        const bool atEnd = caret == characters.size();
        // Read before RemoveRange frees the character.
        const bool lineBreak = characters[caret - 1]->Code() == 13;
        RemoveRange(caret - 1, caret);
        selStart = selEnd = caret - 1;
        if (atEnd) {
            // Without the closing break the last line is one higher again: a line start at 80 with
            // a line height of 40 goes back to 40.
            if (lineBreak) lineStart.y -= LineHeight();
            RecomputeCaret();
            GetTextBoundsNoBlur(fBounds);
            DTBounds changed;
            // A shortened line that is centred or right-aligned has to shift; a left-aligned one
            // already starts at the origin.
            ok = Rejustify(changed);
            before.Add(changed);
        } else {
            GetTextBoundsNoBlur(fBounds);
            // Characters behind the removed one close the gap, possibly by joining two lines.
            ok = UpdateProperties();
        }
    }
    InitCaretBlink();
    DTBounds after;
    GetDisplayBounds(&after);
    before.Add(after);
    DrawBounds(before);
    return ok;
}

// Records nothing and adds no undo data; callers must do both beforehand, while the characters
// still exist. The caret ends at the lower end of the old selection.
void CTextPlacement::DeleteSelection() {
    DTBounds before;
    GetDisplayBounds(&before);
    unsigned from, to;
    Ordered(from, to);
    RemoveRange(from, to);
    selStart = selEnd = from;
    UpdateProperties();
    InitCaretBlink();
    DTBounds after;
    GetDisplayBounds(&after);
    before.Add(after);
    DrawBounds(before);
}

// The text serves to count characters, not bytes, and is not compared with what is removed. Both
// ends are held within the text.
void CTextPlacement::RemoveAt(unsigned start, const char* text) {
    unsigned n = 0;
    for (const char* p = text; GetNextChar(p);) ++n;
    selStart = std::min(start, unsigned(characters.size()));
    selEnd = std::min(selStart + n, unsigned(characters.size()));
    DeleteSelection();
}

// Goes through PasteInner with user off, so the insertion is neither recorded nor entered in the
// undo data.
void CTextPlacement::InsertAt(unsigned start, const char* text) {
    SetCaretPos(start);
    PasteInner(text, false);
}

// An empty selection is shown as the caret, any other as the boxes of its characters, so this is
// the area to redraw when either disappears.
void CTextPlacement::CaretOrSelectionBounds(DTBounds* out) const {
    if (selStart == selEnd)
        CalculateCaretBounds(out);
    else
        CharRangeBounds(std::min(selStart, selEnd), std::max(selStart, selEnd), out);
}

void CTextPlacement::SelectAll() {
    DTBounds before;
    // Taken first, because the caret or the old selection vanishes once the indices change.
    CaretOrSelectionBounds(&before);
    selStart = 0;
    selEnd = UInt32(characters.size());
    RecomputeCaret();
    DTBounds after;
    if (characters.empty())
        CalculateCaretBounds(&after);
    else
        CharRangeBounds(selStart, selEnd, &after);
    before.Add(after);
    DrawBounds(before);
}

void CTextPlacement::Copy() {
    unsigned from, to;
    Ordered(from, to);
    // An empty selection leaves the clipboard as it is.
    if (from == to) return;
    write_text_scrap(Codes(from, to).c_str());
}

void CTextPlacement::Cut() {
    // The copy comes first, while the selected characters are still in the list.
    Copy();
    unsigned from, to;
    Ordered(from, to);
    if (from == to) return;
    rec_text_cut(selStart, selEnd);
    init_operations_undo(kUndoCut, nullptr);
    if (layer) add_undo_text_delete(layer, short(from), short(to), Codes(from, to).c_str());
    done_with_undo();
    DeleteSelection();
}

// Works like Cut but leaves the clipboard untouched.
void CTextPlacement::Clear() {
    unsigned from, to;
    Ordered(from, to);
    if (from == to) return;
    rec_text_clear(selStart, selEnd);
    init_operations_undo(kUndoClear, nullptr);
    if (layer) add_undo_text_delete(layer, short(from), short(to), Codes(from, to).c_str());
    done_with_undo();
    DeleteSelection();
}

void CTextPlacement::Paste() {
    Handle scrap = read_text_scrap();
    if (!scrap) return;
    // The clipboard's length is not trusted: what is longer than the limit is refused whole.
    const std::string text(*scrap, strnlen(*scrap, size_t(GetHandleSize(scrap))));
    // The text was copied into the string above, so the handle can go now; Paste owns it and frees
    // it on each path from here on. The handle's size bounds the search for a closing zero, so
    // none is required.
    DisposeHandle(scrap);
    if (text.size() > kTextByteLimit) {
        SysBeep(1);
        return;
    }
    PasteInner(text.c_str());
}

bool CTextPlacement::PasteInner(const char* text, bool user) {
    if (!text) return false;
    // Decoded and written again, so that malformed bytes become U+FFFD before they count.
    std::vector<UInt32> codes;
    // Holds the encoded form of what was decoded, so the limit, the recording and the undo data
    // all see the same text that is inserted.
    std::string clean;
    for (const char* p = text;;) {
        const UInt32 code = GetNextChar(p);
        if (!code) break;
        codes.push_back(code);
        char buf[4];
        char* q = buf;
        AppendChar(q, code);
        clean.append(buf, size_t(q - buf));
    }
    unsigned from, to;
    Ordered(from, to);
    // The whole paste is tested at once, so a text that is too long is refused before the
    // selection is deleted.
    if (ByteCount() - Codes(from, to).size() + clean.size() > kTextByteLimit) {
        SysBeep(1);
        return false;
    }
    if (user) {
        // The paste is recorded as one action; the loop below adds its characters with user off,
        // so they record nothing themselves.
        rec_text_paste(selStart, selEnd, clean.c_str());
        init_operations_undo(kUndoPaste, nullptr);
        if (from != to && layer) add_undo_text_delete(layer, short(from), short(to), Codes(from, to).c_str());
    }
    if (from != to) {
        selStart = from;
        selEnd = to;
        DeleteSelection();
    }
    if (user) {
        // One insertion covers the whole text, so a single undo step takes back the paste together
        // with the replaced selection.
        if (layer) add_undo_text_insert(layer, short(selStart), clean.c_str());
        done_with_undo();
    }
    DTBounds before;
    GetDisplayBounds(&before);
    // Each call leaves the caret behind its character, so the codes arrive in order, and code 13
    // becomes a line break. An empty text merely deletes the selection.
    for (UInt32 code : codes) {
        DTBounds r;
        if (AddAnotherCharacter(long(code), r, false) < 0) break;
    }
    DTBounds after;
    GetDisplayBounds(&after);
    before.Add(after);
    DrawBounds(before);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Properties

void CTextPlacement::SetFont(CFont* f) {
    font = f;
    // A new font may fail where the old one did not, so one alert is allowed again.
    gDisplayMessage = true;
    for (CCharacter* c : characters)
        if (c->Code() != 13) c->SetFont(f);
    UpdateProperties();
}

bool CTextPlacement::SetLeading(float l) {
    leading = l;
    return UpdateProperties();
}

// Tracking is part of the step after each glyph, so the whole text is laid out again.
bool CTextPlacement::SetTracking(float t) {
    tracking = t;
    return UpdateProperties();
}

void CTextPlacement::ColorChange(const CPixel& c) {
    for (CCharacter* ch : characters) ch->SetColor(c);
    // Kept for characters added later, which take their colour from here. No layout or redraw is
    // requested.
    fColor = c;
}

void CTextPlacement::SetOpacity(float o) {
    // The layout applies this value again to each character, including new ones.
    fOpacity = o;
    for (CCharacter* c : characters) c->SetOpacity(o);
}

// ---------------------------------------------------------------------------------------------
// Caret, selection and hit testing

void CTextPlacement::RecomputeCaret() {
    // Without characters there is no position to read, so caret and pen fall back to the origin.
    if (characters.empty()) {
        caretPoint = pen = origin;
        selStart = selEnd = 0;
        return;
    }
    if (selStart >= characters.size()) {
        const CCharacter* last = characters.back();
        // Behind a closing line break the caret stands at the start of the next line. Otherwise it
        // follows the last glyph and its tracking: position 100, width 20 and tracking 0.1 give
        // 123.6.
        if (last->Code() == 13)
            caretPoint = Vector2D(origin.x, lineStart.y);
        else
            caretPoint = Vector2D(last->Position().x + last->GetWidth() + 36 * tracking,
                                  last->Position().y);
    } else {
        caretPoint = characters[selStart]->Position();
    }
    // The append path in AddAnotherCharacter continues from the pen, so the pen must follow the
    // caret.
    pen = caretPoint;
}

// Indices past the end are held to it, but their order is kept; Ordered sorts them where an edit
// needs it.
void CTextPlacement::SetSelection(unsigned start, unsigned end) {
    const unsigned n = unsigned(characters.size());
    selStart = std::min(start, n);
    selEnd = std::min(end, n);
    RecomputeCaret();
}

void CTextPlacement::SetCaretPos(unsigned index) {
    selStart = selEnd = std::min(index, unsigned(characters.size()));
    RecomputeCaret();
}

// Meant to be called repeatedly: it does nothing while characters are selected or before the next
// change is due.
void CTextPlacement::BlinkCaret() {
    if (selStart != selEnd) return;
    const UInt32 now = TickCount();
    if (now < nextBlinkTick) return;
    // Counted from now, not from the missed moment, so a late call causes one change instead of
    // several in a row.
    nextBlinkTick = now + kBlinkTicks;
    caretVisible = !caretVisible;
    DTBounds b;
    CalculateCaretBounds(&b);
    DrawBounds(b);
}

// Codes 28 and 29 are the Mac left and right arrow keys. With a selection from 3 to 7 they
// collapse it to 3 or 7; without one they move the caret by one character, stopping at the ends of
// the text.
void CTextPlacement::MoveCaret(char key) {
    DTBounds region;
    const bool selection = selStart != selEnd;
    if (key == 28) {
        if (selection) {
            CharRangeBounds(std::min(selStart, selEnd), std::max(selStart, selEnd), &region);
            selEnd = selStart;
        } else {
            // The old area is read from caretPoint, which changes in RecomputeCaret below.
            CalculateCaretBounds(&region);
            if (selStart > 0) selStart = selEnd = selStart - 1;
        }
    } else if (key == 29) {
        if (selection) {
            CharRangeBounds(std::min(selStart, selEnd), std::max(selStart, selEnd), &region);
            selStart = selEnd;
        } else {
            CalculateCaretBounds(&region);
            if (selStart < characters.size()) selStart = selEnd = selStart + 1;
        }
    } else {
        return;
    }
    RecomputeCaret();
    InitCaretBlink();
    DTBounds caret;
    CalculateCaretBounds(&caret);
    region.Add(caret);
    DrawBounds(region);
}

// Returns the index whose position on the baseline, once mapped, lies nearest to the point; the
// result runs from 0 to the number of characters. With characters at 0, 20 and 40, each 20 wide,
// and an identity mapping, a click at 52 is 12 from the third and 8 from the end, so the result is
// 3.
unsigned CTextPlacement::FindInsertionPoint(const Vector2D& point) const {
    if (characters.empty()) return 0;
    const bool rigid = Rigid();
    unsigned best = 0;
    float bestDistance = 0;
    for (unsigned i = 0; i < characters.size(); ++i) {
        Vector2D q;
        const Vector2D at = characters[i]->Position();
        (rigid ? Based(at) : Default()).TransformPoint(at, q);
        const float d = Dist(point, q);
        // Of equally near positions the first is kept.
        if (i == 0 || d < bestDistance) best = i, bestDistance = d;
    }
    const CCharacter* last = characters.back();
    // The place behind the text, worked out as RecomputeCaret does it, so that a click there finds
    // the caret position it would produce.
    const Vector2D e = last->Code() == 13
                           ? Vector2D(origin.x, lineStart.y)
                           : Vector2D(last->Position().x + 36 * tracking + last->GetWidth(),
                                      last->Position().y);
    Vector2D q;
    (rigid ? Based(last->Position()) : Default()).TransformPoint(e, q);
    return Dist(point, q) < bestDistance ? unsigned(characters.size()) : best;
}

// Finds the stretch without whitespace around an index. In "ab cd", index 4 gives 3 to 5; index 2,
// on the space, gives 0 to 2, the word before it.
void CTextPlacement::WordSearch(unsigned index, unsigned& start, unsigned& end) const {
    const unsigned n = unsigned(characters.size());
    index = std::min(index, n);
    end = index;
    unsigned i = 0;
    start = 0;
    if (index > 0) {
        for (i = index - 1;; --i) {
            start = i;
            // The index is unsigned, so the loop has to stop at 0 before it is lowered again.
            if (is_whitespace(characters[i]->Code()) || i == 0) break;
        }
    }
    // The walk back ended on whitespace, so the word begins one further on.
    if (i < n && is_whitespace(characters[i]->Code())) start = i + 1;
    if (end < n && !is_whitespace(characters[end]->Code()))
        while (end < n && !is_whitespace(characters[end]->Code())) ++end;
}

// Compares each axis by itself, so the second click may lie anywhere in a square reaching 3 units
// to each side.
bool CTextPlacement::Near(const Vector2D& a, const Vector2D& b) {
    return std::fabs(a.x - b.x) <= 3 && std::fabs(a.y - b.y) <= 3;
}

// One step of a drag: the anchor stays and the other end moves from previous to h. With anchor 2,
// previous 5 and h 8 the selection becomes 2 to 8, and the boxes of characters 5 to 7 are redrawn.
void CTextPlacement::ExtendTo(unsigned h, unsigned& previous, unsigned anchor) {
    if (h == previous) return;
    DTBounds region;
    region.Nullify();
    // The selection was empty until now, so the caret on screen has to be erased.
    if (previous == anchor) {
        DTBounds b;
        CalculateCaretBounds(&b);
        region.Add(b);
    }
    // The drag is back at its anchor: the selection is empty again and the caret reappears.
    if (h == anchor) {
        selStart = selEnd = h;
        RecomputeCaret();
        DTBounds b;
        CalculateCaretBounds(&b);
        region.Add(b);
    } else {
        caretVisible = true;
        // Stored in ascending order whichever way the mouse went.
        selStart = std::min(h, anchor);
        selEnd = std::max(h, anchor);
    }
    DTBounds b;
    CharRangeBounds(std::min(h, previous), std::max(h, previous), &b);
    region.Add(b);
    DrawBounds(region);
    previous = h;
}

bool CTextPlacement::SelectionDown(const Vector2D& point, UInt32 modifiers, GrafPort* port) {
    canvas* doc = fText ? fText->GetCanvas() : nullptr;
    if (port) SetPort(port);
    // The mouse in the document while the button is down, read from the window's events.
    auto track = [doc, port](Vector2D& mouse) {
        Point where;
        MouseTrackingResult r = kMouseTrackingMouseUp;
        // A tracking error ends the drag just as releasing the button does.
        if (TrackMouseLocation(port, &where, &r) != noErr || r == kMouseTrackingMouseUp)
            return false;
        if (doc) {
            CFixedPoint2 f;
            doc->_window_point_to_picture_fixed(&where, &f);
            // The document reports 16.16 picture coordinates. Without a document the mouse
            // variable keeps its last value.
            mouse = Vector2D(float(f.x / 65536.0), float(f.y / 65536.0));
        }
        return true;
    };
    // Bit 0x200 is the shift key in Mac event modifiers.
    return SelectionDown(point, (modifiers & 0x200) != 0, track);
}

bool CTextPlacement::SelectionDown(const Vector2D& point, bool shift,
                                   const std::function<bool(Vector2D&)>& track) {
    // A click outside the text box changes nothing, and the caller learns this from the result.
    if (!PointInsideTextBox(point)) return false;
    const UInt32 now = TickCount();
    unsigned anchor = 0, previous = 0;
    Vector2D mouse = point;
    if (shift) {
        const unsigned h = FindInsertionPoint(point);
        // With shift, the end nearer to the click moves and the other is the anchor. For a
        // selection from 4 to 10, a click at 9 moves the end and keeps 4; a click at 7 is equally
        // far from both and moves the start.
        const unsigned s = std::min(selStart, selEnd), e = std::max(selStart, selEnd);
        if (h > e) {
            anchor = s, previous = e;
        } else if (h < s) {
            anchor = e, previous = s;
        } else if (std::abs(long(e) - long(h)) < std::abs(long(s) - long(h))) {
            anchor = s, previous = e;
        } else {
            anchor = e, previous = s;
        }
        ExtendTo(h, previous, anchor);
        while (track && track(mouse)) ExtendTo(FindInsertionPoint(mouse), previous, anchor);
    } else if (now < lastClickTick + GetDoubleTime() && Near(point, lastClickPoint)) {
        lastClickPoint = point;
        lastClickTick = 0;  // a third click starts afresh
        // A second click close in time and place selects the word at the click.
        const unsigned a = FindInsertionPoint(point);
        unsigned ws, we;
        WordSearch(a, ws, we);
        // The caret the first click left (or the selection before it) goes with the old area.
        DTBounds region;
        CaretOrSelectionBounds(&region);
        selStart = ws, selEnd = we;
        RecomputeCaret();
        DTBounds b;
        CharRangeBounds(ws, we, &b);
        region.Add(b);
        DrawBounds(region);
        unsigned last = a;
        // Dragging on after a double click extends by whole words.
        while (track && track(mouse)) {
            const unsigned v = FindInsertionPoint(mouse);
            if (v == last) continue;
            unsigned vs, ve;
            WordSearch(v, vs, ve);
            // The first word always stays selected: with 3 to 5 chosen first and the mouse in a
            // word from 6 to 9, the selection is 3 to 9.
            const unsigned ns = std::min(ws, vs), ne = std::max(we, ve);
            if (ns != selStart || ne != selEnd) {
                DTBounds old;
                CharRangeBounds(selStart, selEnd, &old);
                selStart = ns, selEnd = ne;
                RecomputeCaret();
                DTBounds nb;
                CharRangeBounds(ns, ne, &nb);
                old.Add(nb);
                DrawBounds(old);
            }
            last = v;
        }
    } else {
        // A plain click sets the caret and notes its place and time, against which the next click
        // is judged. Dragging then extends from here.
        lastClickPoint = point;
        lastClickTick = now;
        const unsigned h = FindInsertionPoint(point);
        DTBounds old;
        CaretOrSelectionBounds(&old);
        anchor = previous = h;
        selStart = selEnd = h;
        RecomputeCaret();
        DTBounds b;
        CalculateCaretBounds(&b);
        old.Add(b);
        DrawBounds(old);
        while (track && track(mouse)) ExtendTo(FindInsertionPoint(mouse), previous, anchor);
    }
    // When nothing ended up selected, the caret is shown at once and its interval restarted.
    if (selStart == selEnd) {
        InitCaretBlink();
        DTBounds b;
        CalculateCaretBounds(&b);
        DrawBounds(b);
    }
    return true;
}

// Tells whether a ray from the point towards greater x crosses the edge from a to b; the sign
// gives the edge's direction. Level edges do not count.
short CTextPlacement::FindCrossing(const Vector2D& point, const Vector2D& a, const Vector2D& b) {
    if (a.y == b.y) return 0;
    const Vector2D& top = a.y > b.y ? a : b;
    const Vector2D& bottom = a.y > b.y ? b : a;
    if ((point.x > a.x && point.x > b.x) || point.y < bottom.y || point.y > top.y) return 0;
    const short crossing = a.y > b.y ? -1 : 1;
    // The end with the smaller y is left out and the other counts, so a corner between two edges
    // running on in the same vertical direction is crossed once, not twice.
    if (point.x < a.x && point.x < b.x) return point.y == bottom.y ? 0 : crossing;
    // The sign tells on which side of the edge the point lies. For an edge from (10, 10) to (0,
    // 0), the point (2, 5) gives 80 - 50 = 30 and crosses; (8, 5) gives 20 - 50 = -30 and does
    // not.
    const double z = double(point.x - top.x) * (bottom.y - top.y) -
                     double(point.y - top.y) * (bottom.x - top.x);
    if (z == 0 || point.y == bottom.y || !(z > 0)) return 0;
    return crossing;
}

// Adds the crossings of an edge that the mapping may bend. The running count is shared by the four
// edges of the box, and an odd total means the point is inside.
void CTextPlacement::PITBTransformedLine(const Vector2D& point, short& crossings, const Vector2D& a,
                                         const Vector2D& b, const DTFullTransform& t,
                                         int depth) const {
    Vector2D P, Q, M;
    t.TransformPoint(a, P);
    t.TransformPoint(b, Q);
    t.TransformPoint(Mid(a, b), M);
    if (!Finite(P) || !Finite(Q) || !Finite(M)) return;
    // Flat enough once the mapped middle is within a quarter unit of the chord's middle. The depth
    // limit ends the recursion where that never happens.
    if (Dist(Mid(P, Q), M) < 0.25f || depth >= kMaxBendDepth) {
        crossings = short(crossings + std::abs(FindCrossing(point, P, Q)));
        return;
    }
    // The halving is done before the mapping, because the middle of the mapped chord need not lie
    // on the bent edge.
    const Vector2D m = Mid(a, b);
    PITBTransformedLine(point, crossings, a, m, t, depth + 1);
    PITBTransformedLine(point, crossings, m, b, t, depth + 1);
}

void CTextPlacement::CharacterBox(size_t i, Vector2D corners[4]) const {
    const CCharacter* c = characters[i];
    const float L = LineHeight();
    float w = c->GetWidth();
    // The box reaches to where the next character starts, tracking and kerning included, so
    // neighbouring selection boxes meet without gaps.
    if (i + 1 < characters.size()) {
        const CCharacter* next = characters[i + 1];
        if (next->Code() != 13) w += 36 * tracking;
        if (c->GetFont())
            w += float(c->GetFont()->GetKerningOffset(UInt32(c->Code()), UInt32(next->Code()))) /
                 65536.0f * 36.0f;
    }
    const Vector2D p = c->Position();
    // Three quarters of the line height lie above the baseline and one quarter below: height 40 at
    // y 100 spans 70 to 110. The corners go round the box from top left, and callers rely on 0 and
    // 2 being opposite.
    corners[0] = {p.x, p.y - 0.75f * L};
    corners[1] = {p.x + w, p.y - 0.75f * L};
    corners[2] = {p.x + w, p.y + 0.25f * L};
    corners[3] = {p.x, p.y + 0.25f * L};
}

bool CTextPlacement::PointInsideTextBox(const Vector2D& point) const {
    const short mode = fCurve ? fCurve->GetCurveMode() : 0;
    auto odd = [&point](const Vector2D q[4]) {
        short n = 0;
        // The modulo closes the outline from the last corner back to the first.
        for (int k = 0; k < 4; ++k) n = short(n + std::abs(FindCrossing(point, q[k], q[(k + 1) % 4])));
        return (n & 1) != 0;
    };
    if (mode == 2) {
        float px = 1, py = 1;
        OneScreenPixel(&px, &py);
        for (size_t i = 0; i < characters.size(); ++i) {
            if (characters[i]->Code() == 13) continue;
            Vector2D c[4];
            CharacterBox(i, c);
            // Each corner moves outwards by one screen pixel before the mapping, so narrow
            // characters are easier to hit.
            c[0] = c[0] + Vector2D(-px, -py), c[1] = c[1] + Vector2D(px, -py);
            c[2] = c[2] + Vector2D(px, py), c[3] = c[3] + Vector2D(-px, py);
            const DTFullTransform t = Based(characters[i]->GetMiddlePoint());
            for (Vector2D& q : c) t.TransformPoint(q, q);
            if (odd(c)) return true;
        }
        return false;
    }
    DTBounds B;
    CalculatePlacementSpaceTextBounds(B);
    Vector2D c[4];
    B.GetPoints(c[0], c[1], c[2], c[3]);
    const DTFullTransform t = Default();
    // Mode 0 keeps the edges straight, so mapping the four corners is enough; the remaining modes
    // need their edges subdivided.
    if (mode == 0) {
        for (Vector2D& q : c) t.TransformPoint(q, q);
        return odd(c);
    }
    short n = 0;
    for (int k = 0; k < 4; ++k) PITBTransformedLine(point, n, c[k], c[(k + 1) % 4], t);
    return (n & 1) != 0;
}

// ---------------------------------------------------------------------------------------------
// Bounds

void CTextPlacement::GetTextBoundsNoBlur(DTBounds& out) {
    out.Nullify();
    for (CCharacter* c : characters) out.Add(c->BoundsAfterCurveTransform());
}

void CTextPlacement::GetTextDisplayBounds(DTBounds& out) {
    GetTextBoundsNoBlur(out);
    DefocusOutsize(&out, false);
}

void CTextPlacement::GetShadowDisplayBounds(DTBounds& out) {
    GetTextBoundsNoBlur(out);
    // The bounds are already in picture space here, so the shadow offset is applied after the
    // curve.
    out.Translate(fShadowOffset);
    DefocusOutsize(&out, true);
}

// Maps unit steps from the origin and inverts their lengths, giving the placement distance that
// covers one picture unit. A mapping that enlarges four times gives 0.25; a zero or non-finite
// length gives 1.
void CTextPlacement::OneDatabasePixel(float& dx, float& dy) const {
    const DTFullTransform t = Default();
    Vector2D P, X, Y;
    t.TransformPoint(origin, P);
    t.TransformPoint(origin + Vector2D(1, 0), X);
    t.TransformPoint(origin + Vector2D(0, 1), Y);
    const float lx = Dist(X, P), ly = Dist(Y, P);
    dx = lx > 0 && std::isfinite(lx) ? 1 / lx : 1;
    dy = ly > 0 && std::isfinite(ly) ? 1 / ly : 1;
}

void CTextPlacement::CalculateCaretBounds(DTBounds* out) const {
    const float L = LineHeight();
    const DTFullTransform t = Default();
    Vector2D a, b;
    t.TransformPoint(Vector2D(caretPoint.x, caretPoint.y - 0.75f * L), a);
    t.TransformPoint(Vector2D(caretPoint.x, caretPoint.y + 0.25f * L), b);
    out->Nullify();
    out->AddPoint(a);
    out->AddPoint(b);
    // Shown in a window, one screen pixel round the line.
    const float s = WindowScale();
    // A negative inset enlarges: at a window scale of 2, half a picture unit is added on each
    // side. Without that margin an upright caret would have no width.
    if (s > 0) out->Inset(-1.0f / s, -1.0f / s);
}

void CTextPlacement::CalculateCaretBoundsPoints(Vector2D& p1, Vector2D& p2, Vector2D& p3,
                                                Vector2D& p4) const {
    const float L = LineHeight();
    float px = 1, py = 1;
    OneScreenPixel(&px, &py);
    const DTFullTransform t = Default();
    const Vector2D c = caretPoint;
    t.TransformPoint(Vector2D(c.x, c.y - 0.75f * L), p1);
    t.TransformPoint(Vector2D(c.x + px, c.y - 0.75f * L), p2);
    t.TransformPoint(Vector2D(c.x + px, c.y + 0.25f * L), p3);
    t.TransformPoint(Vector2D(c.x, c.y + 0.25f * L), p4);
}

void CTextPlacement::CalculateOriginBounds(DTBounds* out) const {
    // Dividing by the text's own scale keeps the marker's size independent of it: line height 40
    // and scale 2 give arms of 3 units, which the mapping brings back to 6.
    const float scale = fTransform.GetScale();
    const float s = 0.15f * LineHeight() / (scale > 0 ? scale : 1);
    const DTFullTransform t = Default();
    out->Nullify();
    for (const Vector2D& p : {Vector2D(origin.x, origin.y - s), Vector2D(origin.x, origin.y + s),
                              Vector2D(origin.x - s, origin.y), Vector2D(origin.x + s, origin.y)}) {
        Vector2D q;
        t.TransformPoint(p, q);
        out->AddPoint(q);
    }
}

// The range is half-open and must be ascending; an empty or reversed one leaves the bounds null.
// Callers therefore sort the selection first.
void CTextPlacement::CharRangeBounds(unsigned start, unsigned end, DTBounds* out) const {
    out->Nullify();
    const bool rigid = Rigid();
    for (unsigned i = start; i < end && i < characters.size(); ++i) {
        Vector2D c[4];
        CharacterBox(i, c);
        const DTFullTransform t = rigid ? Based(characters[i]->GetMiddlePoint()) : Default();
        for (Vector2D& q : c) {
            t.TransformPoint(q, q);
            out->AddPoint(q);
        }
    }
}

void CTextPlacement::CalculatePlacementSpaceTextBounds(DTBounds& out) const {
    const float L = LineHeight();
    float px = 1, py = 1;
    OneScreenPixel(&px, &py);
    const Vector2D o = origin;
    if (characters.empty()) {
        // An empty text still gets a box one line high and at least a pixel wide, so that it can
        // be seen and clicked.
        out = DTBounds{o.x, o.y - 0.75f * L, std::max(o.x, caretPoint.x + px), lineStart.y + 0.25f * L};
    } else {
        out.Nullify();
        for (size_t i = 0; i < characters.size(); ++i) {
            const Vector2D p = characters[i]->Position();
            if (characters[i]->Code() == 13) {
                // A break adds its line's full height at zero width, so empty lines count in the
                // box.
                out.AddPoint(Vector2D(p.x, p.y - 0.75f * L));
                out.AddPoint(Vector2D(p.x, p.y + 0.25f * L));
                continue;
            }
            Vector2D c[4];
            CharacterBox(i, c);
            for (const Vector2D& q : c) out.AddPoint(q);
        }
        // Behind a closing break there is a line without characters where the caret stands, and it
        // has to be inside the box.
        if (characters.back()->Code() == 13) {
            const float y = characters.back()->Position().y + L;
            out.AddPoint(Vector2D(o.x, y - 0.75f * L));
            out.AddPoint(Vector2D(o.x, y + 0.25f * L));
        }
    }
    // Leaves a margin of three screen pixels round the text.
    out.Inset(-3 * px, -3 * py);
}

void CTextPlacement::TransformedLinePictureBounds(const Vector2D& a, const Vector2D& b,
                                                  const DTFullTransform& t, const DTAffine2D& view,
                                                  DTBounds& out, int depth) const {
    Vector2D ta, tb, tm;
    t.TransformPoint(a, ta);
    t.TransformPoint(b, tb);
    t.TransformPoint(Mid(a, b), tm);
    Vector2D P = ta, Q = tb, M = tm;
    view.Transform(P);
    view.Transform(Q);
    view.Transform(M);
    // Flatness is judged in view pixels while the points added are in picture units, so the
    // subdivision gets finer as the user zooms in. Segments with non-finite points are not divided
    // further.
    if (!Finite(P) || !Finite(Q) || !Finite(M) || depth >= kMaxBendDepth ||
        Dist(Mid(P, Q), M) < kFlatness) {
        out.AddPoint(ta);
        out.AddPoint(tb);
        return;
    }
    const Vector2D m = Mid(a, b);
    TransformedLinePictureBounds(a, m, t, view, out, depth + 1);
    TransformedLinePictureBounds(m, b, t, view, out, depth + 1);
}

void CTextPlacement::CalculateTextBoxBounds(DTBounds* out, const DTAffine2D& view) const {
    const short mode = fCurve ? fCurve->GetCurveMode() : 0;
    DTBounds B;
    CalculatePlacementSpaceTextBounds(B);
    out->Nullify();
    // The choice follows PointInsideTextBox: one mapped box for mode 0, a box for each character
    // in mode 2, and subdivided edges for the rest.
    if (mode == 0) {
        Default().TransformBounds(B, *out);
    } else if (mode == 2) {
        float px = 1, py = 1;
        OneScreenPixel(&px, &py);
        for (size_t i = 0; i < characters.size(); ++i) {
            if (characters[i]->Code() == 13) continue;
            Vector2D c[4];
            CharacterBox(i, c);
            DTBounds box{c[0].x, c[0].y, c[2].x, c[2].y};
            box.Inset(-px, -py);
            DTBounds mapped;
            Based(characters[i]->GetMiddlePoint()).TransformBounds(box, mapped);
            out->Add(mapped);
        }
    } else {
        Vector2D c[4];
        B.GetPoints(c[0], c[1], c[2], c[3]);
        const DTFullTransform t = Default();
        for (int k = 0; k < 4; ++k) TransformedLinePictureBounds(c[k], c[(k + 1) % 4], t, view, *out);
    }
}

void CTextPlacement::CalculatePlacementBounds(DTBounds& out) const {
    out.Nullify();
    for (const CCharacter* c : characters) {
        DTBounds b;
        c->PlacementBounds(b);
        out.Add(b);
    }
}

// Covers the text, its shadow and the overlays. Edits take it before and after a change, and the
// union erases the old state and shows the new one.
void CTextPlacement::GetDisplayBounds(DTBounds* out) {
    GetTextDisplayBounds(*out);
    if (fShadowOn) {
        DTBounds s;
        GetShadowDisplayBounds(s);
        out->Add(s);
    }
    DTBounds b;
    CalculateCaretBounds(&b);
    out->Add(b);
    CalculateOriginBounds(&b);
    out->Add(b);
    const CanvasTransforms* w = fText ? fText->GetWindowTransforms() : nullptr;
    // The text box and the path are measured with the window's view, so they are left out when
    // there is no window.
    if (!w) return;
    DTAffine2D view;
    view.Init(&w->picture_to_window);
    CalculateTextBoxBounds(&b, view);
    out->Add(b);
    fCurve->BezierPictureBounds(b, view.GetScale());
    out->Add(b);
}

// ---------------------------------------------------------------------------------------------
// Overlays

namespace {

// Picture pixels of the drawing: the view moved so that clip's top-left is (0, 0).
DTAffine2D Local(const DTAffine2D& view, const CRect& clip) {
    DTAffine2D local = view;
    // With a clip starting at left 100 and top 50, the view point (130, 60) becomes (30, 10).
    local.Translate(Vector2D(float(-clip.left), float(-clip.top)));
    return local;
}

// The clip in those pixels, where the lines are clipped.
CRect LocalClip(const CRect& clip) { return CRect(0, 0, clip.bottom - clip.top, clip.right - clip.left); }

bool Meets(const DTBounds& b, const CRect& clip) {
    CRect r;
    b.ConvertToRect(&r);
    // Areas that merely touch the clip's edge do not meet it.
    return !b.Null() && r.left < clip.right && r.right > clip.left && r.top < clip.bottom &&
           r.bottom > clip.top;
}

}  // namespace

bool CTextPlacement::RenderSelectionIntoPicture(CPicture* picture, const CRect& clip,
                                                const DTAffine2D& view) {
    // Drawn in this order, the selection lies beneath the origin marker, the box and the path.
    RenderCaretIntoPicture(picture, clip, view);
    RenderOriginIntoPicture(picture, clip, view);
    RenderTextBoundsIntoPicture(picture, clip, view);
    // The path's handles take the picture as starting at the view's origin.
    fCurve->RenderBezierIntoPicture(picture, LocalClip(clip), Local(view, clip));
    return true;
}


void CTextPlacement::RenderCaretIntoPicture(CPicture* picture, const CRect& clip,
                                            const DTAffine2D& view) {
    if (selStart == selEnd) {
        if (!caretVisible) return;
        DTFullTransform t = Default();
        // In mode 2 the caret takes the mapping of the character it stands before, or at the end
        // of the text one based on the last character's right edge.
        if (Rigid() && !characters.empty()) {
            const CCharacter* c = selStart < characters.size() ? characters[selStart] : characters.back();
            t = Based(selStart < characters.size()
                          ? c->Position()
                          : c->Position() + Vector2D(c->GetWidth(), 0));
        }
        const float L = LineHeight();
        Vector2D a, b;
        t.TransformPoint(Vector2D(caretPoint.x, caretPoint.y - 0.75f * L), a);
        t.TransformPoint(Vector2D(caretPoint.x, caretPoint.y + 0.25f * L), b);
        DTBounds box{1, 1, 0, 0};
        box.AddPoint(a);
        box.AddPoint(b);
        const float s = view.GetScale() > 0 ? 1 / view.GetScale() : 1;
        // An upright line has no width, so the box grows by one view pixel on each side before it
        // is tested against the clip.
        box.Inset(-s, -s);
        view.TransformBounds(&box);
        if (!Meets(box, clip)) return;
        fDestRect = clip;
        CRect lineClip = LocalClip(clip);
        CAALine line;
        line.SetContext(picture, &lineClip);
        const DTAffine2D local = Local(view, clip);
        // Up to here the end points are picture coordinates; the line is drawn in pixels counted
        // from the clip's corner.
        local.Transform(a);
        local.Transform(b);
        line.LineTo(a.x, a.y, b.x, b.y, kLineStrength, kOverlayColour);
        return;
    }
    if (selStart > selEnd) return;
    const short mode = fCurve ? fCurve->GetCurveMode() : 0;
    for (unsigned i = selStart; i < selEnd && i < characters.size(); ++i) {
        if (characters[i]->Code() == 13) continue;
        Vector2D c[4];
        CharacterBox(i, c);
        // In these modes the mapped corners still describe the shape, so they are mapped here and
        // passed on. Other modes pass the plain corners with the transformation, since the sides
        // may bend.
        if (mode == 0 || mode == 2) {
            const DTFullTransform t = mode == 2 ? Based(characters[i]->GetMiddlePoint()) : Default();
            DTBounds box{1, 1, 0, 0};
            for (Vector2D& q : c) {
                t.TransformPoint(q, q);
                box.AddPoint(q);
            }
            DTRenderQuadrilateralIntoPicture(the_scan_converter, &box, &c[0], &c[1], &c[2], &c[3],
                                             Pixel(kSelectionColour), 1.0f, 11, &view, picture,
                                             &clip);
        } else {
            DTBounds box{c[0].x, c[0].y, c[2].x, c[2].y};
            const DTFullTransform t = Default();
            DTRenderTransformedQuadrilateralIntoPicture(the_scan_converter, &box, &c[0], &c[1],
                                                        &c[2], &c[3], Pixel(kSelectionColour),
                                                        1.0f, 11, &t, &view, picture, &clip);
        }
    }
}

void CTextPlacement::RenderOriginIntoPicture(CPicture* picture, const CRect& clip,
                                             const DTAffine2D& view) {
    // The view's scale is included here, so the marker keeps its size in the window at any zoom.
    const float scale = fTransform.GetScale() * view.GetScale();
    const float s = 0.15f * LineHeight() / (scale > 0 ? scale : 1);
    const DTFullTransform t = Default();
    Vector2D p[4] = {{origin.x, origin.y - s}, {origin.x, origin.y + s}, {origin.x - s, origin.y},
                     {origin.x + s, origin.y}};
    DTBounds box{1, 1, 0, 0};
    for (Vector2D& q : p) {
        t.TransformPoint(q, q);
        // The view is applied to a copy, because the points themselves must stay in picture units
        // for the local transformation below.
        Vector2D v = q;
        view.Transform(v);
        box.AddPoint(v);
    }
    if (!Meets(box, clip)) return;
    fDestRect = clip;
    CRect lineClip = LocalClip(clip);
    CAALine line;
    line.SetContext(picture, &lineClip);
    const DTAffine2D local = Local(view, clip);
    for (Vector2D& q : p) local.Transform(q);
    line.LineTo(p[0].x, p[0].y, p[1].x, p[1].y + 1, kLineStrength, kOverlayColour);
    line.LineTo(p[2].x, p[2].y, p[3].x + 1, p[3].y, kLineStrength, kOverlayColour);
}

void CTextPlacement::RenderTextBoundsIntoPicture(CPicture* picture, const CRect& clip,
                                                 const DTAffine2D& view) {
    const short mode = fCurve ? fCurve->GetCurveMode() : 0;
    float px = 1, py = 1;
    OneScreenPixel(&px, &py);
    DTBounds B;
    CalculatePlacementSpaceTextBounds(B);
    if (mode == 0) {
        const DTFullTransform t = Default();
        DTRenderHollowRectIntoPicture(the_scan_converter, &B, &t, px, py, Pixel(kOverlayColour),
                                      1.0f, 0, &view, picture, &clip);
    } else if (mode == 2) {
        // Each character gets its own frame, since in mode 2 no single box follows the text; line
        // breaks get none.
        for (size_t i = 0; i < characters.size(); ++i) {
            if (characters[i]->Code() == 13) continue;
            Vector2D c[4];
            CharacterBox(i, c);
            DTBounds box{c[0].x, c[0].y, c[2].x, c[2].y};
            box.Inset(-px, -py);
            const DTFullTransform t = Based(characters[i]->GetMiddlePoint());
            DTRenderHollowRectIntoPicture(the_scan_converter, &box, &t, px, py,
                                          Pixel(kOverlayColour), 1.0f, 0, &view, picture, &clip);
        }
    } else {
        DTBounds mapped;
        Default().TransformBounds(B, mapped);
        view.TransformBounds(&mapped);
        if (!Meets(mapped, clip)) return;
        fDestRect = clip;
        CRect lineClip = LocalClip(clip);
        CAALine line;
        line.SetContext(picture, &lineClip);
        const DTAffine2D local = Local(view, clip);
        Vector2D c[4];
        B.GetPoints(c[0], c[1], c[2], c[3]);
        const DTFullTransform t = Default();
        // Bent edges are drawn piece by piece, with the local view so that they land in the clip's
        // own pixels.
        for (int k = 0; k < 4; ++k) DrawTransformedLine(line, c[k], c[(k + 1) % 4], t, local);
    }
}

void CTextPlacement::DrawTransformedLine(CAALine& line, const Vector2D& a, const Vector2D& b,
                                         const DTFullTransform& t, const DTAffine2D& view,
                                         int depth) const {
    Vector2D P, Q, M;
    t.TransformPoint(a, P);
    t.TransformPoint(b, Q);
    t.TransformPoint(Mid(a, b), M);
    view.Transform(P);
    view.Transform(Q);
    view.Transform(M);
    // A piece with a non-finite point is dropped, while the rest of the edge is still drawn.
    if (!Finite(P) || !Finite(Q) || !Finite(M)) return;
    // The gap is measured in drawn pixels, so a curve looks equally smooth at any zoom; nearly
    // straight edges need a single line.
    if (Dist(Mid(P, Q), M) < kFlatness || depth >= kMaxBendDepth) {
        line.LineTo(P.x, P.y, Q.x, Q.y, kLineStrength, kOverlayColour);
        return;
    }
    const Vector2D m = Mid(a, b);
    DrawTransformedLine(line, a, m, t, view, depth + 1);
    DrawTransformedLine(line, m, b, t, view, depth + 1);
}

// ---------------------------------------------------------------------------------------------
// Rendering

bool CTextPlacement::RenderIntoMask(const Vector2D& offset, CMask8* mask, const CRect& rect,
                                    const DTAffine2D& view) {
    for (CCharacter* c : characters) c->RenderIntoMask(offset, mask, rect, view);
    return true;
}

bool CTextPlacement::RenderShadow(CPicture* picture, const CRect& rect, const DTAffine2D& view,
                                  bool layerMode, bool special) {
    // Stops at the first character that fails; those before it are already in the picture.
    for (CCharacter* c : characters)
        if (!c->RenderIntoPictureShadow(picture, rect, view, fShadowColor, fShadowOpacity,
                                        fShadowMethod, layerMode, special))
            return false;
    return true;
}

void CTextPlacement::RenderShadowMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) {
    for (CCharacter* c : characters) c->RenderIntoMaskShadow(mask, rect, view);
}

bool CTextPlacement::RenderBody(CPicture* picture, const CRect& rect, const DTAffine2D& view,
                                bool layerMode, bool special) {
    for (CCharacter* c : characters) {
        // The inside shadow is mixed in per character from fShadowMask, which must be current by
        // then. In layer mode the plain drawing is used instead.
        const bool ok = fInsideShadow && !layerMode
                            ? c->RenderInsideShadowIntoPicture(picture, rect, view, fMethod,
                                                               fShadowMask, &fShadowMaskRect,
                                                               fShadowColor, fShadowOpacity,
                                                               fShadowMethod)
                            : c->RenderIntoPicture(picture, rect, view, fMethod, layerMode, special);
        if (!ok) return false;
    }
    return true;
}

void CTextPlacement::RenderBodyMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) {
    // The body's mask is the plain mask without an offset.
    RenderIntoMask(Vector2D(0, 0), mask, rect, view);
}

int CTextPlacement::GenerateShapesBody(canvas* doc, cruiser_group* group) {
    // The characters add their shapes to the same group, in text order.
    for (CCharacter* c : characters) c->GenerateShapesBody(doc, group, fMethod);
    return 0;
}

int CTextPlacement::GenerateShapesShadow(canvas* doc, cruiser_group* group) {
    for (CCharacter* c : characters)
        c->GenerateShapesShadow(doc, group, fShadowMethod, fShadowColor, fShadowOpacity);
    return 0;
}
