/*
 * Measures text and draws it as anti-aliased coverage blended into the current port's pixels. The
 * bytes are decoded to characters, font_for finds or opens a face, and width_of adds up advances;
 * coverage_of renders the glyphs into one byte buffer, which draw_text then transfers through the
 * port's drawable region. Drawing and measuring share the same advances, so the pen moves by the
 * measured width except where the 16-bit limits apply. Opened faces, advances and glyphs are kept
 * in caches shared by all callers. The setters only store into the port, and take effect at the
 * next call that draws or measures.
 */
#include "platform/qd/QDText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/UTF8.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/qd/QDTransfer.h"

namespace {

constexpr short kDefaultSize = 12;

// Negative sizes fall back to the default as well as 0. Callers pass sizes through here before
// using them, as coverage_of takes its side margins from the size.
short size_of(short size) { return size > 0 ? size : kDefaultSize; }

// A face opened for the interface's text, with what it gave for each character at each size
// kept: the interface measures and draws the same few characters at a few sizes over and over,
// and the face loads and renders a glyph anew each time it is asked.
class KeptFont {
public:
    explicit KeptFont(std::unique_ptr<PlatformFont> font) : font_(std::move(font)) {}

    PlatformFontInfo Metrics(short size) const { return font_->Metrics(size); }

    float Advance(UInt32 c, short size) {
        // A single lookup serves both cases: the 0 is only a placeholder, replaced at once when
        // the entry is new.
        const auto [it, added] = advances_.try_emplace(Key(c, size), 0.0f);
        if (added) it->second = font_->Advance(c, size);
        return it->second;
    }

    // Null when the face has no glyph for it or cannot draw it. The glyph stays valid until the
    // next call.
    const PlatformGlyphBitmap* Render(UInt32 c, short size) {
        // Text at ever new sizes must not keep everything it drew.
        if (glyphs_.size() >= kMostKeptGlyphs) glyphs_.clear();
        // A new entry starts without a value and stays so if rendering fails, so a missing glyph
        // is remembered too and the font is not asked again.
        const auto [it, added] = glyphs_.try_emplace(Key(c, size));
        if (added) {
            PlatformGlyphBitmap g;
            if (font_->Render(c, size, g)) it->second = std::move(g);
        }
        return it->second ? &*it->second : nullptr;
    }

private:
    // On reaching this count the whole glyph cache is dropped, which is what ends the life of
    // pointers handed out by Render. Advances are small and are not limited.
    static constexpr size_t kMostKeptGlyphs = 4096;
    // The size sits above the 32 bits of the character: size 12 with character 0x41 gives
    // 0x0000000C00000041. Going through UInt16 keeps a negative size from filling the upper bits.
    static UInt64 Key(UInt32 c, short size) { return (UInt64(UInt16(size)) << 32) | c; }

    std::unique_ptr<PlatformFont> font_;
    std::unordered_map<UInt64, float> advances_;
    std::unordered_map<UInt64, std::optional<PlatformGlyphBitmap>> glyphs_;
};

// Opened faces by family and style, kept while the program runs.
KeptFont* font_for(short family, Style face) {
    static std::map<std::pair<short, short>, std::unique_ptr<KeptFont>> cache;
    // Only bold and italic choose a face. Underline is drawn by coverage_of, so underlined and
    // plain text share one entry.
    const auto key = std::make_pair(family, short(face & (bold | italic)));
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    const PlatformFontFace* f = PlatformFaceForStyle(family, face);
    if (!f) f = PlatformFaceForStyle(0, face);
    std::unique_ptr<PlatformFont> font = f ? PlatformFont::Open(f->path, f->faceIndex) : nullptr;
    std::unique_ptr<KeptFont> kept = font ? std::make_unique<KeptFont>(std::move(font)) : nullptr;
    KeptFont* out = kept.get();
    // A null is stored as well when no face could be opened, so later calls return null at once
    // without trying again.
    cache.emplace(key, std::move(kept));
    return out;
}

std::vector<UInt32> characters(const UInt8* text, long length) {
    return UTF8ShownCharacters(text, size_t(std::max(0L, length)));
}

float width_of(KeptFont* font, short size, const std::vector<UInt32>& chars) {
    if (!font) return 0;
    float w = 0;
    for (UInt32 c : chars) w += font->Advance(c, size);
    return w;
}

// Coverage of the whole run of text, from ascent above the baseline to descent below, with
// room of a size's width on either side.
bool coverage_of(KeptFont* font, short size, Style face, const std::vector<UInt32>& chars,
                 QDTextCoverage* out) {
    const float width = width_of(font, size, chars);
    // Set before the font is tested, so that a caller can read an advance of 0 even when this
    // returns false.
    out->advance = width;
    if (!font) return false;
    const PlatformFontInfo m = font->Metrics(size);
    // The height has one spare row at the top and one at the bottom. At size 12, a width of 30.4
    // with ascent 11 and descent 3 gives 31 + 24 = 55 columns and 16 rows, with the pen at column
    // 12 and the baseline 12 rows down.
    const int box_w = int(std::ceil(width)) + 2 * size, box_h = m.ascent + m.descent + 2;
    out->width = box_w;
    out->height = box_h;
    out->left = size;
    out->ascent = m.ascent + 1;
    out->cover.assign(size_t(box_w) * size_t(box_h), 0);
    std::vector<UInt8>& cover = out->cover;
    float pen = 0;
    for (UInt32 c : chars) {
        if (const PlatformGlyphBitmap* drawn = font->Render(c, size)) {
            const PlatformGlyphBitmap& g = *drawn;
            // The pen keeps its fraction and only the glyph's position is rounded, so errors do
            // not add up: advances of 6.4 place glyphs at 0, 6, 13 and 19.
            const int gx = int(std::lround(pen)) + g.left + out->left;
            const int gy = out->ascent - g.top;
            for (int y = 0; y < g.rows; ++y) {
                // Parts of a glyph that reach beyond the box are dropped here and in the column
                // test below, which keeps the writes inside cover.
                if (gy + y < 0 || gy + y >= box_h) continue;
                for (int x = 0; x < g.width; ++x) {
                    if (gx + x < 0 || gx + x >= box_w) continue;
                    UInt8& dst = cover[size_t(gy + y) * size_t(box_w) + size_t(gx + x)];
                    // Where neighbouring glyphs overlap the stronger coverage wins; a plain store
                    // would let the empty edge of one glyph erase part of the one before.
                    dst = std::max(dst, g.coverage[size_t(y) * size_t(g.width) + size_t(x)]);
                }
            }
        }
        pen += font->Advance(c, size);
    }
    if (face & underline) {
        // The line runs from the pen's start over the rounded width, without the side margins. The
        // row lies inside the box only when the font's descent is at least 1.
        const int uy = out->ascent + 1;
        if (uy >= 0 && uy < box_h)
            for (int x = size; x < size + int(std::lround(width)) && x < box_w; ++x)
                cover[size_t(uy) * size_t(box_w) + size_t(x)] = 255;
    }
    return true;
}

void draw_text(const UInt8* text, long length) {
    GrafPtr port = CurrentPort();
    if (!port || length <= 0) return;
    const short size = size_of(port->txSize);
    KeptFont* font = font_for(port->txFont, port->txFace);
    const std::vector<UInt32> chars = characters(text, length);
    const Point origin = port->pnLoc;
    QDTextCoverage run;
    const bool drawn = coverage_of(font, size, port->txFace, chars, &run);
    const float width = run.advance;
    // The pen moves even if nothing gets painted, so text that is clipped away still advances. The
    // box and the erased area below therefore use origin, the pen as it was before.
    port->pnLoc.h = short(std::clamp<long>(origin.h + std::lround(width), -32767, 32767));
    if (!drawn) return;
    const int box_w = run.width, box_h = run.height;
    const int box_left = origin.h - run.left, box_top = origin.v - run.ascent;
    const std::vector<UInt8>& cover = run.cover;
    RgnHandle box = NewRgn();
    SetRectRgn(box, short(box_left), short(box_top), short(box_left + box_w),
               short(box_top + box_h));
    RgnHandle where = NewRgn();
    QDPortDrawableRegion(port, box, where);
    const QDColours colours = QDPortColours(port);
    const short mode = port->txMode;
    const int copy_left = origin.h, copy_right = origin.h + int(std::lround(width));
    QDForEachPixel(*port->portPixMap, where, [&](int h, int v, UInt32& px) {
        // Turns port coordinates into a cell of the box. For the 55-column box above with the pen
        // at 100, 50, box_left is 88 and box_top 38, so pixel 100, 50 is row 12, column 12, index
        // 672.
        const UInt32 k = cover[size_t(v - box_top) * size_t(box_w) + size_t(h - box_left)];
        switch (mode) {
            case srcXor:
                // Partial coverage is not blended here, because a blend could not be undone by
                // drawing again.
                if (k >= 128) px ^= 0xFFFFFFu;
                break;
            case srcBic:
                // The multiplication copies the coverage into all three channel weights: 128
                // becomes 0x808080.
                if (k) px = QDBlendPixel(px, colours.bg, k * 0x010101u);
                break;
            case srcCopy:
                // Erases only the columns the pen passes over and leaves out the two spare rows,
                // so the margins of the box do not wipe out neighbouring text.
                if (h >= copy_left && h < copy_right && v > box_top && v < box_top + box_h - 1)
                    px = (px & 0xFF000000u) | colours.bg;
                // The glyph is then blended over the erased pixel exactly as in srcOr, which, like
                // any mode without its own case, is handled by default.
                [[fallthrough]];
            default:
                if (k) px = QDBlendPixel(px, colours.fg, k * 0x010101u);
                break;
        }
    });
    DisposeRgn(where);
    DisposeRgn(box);
}

}  // namespace

void TextFont(short font) {
    if (GrafPtr p = CurrentPort()) p->txFont = font;
}
void TextFace(Style face) {
    if (GrafPtr p = CurrentPort()) p->txFace = face;
}
void TextMode(short mode) {
    if (GrafPtr p = CurrentPort()) p->txMode = mode;
}
void TextSize(short size) {
    if (GrafPtr p = CurrentPort()) p->txSize = size;
}

void DrawChar(short ch) {
    UInt8 bytes[4];
    // The cast to UInt16 stops a negative short from being widened to a huge character number.
    // UTF-8 needs at most the four bytes reserved.
    const int n = UTF8Encode(UInt32(UInt16(ch)), bytes);
    if (n > 0) draw_text(bytes, n);
}

void DrawString(ConstStr255Param s) {
    // The first byte of a Pascal string is its length, so the text starts at s + 1 and is at most
    // 255 bytes.
    if (s) draw_text(s + 1, s[0]);
}

void DrawText(const void* textBuf, short firstByte, short byteCount) {
    if (textBuf && firstByte >= 0)
        draw_text(static_cast<const UInt8*>(textBuf) + firstByte, byteCount);
}

bool QDTextCoverageFor(short font, short size, Style face, const UInt8* text, long length,
                       QDTextCoverage* out) {
    // These failures leave out untouched, while a missing font still sets its advance to 0.
    if (!out || !text || length <= 0) return false;
    return coverage_of(font_for(font, face), size_of(size), face, characters(text, length), out);
}

void QDFontInfoFor(short font, short size, Style face, FontInfo* info) {
    if (!info) return;
    *info = FontInfo{0, 0, 0, 0};
    const KeptFont* f = font_for(font, face);
    if (!f) return;
    const PlatformFontInfo m = f->Metrics(size_of(size));
    *info = FontInfo{m.ascent, m.descent, m.widMax, m.leading};
}

short QDTextWidthFor(short font, short size, Style face, const UInt8* text, long length) {
    if (!text || length <= 0) return 0;
    const float w = width_of(font_for(font, face), size_of(size), characters(text, length));
    // A longer run reports 32767 instead of wrapping to a negative width.
    return short(std::min<long>(32767, std::lround(w)));
}

short CharWidth(short ch) {
    UInt8 bytes[4];
    const int n = UTF8Encode(UInt32(UInt16(ch)), bytes);
    GrafPtr p = CurrentPort();
    return p && n > 0 ? QDTextWidthFor(p->txFont, p->txSize, p->txFace, bytes, n) : 0;
}

short StringWidth(ConstStr255Param s) {
    GrafPtr p = CurrentPort();
    return p && s ? QDTextWidthFor(p->txFont, p->txSize, p->txFace, s + 1, s[0]) : 0;
}

short TextWidth(const void* textBuf, short firstByte, short byteCount) {
    GrafPtr p = CurrentPort();
    if (!p || !textBuf || firstByte < 0) return 0;
    return QDTextWidthFor(p->txFont, p->txSize, p->txFace,
                          static_cast<const UInt8*>(textBuf) + firstByte, byteCount);
}

// The zeros are stored first, so without a port or a font the caller gets zero metrics and not
// what info held before.
void GetFontInfo(FontInfo* info) {
    if (!info) return;
    *info = FontInfo{0, 0, 0, 0};
    GrafPtr p = CurrentPort();
    const KeptFont* font = p ? font_for(p->txFont, p->txFace) : nullptr;
    if (!font) return;
    const PlatformFontInfo m = font->Metrics(size_of(p->txSize));
    *info = FontInfo{m.ascent, m.descent, m.widMax, m.leading};
}
