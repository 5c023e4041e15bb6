/*
 * Measures, wraps, shortens and draws text in the theme fonts, and answers requests for theme
 * metrics, cursors and the variant name. A text call first turns its font id into family, size and
 * style with theme_font, and widths come from width_of, so measuring and drawing agree. Drawing
 * splits the text with lines_of, keeps the lines the box has room for, shortens them with
 * truncated and gives them to draw_line, which paints their coverage as an image. Text is handled
 * as UTF-8 inside, converted from the CFString on entry. The variant name is a setting kept
 * between calls.
 */
#include "platform/ui/Appearance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/UTF8.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"

namespace {

struct MetricRow {
    ThemeMetric metric;
    SInt32 value;
};
constexpr MetricRow kMetrics[] = {
    {kThemeMetricScrollBarWidth, 15},      {kThemeMetricSmallScrollBarWidth, 11},
    {kThemeMetricCheckBoxHeight, 18},      {kThemeMetricRadioButtonHeight, 18},
    {kThemeMetricPushButtonHeight, 20},    {kThemeMetricCheckBoxWidth, 14},
    {kThemeMetricRadioButtonWidth, 14},    {kThemeMetricSmallPushButtonHeight, 17},
    {kThemeMetricSmallCheckBoxHeight, 16}, {kThemeMetricSmallCheckBoxWidth, 12},
};

struct ThemeFont {
    short family, size;
    Style style;
};

// Returns false for an id it does not list, leaving out unset, so callers must test the result
// before using the font.
bool theme_font(ThemeFontID id, ThemeFont* out) {
    switch (id) {
        case kThemeSystemFont:
            *out = {GetSysFont(), 13, normal};
            return true;
        case kThemeEmphasizedSystemFont:
            *out = {GetSysFont(), 13, bold};
            return true;
        case kThemeSmallSystemFont:
            *out = {GetSysFont(), 11, normal};
            return true;
        case kThemeSmallEmphasizedSystemFont:
            *out = {GetSysFont(), 11, bold};
            return true;
        case kThemeViewsFont:
            *out = {GetSysFont(), 12, normal};
            return true;
        case kThemeApplicationFont:
            *out = {GetAppFont(), 12, normal};
            return true;
        case kThemeLabelFont:
            *out = {GetSysFont(), 10, normal};
            return true;
        case kThemeMiniSystemFont:
            *out = {GetSysFont(), 9, normal};
            return true;
        case kThemeCurrentPortFont: {
            // The one id whose result depends on the current port. It fails when there is none,
            // and a port text size of 0 is read as 12.
            GrafPtr port = CurrentPort();
            if (!port) return false;
            *out = {port->txFont, short(port->txSize ? port->txSize : 12), port->txFace};
            return true;
        }
        default:
            return false;
    }
}

// A null string or a failed conversion gives an empty string. The buffer is sized for the longest
// possible encoding plus the terminator, and the result ends at the first zero byte.
std::string utf8_of(CFStringRef s) {
    if (!s) return std::string();
    std::vector<char> buf(
        size_t(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8)) + 1);
    if (!CFStringGetCString(s, buf.data(), CFIndex(buf.size()), kCFStringEncodingUTF8))
        return std::string();
    return buf.data();
}

short width_of(const ThemeFont& f, const std::string& text) {
    return QDTextWidthFor(f.family, f.size, f.style, reinterpret_cast<const UInt8*>(text.data()),
                          long(text.size()));
}

// The byte offsets where each character of the text begins, and the end.
std::vector<size_t> character_starts(const std::string& text) {
    std::vector<size_t> at;
    const auto* p = reinterpret_cast<const UInt8*>(text.data());
    const UInt8* end = p + text.size();
    for (const UInt8* q = p; q < end;) {
        at.push_back(size_t(q - p));
        UInt32 cp;
        const int n = UTF8Decode(q, end, cp);
        // A byte that does not decode counts as one character, so the loop always moves on. For a
        // one-byte letter followed by a two-byte one the result is 0, 1, 3: one entry more than
        // there are characters.
        q += n > 0 ? n : 1;
    }
    at.push_back(text.size());
    return at;
}

const std::string kEllipsis = "\xE2\x80\xA6";

// The text cut at the end, or in the middle, so that it and an ellipsis fit the width.
std::string truncated(const ThemeFont& f, const std::string& text, int width, bool middle) {
    if (width_of(f, text) <= width) return text;
    const std::vector<size_t> at = character_starts(text);
    const size_t n = at.size() - 1;
    // Tries the longest cut first, so the first that fits keeps the most text. It starts at n - 1
    // because the whole text is known to be too wide, and ends at 0, the ellipsis alone. When even
    // that is too wide the result is empty.
    for (size_t keep = n; keep-- > 0;) {
        std::string t;
        if (middle) {
            // The odd character goes to the head: keeping 5 of 10 gives a head of 3 and a tail of
            // 2, so characters 0 to 2, the ellipsis, then 8 and 9.
            const size_t head = (keep + 1) / 2, tail = keep - head;
            t = text.substr(0, at[head]) + kEllipsis + text.substr(at[n - tail]);
        } else {
            t = text.substr(0, at[keep]) + kEllipsis;
        }
        if (width_of(f, t) <= width) return t;
    }
    return std::string();
}

// The lines of the text: its paragraphs, each broken at spaces within the width when wrapping
// (a word wider than the width is broken between characters).
std::vector<std::string> lines_of(const ThemeFont& f, const std::string& text, bool wrap,
                                  int width) {
    std::vector<std::string> paragraphs(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is skipped and its LF ends the paragraph, so the pair counts as
        // one break. A lone CR or LF counts as one too.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            paragraphs.emplace_back();
        else
            paragraphs.back() += text[i];
    }
    if (!wrap) return paragraphs;
    std::vector<std::string> lines;
    for (const std::string& para : paragraphs) {
        std::string line;
        size_t i = 0;
        bool any = false;
        while (i <= para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            std::string word = para.substr(i, j - i);
            i = j + 1;
            // An empty line takes the word without a space before it, so spaces at the start of a
            // line are dropped.
            const std::string joined = line.empty() ? word : line + " " + word;
            if (width_of(f, joined) <= width) {
                line = joined;
                any = true;
                continue;
            }
            if (!line.empty()) lines.push_back(line);
            line.clear();
            // The word alone, broken where it must be.
            while (width_of(f, word) > width) {
                const std::vector<size_t> at = character_starts(word);
                // At least one character is taken even when it is wider than the line, so the word
                // gets shorter on each round and the loop ends. The offsets from character_starts
                // keep a multi-byte character whole.
                size_t fit = 1;
                while (fit + 1 < at.size() && width_of(f, word.substr(0, at[fit + 1])) <= width)
                    ++fit;
                lines.push_back(word.substr(0, at[fit]));
                word = word.substr(at[fit]);
            }
            line = word;
            any = true;
        }
        if (!line.empty() || !any) lines.push_back(line);
    }
    return lines;
}

// The distance from one baseline to the next, used for both measuring and drawing.
short line_height(const FontInfo& fi) { return short(fi.ascent + fi.descent + fi.leading); }

// The coverage of a line drawn at (x, baseline) of a flipped context in the colour.
void draw_line(CGContextRef cg, const ThemeFont& f, const std::string& text, CGFloat x,
               CGFloat baseline, UInt32 rgb, CGFloat alpha) {
    QDTextCoverage run;
    if (!QDTextCoverageFor(f.family, f.size, f.style, reinterpret_cast<const UInt8*>(text.data()),
                           long(text.size()), &run))
        return;
    std::vector<UInt32> pixels(run.cover.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const UInt32 a = UInt32(std::lround(run.cover[i] * alpha));
        // Scales a colour channel by the alpha, as the premultiplied format below requires. Adding
        // 127 rounds to the nearest value: channel 127 at alpha 128 gives (16256 + 127) / 255 =
        // 64.
        auto pre = [&](int shift) { return (((rgb >> shift) & 0xFF) * a + 127) / 255; };
        pixels[i] = (a << 24) | (pre(16) << 16) | (pre(8) << 8) | pre(0);
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The provider points at the vector's memory and has no release callback, so pixels must
    // outlive the image, which is released before the function returns.
    CGDataProviderRef data =
        CGDataProviderCreateWithData(nullptr, pixels.data(), pixels.size() * 4, nullptr);
    CGImageRef image =
        CGImageCreate(size_t(run.width), size_t(run.height), 8, 32, size_t(run.width) * 4, space,
                      kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, data, nullptr,
                      false, kCGRenderingIntentDefault);
    CGDataProviderRelease(data);
    CGColorSpaceRelease(space);
    if (!image) return;
    // An image's top row lies at the rectangle's greatest y: y runs down here, so it is turned.
    CGContextSaveGState(cg);
    // Moves the origin to the bottom edge of the image before y is turned. With the baseline at
    // 20, an ascent of 12 and a height of 15, the origin is at 23 and the image covers y from 8 to
    // 23.
    CGContextTranslateCTM(cg, x - run.left, baseline - run.ascent + run.height);
    CGContextScaleCTM(cg, 1, -1);
    CGContextDrawImage(cg, CGRectMake(0, 0, run.width, run.height), image);
    CGContextRestoreGState(cg);
    CGImageRelease(image);
}

}  // namespace

namespace {
std::string g_variant = "Blue";
}  // namespace

void CopyThemeVariantName(Str255 name) {
    if (!name) return;
    // A Pascal string holds its length in the first byte, so the name is cut at 255 bytes. "Blue"
    // is written as 4 and its four letters, with no terminator.
    const size_t n = std::min<size_t>(g_variant.size(), 255);
    name[0] = UInt8(n);
    std::memcpy(name + 1, g_variant.data(), n);
}

// Null brings back the starting name.
void SetThemeVariantName(const char* name) { g_variant = name ? name : "Blue"; }

// The value is set to 0 before the search, so a metric missing from the table gives paramErr and
// 0.
OSStatus GetThemeMetric(ThemeMetric metric, SInt32* value) {
    if (!value) return paramErr;
    *value = 0;
    for (const MetricRow& row : kMetrics)
        if (row.metric == metric) {
            *value = row.value;
            return noErr;
        }
    return paramErr;
}

// Each output may be null when the caller does not need it. With an unknown id none of them is
// written.
bool GetThemeFontMetrics(ThemeFontID id, short* family, short* size, Style* style) {
    ThemeFont f;
    if (!theme_font(id, &f)) return false;
    if (family) *family = f.family;
    if (size) *size = f.size;
    if (style) *style = f.style;
    return true;
}

short ThemeFontTextWidth(ThemeFontID id, const std::string& text) {
    ThemeFont f;
    return theme_font(id, &f) ? width_of(f, text) : 0;
}

OSStatus GetThemeTextDimensions(CFStringRef text, ThemeFontID id, ThemeDrawState,
                                Boolean wrapToWidth, Point* ioBounds, SInt16* baseline) {
    ThemeFont f;
    if (!ioBounds || !theme_font(id, &f)) return paramErr;
    // On entry h is the width to wrap to, raised to at least 1. It is replaced below by the width
    // of the widest line.
    const int limit = wrapToWidth ? std::max<int>(ioBounds->h, 1) : 32767;
    const std::vector<std::string> lines = lines_of(f, utf8_of(text), wrapToWidth, limit);
    FontInfo fi;
    QDFontInfoFor(f.family, f.size, f.style, &fi);
    short widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, width_of(f, l));
    ioBounds->h = widest;
    // The last line needs no leading after it: three lines with ascent 12, descent 3 and leading 1
    // give 3 * 16 - 1 = 47. The cap keeps the height within a short.
    ioBounds->v = short(std::min<long>(32767, long(lines.size()) * line_height(fi) - fi.leading));
    // Counted from the bottom of the measured text, hence negative.
    if (baseline) *baseline = SInt16(-fi.descent);
    return noErr;
}

OSStatus DrawThemeTextBox(CFStringRef text, ThemeFontID id, ThemeDrawState state,
                          Boolean wrapToWidth, const Rect* box, SInt16 just, CGContextRef context) {
    return DrawThemeTextBoxInColour(text, id, state == kThemeStateInactive ? 0x7F7F7F : 0x000000,
                                    wrapToWidth, box, just, context);
}

OSStatus DrawThemeTextBoxInColour(CFStringRef text, ThemeFontID id, UInt32 colour,
                                  Boolean wrapToWidth, const Rect* box, SInt16 just,
                                  CGContextRef context) {
    ThemeFont f;
    if (!box || !theme_font(id, &f)) return paramErr;
    const int width = box->right - box->left, height = box->bottom - box->top;
    // An empty or inverted box is no error; there is just nothing to draw.
    if (width <= 0 || height <= 0) return noErr;
    FontInfo fi;
    QDFontInfoFor(f.family, f.size, f.style, &fi);
    // Kept at 1 or more because the room is found by dividing by it.
    const int step = std::max<int>(1, line_height(fi));
    std::vector<std::string> lines = lines_of(f, utf8_of(text), wrapToWidth, width);
    // The leading is added because the last line does without its own: height 47 with leading 1
    // and a step of 16 gives 48 / 16 = 3 lines, where 47 / 16 would give 2. A box lower than one
    // line still gets one.
    const size_t room = size_t(std::max(1, (height + fi.leading) / step));
    const bool cut = lines.size() > room;
    if (cut) lines.resize(room);
    // When lines were dropped, the last one kept gets an ellipsis even if it fits, to show that
    // text is missing. If the added ellipsis makes it too wide, truncated removes that one first,
    // so two never appear. Other lines are shortened when they are too wide, as happens without
    // wrapping.
    for (size_t i = 0; i < lines.size(); ++i)
        if ((cut && i + 1 == lines.size()) || width_of(f, lines[i]) > width)
            lines[i] = truncated(f, cut && i + 1 == lines.size() ? lines[i] + kEllipsis : lines[i],
                                 width, false);
    // Without a context the text goes into the current port, through a context of its own.
    GrafPtr port = nullptr;
    CGContextRef cg = context;
    if (!cg) {
        port = CurrentPort();
        if (!port || QDBeginFlippedCGContext(port, &cg) != noErr) return paramErr;
        // The box is in the port's own coordinates. Shifting by the origin of portRect puts a box
        // at 120, in a port whose left is 100, 20 from the context's edge.
        CGContextTranslateCTM(cg, -port->portRect.left, -port->portRect.top);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = width_of(f, lines[i]);
        // Centring rounds down: a text 61 wide in a box of 100 starts at (100 - 61) / 2 = 19. Any
        // other value of just aligns left.
        const int x = just == teCenter       ? box->left + (width - w) / 2
                      : just == teFlushRight ? box->right - w
                                             : box->left;
        draw_line(cg, f, lines[i], x, box->top + fi.ascent + int(i) * step, colour, 1);
    }
    // port is set just when the context was opened here. A context passed in stays open for its
    // caller, who also sees to showing the result. The flush is limited to the box and comes after
    // the context is closed.
    if (port) {
        QDEndCGContext(port, &cg);
        RgnHandle shown = NewRgn();
        RectRgn(shown, box);
        QDFlushPortBuffer(port, shown);
        DisposeRgn(shown);
    }
    return noErr;
}

OSStatus TruncateThemeText(CFMutableStringRef text, ThemeFontID id, ThemeDrawState,
                           SInt16 pixelWidth, TruncCode where, Boolean* wasTruncated) {
    ThemeFont f;
    if (!text || !theme_font(id, &f)) return paramErr;
    const std::string before = utf8_of(text);
    // A negative width counts as 0, and any code but truncMiddle cuts at the end.
    const std::string after =
        truncated(f, before, std::max<int>(0, pixelWidth), where == truncMiddle);
    if (wasTruncated) *wasTruncated = after != before;
    // The caller's string is edited in place, and left untouched when it already fits. If not even
    // an ellipsis fits, it ends up empty and is reported as truncated.
    if (after != before) {
        CFStringDelete(text, CFRangeMake(0, CFStringGetLength(text)));
        CFStringAppendCString(text, after.c_str(), kCFStringEncodingUTF8);
    }
    return noErr;
}

namespace {
// The arrow with a plus below and beside its tip, white-edged.
const Cursor& copy_arrow() {
    // Built on the first call and kept, so the reference returned stays valid.
    static const Cursor c = [] {
        static const UInt16 arrow[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                         0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                         0x0600, 0x0300, 0x0300, 0x0000};
        Cursor k{};
        for (int v = 0; v < 16; ++v) k.data[v] = arrow[v];
        // The plus: a 5-pixel cross centred at (12, 11).
        for (int v = 9; v <= 13; ++v) k.data[v] |= UInt16(0x8000u >> 12);
        // Column n is the bit 0x8000 >> n. Column 12 is left out here because the upright of the
        // cross has set it already.
        k.data[11] |= UInt16((0x8000u >> 10) | (0x8000u >> 11) | (0x8000u >> 13) | (0x8000u >> 14));
        for (int v = 0; v < 16; ++v) {
            // The mask is the shape grown by one pixel left, right, up and down: a row of 0x4000
            // alone becomes 0xE000. Pixels in the mask but not in the data show white, which makes
            // the edge. It is built from data, not from other mask rows, so the edge stays one
            // pixel wide.
            UInt16 m = UInt16(k.data[v] | (k.data[v] << 1) | (k.data[v] >> 1));
            if (v > 0) m |= k.data[v - 1];
            if (v < 15) m |= k.data[v + 1];
            k.mask[v] = m;
        }
        k.hotSpot = Point{1, 1};
        return k;
    }();
    return c;
}
}  // namespace

OSStatus SetThemeCursor(ThemeCursor cursor) {
    switch (cursor) {
        case kThemeArrowCursor:
        // The contextual menu and alias cursors are shown as the plain arrow.
        case kThemeContextualMenuArrowCursor:
        case kThemeAliasArrowCursor:
            SetArrowCursor();
            return noErr;
        case kThemeCopyArrowCursor:
            SetCursor(&copy_arrow());
            return noErr;
        case kThemeIBeamCursor:
        case kThemeCrossCursor:
        case kThemePlusCursor:
        case kThemeWatchCursor: {
            const short id = cursor == kThemeIBeamCursor   ? iBeamCursor
                             : cursor == kThemeCrossCursor ? crossCursor
                             : cursor == kThemePlusCursor  ? plusCursor
                                                           : watchCursor;
            // If the cursor resource cannot be had, the present cursor stays and the call still
            // returns noErr.
            if (CursHandle h = GetCursor(id)) SetCursor(*h);
            return noErr;
        }
        default:
            return themeBadCursorIndexErr;
    }
}
