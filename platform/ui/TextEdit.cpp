/*
 * Keeps the text of an editable field as UTF-8, breaks it into lines, draws it and changes it by
 * keys and mouse; text positions are byte offsets. Line breaks are not stored: lines_of works them
 * out again for drawing, clicks and the caret, so the three agree. An edit takes the caret off the
 * screen, changes text and selection, lets sync bring the length and the handle copy into step,
 * and redraws through TEUpdate, which puts the caret back in an active record. TENew takes its
 * port and font from the current port, so both must be set beforehand.
 */
#include "platform/ui/TextEdit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/core/UTF8.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"

namespace {

// After a wrap the next line starts at this end; after a return it starts one byte later. A line
// wrapped at a space keeps the space.
struct TextLine {
    size_t start, end;  // bytes, end excluding the return
};

const UInt8* bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.data()); }

short width_of(const TERec& te, const std::string& s, size_t from, size_t to) {
    return QDTextWidthFor(te.txFont, te.txSize, te.txFace, bytes(s) + from, long(to - from));
}

FontInfo metrics(const TERec& te) {
    // GetFontInfo reads the current port, so the record's font is put into a temporary one and the
    // caller's port keeps its settings. The old port is set again before the temporary one goes
    // away.
    GrafPtr saved = CurrentPort();
    GrafPort probe;
    probe.txFont = te.txFont;
    probe.txSize = te.txSize;
    probe.txFace = te.txFace;
    SetPort(&probe);
    FontInfo fi;
    GetFontInfo(&fi);
    SetPort(saved);
    return fi;
}

// Lines broken at returns and wrapped at spaces (or anywhere in a word too long) to width.
std::vector<TextLine> lines_of(const TERec& te, const std::string& s, int width) {
    // At least one line comes back, even for empty text, which gives {0, 0}; line_at and offset_at
    // rely on that.
    std::vector<TextLine> out;
    size_t start = 0;
    const size_t n = s.size();
    while (start <= n) {
        size_t end = start, lastBreak = std::string::npos;
        while (end < n && s[end] != '\r' && s[end] != '\n') {
            const size_t next = end + size_t(UTF8CharSize(bytes(s) + end, bytes(s) + n));
            // A width of zero or less turns wrapping off. The end > start test lets one character
            // stand on a line even if it is too wide; without it the loop would not advance.
            if (width > 0 && width_of(te, s, start, next) > width && end > start) break;
            if (s[end] == ' ') lastBreak = end + 1;
            end = next;
        }
        // A line stopped by the width goes back to just after its last space. If four characters
        // fit, "ab cd" gives {0, 3} and {3, 5}.
        if (end < n && s[end] != '\r' && s[end] != '\n' && lastBreak != std::string::npos &&
            lastBreak > start)
            end = lastBreak;
        out.push_back({start, end});
        if (end >= n) break;
        start = (s[end] == '\r' || s[end] == '\n') ? end + 1 : end;
        if (start == n && (s[n - 1] == '\r' || s[n - 1] == '\n')) {
            out.push_back({n, n});
            break;
        }
    }
    if (out.empty()) out.push_back({0, 0});
    return out;
}

// Must follow a change to te.text. It renews the length, capped at 32767 to fit a short, and the
// handle copy, then pulls the selection inside the text.
void sync(TERec& te) {
    te.teLength = short(std::min<size_t>(te.text.size(), 32767));
    if (!te.hText) te.hText = NewHandle(0);
    if (te.hText) {
        SetHandleSize(te.hText, te.teLength);
        if (te.teLength && *te.hText) std::memcpy(*te.hText, te.text.data(), size_t(te.teLength));
    }
    // The start is clamped first because it is the lower limit for the end. If the text shrinks to
    // 3 bytes, a selection of 5 to 8 becomes 3 to 3.
    te.selStart = std::clamp<short>(te.selStart, 0, te.teLength);
    te.selEnd = std::clamp<short>(te.selEnd, te.selStart, te.teLength);
}

// Steps over a whole character and stays put at 0, as next_boundary does at the end. For the two
// bytes of U+00E9, this goes from 2 to 0 and next_boundary from 0 to 2.
size_t prev_boundary(const std::string& s, size_t pos) {
    return pos == 0 ? 0 : UTF8PreviousBoundary(bytes(s), pos);
}

size_t next_boundary(const std::string& s, size_t pos) {
    if (pos >= s.size()) return s.size();
    return pos + size_t(UTF8CharSize(bytes(s) + pos, bytes(s) + s.size()));
}

void redraw(TEHandle te) { TEUpdate(&(*te)->viewRect, te); }

int line_height(const TERec& te) {
    const FontInfo fi = metrics(te);
    // At least 1, as offset_at divides by it.
    return std::max(1, fi.ascent + fi.descent + fi.leading);
}

// The line (as drawn, wrapped) that holds the offset; at a wrap the offset starts the next one.
TextLine line_at(const TERec& te, size_t at) {
    const std::vector<TextLine> ls = lines_of(te, te.text, te.destRect.right - te.destRect.left);
    // The last line that starts at or before the offset wins. With lines {0, 3} and {3, 5}, offset
    // 3 gives the second.
    TextLine found = ls.front();
    for (const TextLine& l : ls)
        if (at >= l.start) found = l;
    return found;
}

// Letters, digits and every byte of a character beyond ASCII belong to words.
bool word_byte(char c) {
    // isalnum is undefined for negative values, which a plain char above 0x7F can have.
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

// The word around an offset: the run of word bytes (or else of other bytes but returns) it
// touches.
std::pair<size_t, size_t> word_at(const std::string& s, size_t at) {
    if (s.empty()) return {0, 0};
    size_t probe = std::min(at, s.size() - 1);
    // Just after a word or at the end of the text, the byte before decides. In "cat dog", offset 3
    // is at the space, but probe becomes 2 and the result is {0, 3}.
    if (at > 0 && (at == s.size() || (!word_byte(s[at]) && word_byte(s[at - 1])))) probe = at - 1;
    if (s[probe] == '\r' || s[probe] == '\n') return {at, at};
    const bool word = word_byte(s[probe]);
    // Returns are not word bytes, so they need their own test to stop a run of spaces or
    // punctuation at the end of a line.
    auto same = [&](char c) { return c != '\r' && c != '\n' && word_byte(c) == word; };
    size_t a = probe, b = probe + 1;
    while (a > 0 && same(s[a - 1])) --a;
    while (b < s.size() && same(s[b])) ++b;
    return {a, b};
}

// The paragraph around an offset: from the return before it to the one after.
std::pair<size_t, size_t> paragraph_at(const std::string& s, size_t at) {
    // Both ends start at the offset and move apart until a return or the edge of the text: in
    // "ab\rcd", offset 4 gives {3, 5}.
    size_t a = std::min(at, s.size()), b = a;
    while (a > 0 && s[a - 1] != '\r' && s[a - 1] != '\n') --a;
    while (b < s.size() && s[b] != '\r' && s[b] != '\n') ++b;
    return {a, b};
}

short offset_at(const TERec& te, Point pt) {
    const int lineHeight = line_height(te);
    const std::vector<TextLine> ls = lines_of(te, te.text, te.destRect.right - te.destRect.left);
    int row = (pt.v - te.destRect.top) / lineHeight;
    // A point above the text counts as on the first line, one below it as on the last.
    row = std::clamp(row, 0, int(ls.size()) - 1);
    const TextLine& l = ls[size_t(row)];
    size_t best = l.start;
    int bestDistance = 1 << 30;
    // The end of the line is tested too, before the loop leaves. If the boundaries lie at 10, 18
    // and 26, a click at 15 is 5, 3 and 11 away and the second wins; a tie goes to the earlier.
    for (size_t at = l.start;; at = next_boundary(te.text, at)) {
        const int x = te.destRect.left + width_of(te, te.text, l.start, at);
        const int d = std::abs(x - pt.h);
        if (d < bestDistance) best = at, bestDistance = d;
        if (at >= l.end) break;
    }
    return short(best);
}

void show_caret(TERec& te, bool on) {
    // The caret is drawn by inverting, so drawing it twice would remove it; caretShown must match
    // the screen. A selected range has no caret.
    if (te.caretShown == on || te.selStart != te.selEnd || !te.inPort) return;
    const int lineHeight = line_height(te);
    const std::vector<TextLine> ls = lines_of(te, te.text, te.destRect.right - te.destRect.left);
    size_t row = 0;
    for (size_t i = 0; i < ls.size(); ++i)
        if (size_t(te.selStart) >= ls[i].start) row = i;
    const short x = short(te.destRect.left + width_of(te, te.text, ls[row].start, size_t(te.selStart)));
    const short top = short(te.destRect.top + int(row) * lineHeight);
    Rect caret{top, x, short(top + lineHeight), short(x + 1)};
    RgnHandle view = NewRgn();
    RectRgn(view, &te.viewRect);
    GrafPtr saved = CurrentPort();
    SetPort(te.inPort);
    RgnHandle clip = NewRgn();
    GetClip(clip);
    RgnHandle both = NewRgn();
    // The port's own clip still counts, and the caret cannot be painted outside the view.
    SectRgn(clip, view, both);
    SetClip(both);
    InvertRect(&caret);
    SetClip(clip);
    QDFlushPortBuffer(te.inPort, view);
    SetPort(saved);
    DisposeRgn(both);
    DisposeRgn(clip);
    DisposeRgn(view);
    te.caretShown = on;
}

}  // namespace

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
    auto* te = new TERec;
    if (destRect) te->destRect = *destRect;
    if (viewRect) te->viewRect = *viewRect;
    te->inPort = CurrentPort();
    if (te->inPort) {
        te->txFont = te->inPort->txFont;
        te->txSize = te->inPort->txSize;
        te->txFace = te->inPort->txFace;
    }
    sync(*te);
    // The handle is a plain allocated pointer, not one from the Memory Manager, so TEDispose must
    // free it, not DisposeHandle.
    return new TEPtr(te);
}

void TEDispose(TEHandle te) {
    if (!te) return;
    DisposeHandle((*te)->hText);
    delete *te;
    delete te;
}

void TESetText(const void* text, long length, TEHandle te) {
    if (!te) return;
    TERec& r = **te;
    // Null text or a negative length empties the record. The caret goes to the end and nothing is
    // drawn here, so the caller must see to that.
    r.text.assign(static_cast<const char*>(text), text ? size_t(std::max(0L, length)) : 0);
    r.selStart = r.selEnd = short(std::min<size_t>(r.text.size(), 32767));
    sync(r);
}

// This is the record's own handle, not a copy: later edits rewrite it through sync, and TEDispose
// frees it.
CharsHandle TEGetText(TEHandle te) { return te ? (*te)->hText : nullptr; }

void TESetSelect(long selStart, long selEnd, TEHandle te) {
    if (!te) return;
    TERec& r = **te;
    // The caret must go while the selection still has its old value, as show_caret works out the
    // place from selStart.
    show_caret(r, false);
    r.selStart = short(std::clamp<long>(selStart, 0, r.teLength));
    // An end before the start is raised to it: in a text of 9 bytes, 7 and 3 give 7 to 7.
    r.selEnd = short(std::clamp<long>(selEnd, r.selStart, r.teLength));
    if (r.active) redraw(te);
}

void TEActivate(TEHandle te) {
    if (!te || (*te)->active) return;
    (*te)->active = true;
    redraw(te);
}

void TEDeactivate(TEHandle te) {
    if (!te || !(*te)->active) return;
    (*te)->active = false;
    (*te)->caretShown = false;
    // This erases the caret with the rest of the view, which is why the flag could be cleared
    // without show_caret; an inactive record gets no caret back.
    redraw(te);
}

void TEDelete(TEHandle te) {
    if (!te) return;
    TERec& r = **te;
    show_caret(r, false);
    r.text.erase(size_t(r.selStart), size_t(r.selEnd - r.selStart));
    r.selEnd = r.selStart;
    sync(r);
    redraw(te);
}

void TEInsert(const void* text, long length, TEHandle te) {
    if (!te || !text || length <= 0) return;
    TERec& r = **te;
    show_caret(r, false);
    // The length is cut to the room left and then to a whole character: with 3 bytes of room,
    // two-byte characters go in as 2 bytes. The selection is not removed here, so the typing code
    // calls TEDelete first.
    const size_t room = 32767 - r.text.size();
    const size_t n = UTF8BoundaryAtOrBelow(static_cast<const UInt8*>(text), size_t(length),
                                           std::min(size_t(length), room));
    r.text.insert(size_t(r.selStart), static_cast<const char*>(text), n);
    r.selStart = r.selEnd = short(r.selStart + short(n));
    sync(r);
    redraw(te);
}

void TEKey(short key, TEHandle te) { TEKeyWithModifiers(key, 0, te); }

void TEKeyWithModifiers(short key, UInt16 modifiers, TEHandle te) {
    if (!te) return;
    TERec& r = **te;
    const UInt8 ch = UInt8(key);
    const bool shift = modifiers & shiftKey;
    if (modifiers & cmdKey) {
        if (TETakesCommandKey(key, modifiers)) TESetSelect(0, r.teLength, te);
        return;
    }
    // Hidden before the cases below move the selection; the same call inside TEDelete then finds
    // nothing to do.
    show_caret(r, false);
    switch (ch) {
        case 0x08:  // backspace
            // With no selection, the range is first widened to the character before the caret, and
            // TEDelete removes it. At 0 it stays empty.
            if (r.selStart == r.selEnd) r.selStart = short(prev_boundary(r.text, size_t(r.selStart)));
            TEDelete(te);
            return;
        case 0x7F:  // forward delete
            if (r.selStart == r.selEnd) r.selEnd = short(next_boundary(r.text, size_t(r.selEnd)));
            TEDelete(te);
            return;
        case 0x1C:  // left
            // Shift moves the start here and the end in the right arrow's case, so both widen the
            // selection. Without shift, a selected range collapses to its near edge and goes no
            // further.
            if (shift)
                r.selStart = short(prev_boundary(r.text, size_t(r.selStart)));
            else
                r.selStart = r.selEnd =
                    r.selStart != r.selEnd ? r.selStart : short(prev_boundary(r.text, size_t(r.selStart)));
            redraw(te);
            return;
        case 0x1D:  // right
            if (shift)
                r.selEnd = short(next_boundary(r.text, size_t(r.selEnd)));
            else
                r.selStart = r.selEnd =
                    r.selStart != r.selEnd ? r.selEnd : short(next_boundary(r.text, size_t(r.selEnd)));
            redraw(te);
            return;
        case 0x01: {  // Home
            const short start = short(line_at(r, size_t(r.selStart)).start);
            r.selStart = start;
            if (!shift) r.selEnd = start;
            redraw(te);
            return;
        }
        case 0x04: {  // End
            const short end = short(line_at(r, size_t(r.selEnd)).end);
            r.selEnd = end;
            if (!shift) r.selStart = end;
            redraw(te);
            return;
        }
        case 0x1E:
        case 0x1F:
            return;  // up and down: single fields keep the caret
        default:
            break;
    }
    if (ch < 0x20 && ch != '\r' && ch != '\t') return;
    const char c = char(ch);
    TEDelete(te);
    TEInsert(&c, 1, te);
}

Boolean TETakesCommandKey(short key, UInt16 modifiers) {
    return (modifiers & cmdKey) && (key == 'a' || key == 'A');
}

void TEClick(Point pt, Boolean extend, TEHandle te) {
    if (!te) return;
    TERec& r = **te;
    show_caret(r, false);
    const UInt32 now = TickCount();
    // A repeat must come within the double-click time and 4 pixels each way of the last click. The
    // unsigned difference still holds when the tick count wraps round.
    const bool again = !extend && r.clicks > 0 && now - r.clickTicks <= GetDblTime() &&
                       std::abs(pt.h - r.clickAt.h) <= 4 && std::abs(pt.v - r.clickAt.v) <= 4;
    r.clicks = again ? short(std::min(3, r.clicks + 1)) : short(1);
    r.clickTicks = now;
    r.clickAt = pt;
    if (r.clicks > 1) {
        // A double click takes the word, a triple click the text between returns; the release
        // ends the click.
        const size_t at = size_t(offset_at(r, pt));
        const auto [a, b] = r.clicks == 2 ? word_at(r.text, at) : paragraph_at(r.text, at);
        r.selStart = short(a);
        r.selEnd = short(b);
        redraw(te);
        while (StillDown()) {
            Point p;
            MouseTrackingResult result;
            TrackMouseLocation(r.inPort, &p, &result);
            if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
        }
        return;
    }
    // Extending keeps selStart fixed: with 4 to 9 selected, a click at 2 gives 2 to 4 and one at
    // 12 gives 4 to 12.
    const short anchor = extend ? r.selStart : offset_at(r, pt);
    auto select = [&](short at) {
        r.selStart = std::min(anchor, at);
        r.selEnd = std::max(anchor, at);
    };
    select(offset_at(r, pt));
    redraw(te);
    while (StillDown()) {
        Point p;
        MouseTrackingResult result;
        TrackMouseLocation(r.inPort, &p, &result);
        // The point is used before the result is tested, so the place of the release counts too.
        select(offset_at(r, p));
        redraw(te);
        if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
    }
}

void TEIdle(TEHandle te) {
    if (!te || !(*te)->active) return;
    TERec& r = **te;
    const UInt32 now = TickCount();
    // The caret time is checked here as well as by the timer that calls, so extra calls do not
    // speed up the blinking.
    if (now - r.caretTicks >= GetCaretTime()) {
        r.caretTicks = now;
        show_caret(r, !r.caretShown);
    }
}

// The rectangle is not used: the whole view is erased and drawn again.
void TEUpdate(const Rect*, TEHandle te) {
    if (!te || !(*te)->inPort) return;
    TERec& r = **te;
    GrafPtr saved = CurrentPort();
    SetPort(r.inPort);
    RgnHandle clip = NewRgn(), view = NewRgn(), both = NewRgn();
    GetClip(clip);
    RectRgn(view, &r.viewRect);
    SectRgn(clip, view, both);
    SetClip(both);
    EraseRect(&r.viewRect);
    // The port is shared with the rest of the window, so its font, size, face and mode are kept
    // and put back after drawing.
    const short font = r.inPort->txFont, size = r.inPort->txSize, mode = r.inPort->txMode;
    const Style face = r.inPort->txFace;
    TextFont(r.txFont);
    TextSize(r.txSize);
    TextFace(r.txFace);
    TextMode(srcOr);
    const FontInfo fi = metrics(r);
    const int lineHeight = std::max(1, fi.ascent + fi.descent + fi.leading);
    const std::vector<TextLine> ls = lines_of(r, r.text, r.destRect.right - r.destRect.left);
    for (size_t i = 0; i < ls.size(); ++i) {
        const short top = short(r.destRect.top + int(i) * lineHeight);
        MoveTo(r.destRect.left, short(top + fi.ascent));
        DrawText(r.text.data(), short(ls[i].start), short(ls[i].end - ls[i].start));
        // The selection shows inverted while the record is active.
        const size_t a = std::max<size_t>(ls[i].start, size_t(r.selStart));
        // Together with a, this cuts the selection to the line: with lines {0, 3} and {3, 5}, a
        // selection of 2 to 4 inverts 2 to 3 and then 3 to 4.
        const size_t b = std::min<size_t>(ls[i].end, size_t(r.selEnd));
        if (r.active && r.selStart != r.selEnd && a < b) {
            Rect sel{top, short(r.destRect.left + width_of(r, r.text, ls[i].start, a)),
                     short(top + lineHeight),
                     short(r.destRect.left + width_of(r, r.text, ls[i].start, b))};
            InvertRect(&sel);
        }
    }
    TextFont(font);
    TextSize(size);
    TextFace(face);
    TextMode(mode);
    SetClip(clip);
    QDFlushPortBuffer(r.inPort, view);
    DisposeRgn(both);
    DisposeRgn(view);
    DisposeRgn(clip);
    SetPort(saved);
    // The erase took the caret away, so the flag must say so, or show_caret would return at once.
    r.caretShown = false;
    if (r.active) show_caret(r, true);
}

void TEAutoView(Boolean on, TEHandle te) {
    if (te) (*te)->autoView = on;
}

short TEGetOffset(Point pt, TEHandle te) { return te ? offset_at(**te, pt) : 0; }

short TETextBoxHeight(const void* text, long length, short width, short font, short size, Style face) {
    TERec probe;
    probe.txFont = font;
    probe.txSize = size;
    probe.txFace = face;
    const std::string s(static_cast<const char*>(text), text ? size_t(std::max(0L, length)) : 0);
    const size_t lines = lines_of(probe, s, width).size();
    // Empty text counts as one line. Three lines of 16 pixels give 48, and the cap keeps the
    // result within a short.
    return short(std::min<long>(long(lines) * line_height(probe), 32767));
}

void TETextBox(const void* text, long length, const Rect* box, short just) {
    GrafPtr port = CurrentPort();
    if (!port || !box) return;
    // No text is drawn as an erased box: a text set empty leaves nothing of the one before.
    if (!text || length <= 0) {
        EraseRect(box);
        return;
    }
    TERec probe;
    probe.txFont = port->txFont;
    probe.txSize = port->txSize;
    probe.txFace = port->txFace;
    const std::string s(static_cast<const char*>(text), size_t(length));
    const FontInfo fi = metrics(probe);
    const int lineHeight = std::max(1, fi.ascent + fi.descent + fi.leading);
    RgnHandle clip = NewRgn(), area = NewRgn(), both = NewRgn();
    GetClip(clip);
    RectRgn(area, box);
    SectRgn(clip, area, both);
    SetClip(both);
    EraseRect(box);
    const std::vector<TextLine> ls = lines_of(probe, s, box->right - box->left);
    for (size_t i = 0; i < ls.size(); ++i) {
        const short w = width_of(probe, s, ls[i].start, ls[i].end);
        short x = box->left;
        if (just == 1) x = short((box->left + box->right - w) / 2);
        if (just == -1) x = short(box->right - w);
        MoveTo(x, short(box->top + int(i) * lineHeight + fi.ascent));
        DrawText(s.data(), short(ls[i].start), short(ls[i].end - ls[i].start));
    }
    SetClip(clip);
    DisposeRgn(both);
    DisposeRgn(area);
    DisposeRgn(clip);
}
