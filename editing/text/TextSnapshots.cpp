#include "editing/text/TextSnapshots.h"

#include <cmath>
#include <new>
#include <utility>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoServices.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextSettings.h"

namespace {

// The settings travel to and from the controls as 16.16 numbers.
constexpr float kSettingLimit = 32768;

CText* text_of(text_cruiser* layer) { return layer ? layer->text : nullptr; }

// After an exchange the text is laid out afresh, and both where it was and where it is now are
// drawn again.
void relaid(CText* t, const DTBounds& before) {
    if (t->placement) t->placement->UpdateProperties();
    t->UpdateFloaterBounds();
    if (cruiser* l = t->GetLayer()) l->SetCacheDirty(true);
    DTBounds shown;
    t->GetDisplayBounds(shown);
    DTBounds both = before;
    both.Add(shown);
    t->DrawBounds(both);
}

bool setting(float v) { return std::isfinite(v) && std::fabs(v) <= kSettingLimit; }
bool share(float v) { return std::isfinite(v) && v >= 0 && v <= 1; }

}  // namespace

void save_text_parameters(text_cruiser* layer, text_parameters& p) {
    CText* t = text_of(layer);
    if (!t) return;
    t->GetCenter(p.centre);
    p.font = t->GetFont();
    p.justification = t->GetJustification();
    p.point_size = t->GetPointSize();
    p.ratio = float(t->GetRatio());
    p.angle = t->GetAngle();
    p.slant = float(t->GetSlant());
    p.tracking = t->GetTracking();
    p.leading = t->GetLeading();
    p.shadow_method = t->GetShadowMethod();
    p.curve_mode = static_cast<signed char>(t->GetCurveMode());
    p.text_offset = t->curve.GetTextPos();
    p.colour = t->GetFill()->Get() & 0x00FFFFFFu;
    p.opacity = t->GetOpacity();
    p.composite_method = t->GetCompositeMethod();
    p.blur = t->GetBlurAmplitude();
    p.blur_method = t->GetBlurMethod();
    p.motion_direction = t->GetMotionDirection();
    p.shadow_colour = t->GetShadowFill()->Get() & 0x00FFFFFFu;
    p.shadow_opacity = t->GetShadowOpacity();
    p.shadow_composite_method = t->GetShadowCompositeMethod();
    p.shadow_blur = t->GetShadowBlurAmplitude();
    p.shadow_blur_method = t->GetShadowBlurMethod();
    p.shadow_motion_direction = t->GetShadowMotionDirection();
    t->GetShadowOffset(p.shadow_offset);
}

void swap_text_parameters(text_cruiser* layer, text_parameters& p) {
    CText* t = text_of(layer);
    if (!t) return;
    DTBounds before;
    t->GetDisplayBounds(before);
    text_parameters now;
    save_text_parameters(layer, now);
    t->SetCenter(p.centre);
    if (p.font) t->ChangeFont(p.font);
    t->SetJustification(static_cast<signed char>(p.justification));
    t->SetPointSize(p.point_size);
    t->SetRatio(p.ratio);
    t->SetAngle(p.angle);
    t->SetSlant(p.slant);
    t->SetTracking(p.tracking);
    t->SetLeading(p.leading);
    t->SetShadowMethod(static_cast<signed char>(p.shadow_method));
    t->SetCurveMode(static_cast<signed char>(p.curve_mode));
    t->curve.SetTextPos(p.text_offset);
    CPixel c{0};
    c.Put(p.colour & 0x00FFFFFFu);
    t->ColorChange(c);
    t->SetOpacity(p.opacity);
    t->SetCompositeMethod(p.composite_method);
    t->SetBlurAmplitude(p.blur);
    t->SetBlurMethod(static_cast<signed char>(p.blur_method));
    t->SetMotionDirection(p.motion_direction);
    c.Put(p.shadow_colour & 0x00FFFFFFu);
    t->ShadowColorChange(c);
    t->SetShadowOpacity(p.shadow_opacity);
    t->SetShadowCompositeMethod(p.shadow_composite_method);
    t->SetShadowBlurAmplitude(p.shadow_blur);
    t->SetShadowBlurMethod(static_cast<signed char>(p.shadow_blur_method));
    t->SetShadowMotionDirection(p.shadow_motion_direction);
    t->SetShadowOffset(p.shadow_offset);
    p = now;
    relaid(t, before);
}

void save_text_curve_parameters(text_cruiser* layer, text_curve_parameters& p) {
    CText* t = text_of(layer);
    p.packed.reset();
    p.size = 0;
    if (!t) return;
    const SInt32 size = t->curve.GetPackedSize();
    p.packed.reset(new (std::nothrow) char[size_t(size)]);
    if (!p.packed) return;
    char* cursor = p.packed.get();
    t->curve.PackData(cursor);
    p.size = size;
    t->GetCenter(p.centre);
}

bool swap_text_curve_parameters(text_cruiser* layer, text_curve_parameters& p) {
    CText* t = text_of(layer);
    if (!t || !p.packed) return false;
    text_curve_parameters now;
    save_text_curve_parameters(layer, now);
    if (!now.packed) return false;
    DTBounds before;
    t->GetDisplayBounds(before);
    const char* cursor = p.packed.get();
    if (!t->curve.UnpackData(cursor, p.size, false)) return false;
    // The path is read about its own start: it goes to the snapshot's centre.
    t->SetCenter(p.centre);
    p = std::move(now);
    relaid(t, before);
    return true;
}

bool text_parameters_valid(const text_parameters& p) {
    for (float v : {p.centre.x, p.centre.y, p.ratio, p.angle, p.slant, p.tracking, p.leading,
                    p.text_offset, p.blur, p.motion_direction, p.shadow_blur,
                    p.shadow_motion_direction, p.shadow_offset.x, p.shadow_offset.y})
        if (!setting(v)) return false;
    if (!setting(p.point_size) || p.point_size <= 0) return false;
    if (!share(p.opacity) || !share(p.shadow_opacity)) return false;
    if (p.blur < 0 || p.shadow_blur < 0) return false;
    return p.justification >= 0 && p.justification <= 3 && p.shadow_method >= 0 &&
           p.shadow_method <= 2 && p.curve_mode >= 0 && p.curve_mode <= 3 && p.blur_method >= 0 &&
           p.blur_method <= 2 && p.shadow_blur_method >= 0 && p.shadow_blur_method <= 2;
}

void install_text_snapshot_undo_services() {
    UndoServices s = undo_services();
    s.save_text_state = [](cruiser* layer, short type) -> void* {
        if (!layer || layer->kind != kCruiserText) return nullptr;
        auto* l = static_cast<text_cruiser*>(layer);
        if (!l->text) return nullptr;
        if (type == kSwapTextParameters) {
            auto* p = new (std::nothrow) text_parameters;
            if (p) save_text_parameters(l, *p);
            return p;
        }
        if (type != kSwapTextCurveParameters) return nullptr;
        auto* p = new (std::nothrow) text_curve_parameters;
        if (!p) return nullptr;
        save_text_curve_parameters(l, *p);
        // Without its path the snapshot would undo nothing.
        if (!p->packed) {
            delete p;
            return nullptr;
        }
        return p;
    };
    s.swap_text_state = [](cruiser* layer, short type, void* state) {
        if (!layer || layer->kind != kCruiserText || !state) return;
        auto* l = static_cast<text_cruiser*>(layer);
        if (type == kSwapTextParameters)
            swap_text_parameters(l, *static_cast<text_parameters*>(state));
        else if (type == kSwapTextCurveParameters)
            swap_text_curve_parameters(l, *static_cast<text_curve_parameters*>(state));
    };
    s.free_text_state = [](short type, void* state) {
        if (type == kSwapTextParameters)
            delete static_cast<text_parameters*>(state);
        else if (type == kSwapTextCurveParameters)
            delete static_cast<text_curve_parameters*>(state);
    };
    s.resolution_restored = [](canvas* doc) { text_res_update(doc); };
    install_undo_services(&s);
}
