// The packed record of a text layer: a big-endian header of the text's settings, its text and
// font name, its two colours, its curve path and, from version 4 on, its composite methods and
// shadow offset. Version 4 is written; versions 1 to 10 are read, every version outside 2 to
// 10 with the first layout. Nothing read from the record is trusted: each field is checked
// against the bytes that are there before it is read.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "editing/text/CText.h"
#include "editing/text/ColorPattern.h"
#include "editing/text/TextPlacement.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt16 kWrittenVersion = 4;
constexpr long kHeaderSize = 76, kFirstHeaderSize = 68;
constexpr long kFixedSize = 90;  // header, curve mode, composite methods and shadow offset
constexpr long kTextLimit = 1023, kFontNameLimit = 63;
constexpr float kSettingLimit = 32768;
// A blur wider than this renders for minutes: a record's amplitude is brought within it.
constexpr float kBlurAmplitudeLimit = 100;

float bounded_blur(float a) { return std::isfinite(a) ? std::clamp(a, 0.0f, kBlurAmplitudeLimit) : 0.0f; }

void Put16(char* p, SInt32 v) {
    p[0] = char((UInt32(v) >> 8) & 0xFF);
    p[1] = char(UInt32(v) & 0xFF);
}

void Put32(char* p, UInt32 v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (24 - 8 * i)) & 0xFF);
}

void PutFloat(char* p, float f) {
    UInt32 bits;
    std::memcpy(&bits, &f, 4);
    Put32(p, bits);
}

SInt16 Get16(const char* p) { return SInt16(UInt16(UInt8(p[0]) << 8 | UInt8(p[1]))); }

UInt32 Get32(const char* p) {
    return UInt32(UInt8(p[0])) << 24 | UInt32(UInt8(p[1])) << 16 | UInt32(UInt8(p[2])) << 8 |
           UInt32(UInt8(p[3]));
}

float GetFloat(const char* p) {
    const UInt32 bits = Get32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

std::string stored_font_name(const std::string& name) {
    if (long(name.size()) <= kFontNameLimit) return name;
    size_t n = size_t(kFontNameLimit);
    while (n > 0 && (UInt8(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

namespace {

SInt16 Truncated16(float v) {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(double(v));
    return SInt16(t < -32768 ? -32768 : t > 32767 ? 32767 : t);
}

}  // namespace

Handle CText::PackData() const {
    std::string text = GetText();
    if (long(text.size()) > kTextLimit) text.resize(size_t(kTextLimit));
    const std::string fontName = stored_font_name(GetFontName());
    CColorPattern body, shadow;
    body.colour = fill;
    shadow.colour = shadowFill;
    const long size = long(text.size()) + long(fontName.size()) + body.GetPackedSize() +
                      shadow.GetPackedSize() + curve.GetPackedSize() + kFixedSize;
    if (size > 32767) return nullptr;
    Handle h = NewHandleClear(Size(size));
    if (!h) return nullptr;
    char* r = *h;
    Put16(r + 0, kWrittenVersion);
    Put16(r + 2, SInt32(size));
    Put16(r + 4, SInt32(text.size()));
    Put16(r + 6, SInt32(fontName.size()));
    const float floats[] = {pointSize, float(ratio), angle, float(slant), tracking,
                            leading, opacity, blurAmplitude, motionDirection};
    for (size_t i = 0; i < 9; ++i) PutFloat(r + 8 + 4 * i, floats[i]);
    Vector2D centre;
    GetCenter(centre);
    Put16(r + 44, Truncated16(centre.y));
    Put16(r + 46, Truncated16(centre.x));
    PutFloat(r + 48, shadowOpacity);
    PutFloat(r + 52, shadowBlurAmplitude);
    PutFloat(r + 56, shadowMotionDirection);
    Put16(r + 60, shadowPosition.v);
    Put16(r + 62, shadowPosition.h);
    r[65] = char(UInt8(colorMethod + 8 * shadowColorMethod + 64 * justification));
    r[69] = char(storedFlag1 ? 1 : 0);
    r[70] = char(shadowMethod);
    r[71] = char(blurMethod);
    r[72] = char(shadowBlurMethod);
    r[73] = char(storedFlag2 ? 1 : 0);
    r[74] = char(justification);
    char* p = r + kHeaderSize;
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    std::memcpy(p, fontName.data(), fontName.size());
    p += fontName.size();
    body.PackData(p);
    shadow.PackData(p);
    Put16(p, GetCurveMode());
    p += 2;
    curve.PackData(p);
    Put16(p, compositeMethod);
    Put16(p + 2, shadowCompositeMethod);
    Vector2D offset;
    GetShadowOffset(offset);
    PutFloat(p + 4, offset.x);
    PutFloat(p + 8, offset.y);
    return h;
}

bool CText::UnpackData(Handle record, bool flag) {
    if (!record) return true;
    const long size = long(GetHandleSize(record));
    const char* r = *record;
    if (!r || size < kFirstHeaderSize) return false;
    const SInt16 stored = Get16(r);
    const int version = stored >= 2 && stored <= 10 ? stored : 1;
    const long header = version == 1 ? kFirstHeaderSize : kHeaderSize;
    const long T = Get16(r + 4), F = Get16(r + 6);
    // Lengths beyond what a text or a font name can be, or beyond the record, are damage: the
    // layer is refused rather than read as an empty text.
    if (size < header || T < 0 || T > kTextLimit || F < 0 || F > kFontNameLimit ||
        header + T + F > size)
        return false;
    float floats[12];
    const long at[12] = {8, 12, 16, 20, 24, 28, 32, 36, 40, 48, 52, 56};
    // The settings travel to and from the controls as 16.16 numbers: beyond those, or no
    // finite number at all, the record is damaged.
    for (int i = 0; i < 12; ++i) {
        floats[i] = GetFloat(r + at[i]);
        if (!std::isfinite(floats[i]) || std::fabs(floats[i]) > kSettingLimit) return false;
    }
    // The opacities are shares of 0 to 1.
    for (float o : {floats[6], floats[9]})
        if (o < 0 || o > 1) return false;
    const UInt8 methods = UInt8(r[65]);
    if (version == 1) {
        const UInt8 bits = UInt8(r[64]);
        storedFlag2 = (bits & 0x20) != 0;
        storedFlag1 = (bits & 0x10) != 0;
        SetBlurMethod((bits & 0x80) ? 1 : 0);
        SetShadowMethod((bits & 0x08) ? 1 : 0);
        SetShadowBlurMethod((bits & 0x40) ? 1 : 0);
        SetJustification(static_cast<signed char>(methods >> 6));
    } else {
        storedFlag1 = r[69] != 0;
        SetShadowMethod(static_cast<signed char>(r[70]));
        SetBlurMethod(static_cast<signed char>(r[71]));
        SetShadowBlurMethod(static_cast<signed char>(r[72]));
        storedFlag2 = r[73] != 0;
        SetJustification(static_cast<signed char>(r[74]));
    }
    SetColorMethod(static_cast<signed char>(methods & 7));
    SetShadowColorMethod(static_cast<signed char>((methods >> 3) & 7));
    const std::string text(r + header, size_t(T));
    const std::string fontName(r + header + T, size_t(F));
    const char* p = r + header + T + F;
    const char* end = r + size;
    CColorPattern body, shadow;
    if (!body.UnpackData(p, long(end - p))) return false;
    if (body.kind == 0) ColorChange(body.colour);
    if (!shadow.UnpackData(p, long(end - p))) return false;
    if (shadow.kind == 0) ShadowColorChange(shadow.colour);
    const Point position{Get16(r + 44), Get16(r + 46)};
    SetPosition(position);
    signed char curveMode = 0;
    if (version >= 2) {
        if (end - p < 2) return false;
        curveMode = static_cast<signed char>(Get16(p) & 0xFF);
        p += 2;
        if (!curve.UnpackData(p, long(end - p), flag)) return false;
        // The path is read about its own start: it goes back to the text's place.
        SetPosition(position);
        if (version >= 4) {
            if (end - p < 12) return false;
            const float ox = GetFloat(p + 4), oy = GetFloat(p + 8);
            if (!(std::fabs(ox) <= kSettingLimit) || !(std::fabs(oy) <= kSettingLimit)) return false;
            SetCompositeMethod(Get16(p));
            SetShadowCompositeMethod(Get16(p + 2));
            SetShadowOffset(Vector2D(ox, oy));
        }
    }
    if (TryToChangeFont(fontName) < 0) return false;
    if (version <= 2) {
        SetPixelSize(floats[0]);
        // The point size a pixel size comes to must stay in range too, or the layer could be
        // written but never read back.
        if (!(std::fabs(pointSize) <= kSettingLimit)) return false;
    } else {
        SetPointSize(floats[0]);
    }
    SetRatio(floats[1]);
    SetAngle(floats[2]);
    SetSlant(floats[3]);
    SetTracking(floats[4]);
    SetLeading(floats[5]);
    SetOpacity(floats[6]);
    SetBlurAmplitude(bounded_blur(floats[7]));
    SetMotionDirection(floats[8]);
    SetShadowOpacity(floats[9]);
    SetShadowBlurAmplitude(bounded_blur(floats[10]));
    SetShadowMotionDirection(floats[11]);
    const Point shadowAt{Get16(r + 60), Get16(r + 62)};
    if (version >= 4) {
        // The offset read above is the exact one; the whole-pixel position is only kept.
        Vector2D exact;
        GetShadowOffset(exact);
        shadowPosition = shadowAt;
        SetShadowOffset(exact);
    } else {
        SetShadowPosition(shadowAt);
    }
    SetCurveMode(curveMode);
    ChangeText(text);
    return true;
}
