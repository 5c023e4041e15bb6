/*
 * Exchanges the global brush bdef between the user's brush and a record that a tool lends, copying
 * whole definitions both ways. setSubstitution names the record, switchToSubstitution saves bdef,
 * copies the record in and builds it, and switchToMain writes bdef back to the record and restores
 * the user's brush. The built pen and its counts move beside the definitions through StoreMainPen
 * and SwitchPenToMain.
 */
#include "tools/substitution/BrushSubstitution.h"

#include <cmath>
#include <cstring>
#include <new>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/library/CurrentBrush.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

BrushSubstitution* gInstance = nullptr;
SubstituteBrushStore gStore;

// A null pointer yields one static spare per type, so callers need no test; a read then returns
// whatever was last written to the spare.
template <typename T>
T& global(T* p) {
    static T none{};
    return p ? *p : none;
}

void brush_shown() {
    if (gStore.brush_shown) gStore.brush_shown();
}

}  // namespace

void install_substitute_brush_store(const SubstituteBrushStore* store) {
    gStore = store ? *store : SubstituteBrushStore{};
}
const SubstituteBrushStore& substitute_brush_store() { return gStore; }

BrushSubstitution* BrushSubstitution::instance() {
    if (!gInstance) gInstance = new BrushSubstitution;
    return gInstance;
}

void BrushSubstitution::finalize() {
    delete gInstance;
    gInstance = nullptr;
}

BrushSubstitution::~BrushSubstitution() { delete savedMain_; }

// Refuses in one case: the current edit area's document is the brush lab canvas. With no area, no
// document, or toSubstitute false the answer is true.
bool BrushSubstitution::substitutionAllowed(bool toSubstitute) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !toSubstitute) return true;
    canvas* doc = area->GetCanvas();
    return !(doc && doc->brush_lab_canvas);
}

void BrushSubstitution::setSubstitution(BrushDefinition* record) {
    // The ghost shows the brush a stroke would paint with, which this changes.
    LmvrEditArea::invalidateBrushGhost();
    // Read before switchToMain clears it, so that replacing the record during a lend lends the new
    // one straight away. switchToMain still writes to the old record, which must therefore exist
    // until then.
    const bool was_active = active_;
    switchToMain();
    substitute_ = record;
    if (!record) return;
    // Allocated once and kept until the destructor. If this fails, switchToSubstitution refuses to
    // lend, as there is nowhere to keep the user's brush.
    if (!savedMain_) savedMain_ = new (std::nothrow) BrushDefinition;
    if (was_active) switchToSubstitution();
}

void BrushSubstitution::stopSubstitution() {
    // Must come before the pointer is cleared: switchToMain copies bdef through substitute_.
    switchToMain();
    substitute_ = nullptr;
    LmvrEditArea::invalidateBrushGhost();
    brush_shown();
}

void BrushSubstitution::switchToSubstitution() {
    // Without the active_ test a second switch would copy the lent brush over the saved user's
    // brush.
    if (active_ || !substitute_ || !savedMain_ || !substitutionAllowed(true)) return;
    *savedMain_ = bdef;
    bdef = *substitute_;
    // This leaves the pen pointer null, so a pointer found after the build is the lent brush's own
    // pen.
    StoreMainPen();
    build_current_variant(false);
    // A substitute whose build gives no pen paints with the user's.
    if (!global(glbLumivar.pen_vector)) SwitchPenToMain();
    // Set even when the user's pen is in use, since bdef holds the lent brush either way and
    // switchToMain has to copy it back.
    active_ = true;
}

void BrushSubstitution::switchToMain() {
    if (!active_) return;
    *substitute_ = bdef;
    bdef = *savedMain_;
    // The user's brush is in place: what its build tells the controls reads the lent brush from
    // its own record, not from bdef.
    active_ = false;
    BrushDefinition& built = global(glbLumivar.built_bdef);
    if (SwitchPenToMain()) {
        // The user's pen is the one built for this brush: the build finds nothing to do.
        built = bdef;
        build_current_variant(false);
        allocate_brush_buffers();
    } else {
        built = bdef;
    }
}

BrushDefinition* BrushSubstitution::getMainBrush() { return active_ ? savedMain_ : &bdef; }

BrushDefinition* BrushSubstitution::getSubstitution() {
    if (active_) return &bdef;
    return substitute_;
}

// With a record set but not active, this gives the record although bdef holds the user's brush.
BrushDefinition* BrushSubstitution::getCurrentBrush() {
    if (active_) return &bdef;
    return substitute_ ? substitute_ : &bdef;
}

void BrushSubstitution::StoreMainPen() {
    aa_pen**& pen = global(glbLumivar.pen_vector);
    savedPen_ = pen;
    pen = nullptr;
    SInt16* counts[4] = {glbLumivar.nvector, glbLumivar.n_rad_steps, glbLumivar.n_ang_steps,
                         glbLumivar.n_squeeze_steps};
    for (int i = 0; i < 4; ++i) {
        savedCounts_[i] = global(counts[i]);
        global(counts[i]) = 0;
    }
    savedCounts_[4] = global(glbLumivar.clone_buf_height);
    savedCloneWidth_ = global(glbLumivar.clone_buf_width);
    savedWell_ = global(glbLumivar.wellbuf_rect);
    // The next build makes a pen of its own.
    global(glbLumivar.built_bdef).radius = 0;
}

bool BrushSubstitution::SwitchPenToMain() {
    aa_pen**& pen = global(glbLumivar.pen_vector);
    // The comparison keeps the user's pen from being disposed when it is already back, as after a
    // build that gave none: switchToMain then calls this a second time. Disposal comes before the
    // pointer is replaced, or the lent pen would be lost.
    if (pen && pen != savedPen_) dispose_brush();
    pen = savedPen_;
    SInt16* counts[4] = {glbLumivar.nvector, glbLumivar.n_rad_steps, glbLumivar.n_ang_steps,
                         glbLumivar.n_squeeze_steps};
    for (int i = 0; i < 4; ++i) global(counts[i]) = savedCounts_[i];
    global(glbLumivar.clone_buf_height) = savedCounts_[4];
    global(glbLumivar.clone_buf_width) = savedCloneWidth_;
    global(glbLumivar.wellbuf_rect) = savedWell_;
    return pen != nullptr;
}

void substitute_default(short id, BrushDefinition& b) {
    // The parser pointer is carried over the clearing; the other fields start at zero, and those
    // not set below stay so.
    XML_ParserStruct* parser = b.parser;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.parser = parser;
    const bool eraser = id == kEraserHard || id == kEraserSoft;
    const bool stamp = id == kRubberStampHard || id == kRubberStampSoft;
    const bool dodge = id == kDodgeBrush;
    const bool tonal = !eraser && !stamp;  // dodge and burn
    // Natural logarithm cut to a multiple of 1/65536. For the eraser's radius 15 the logarithm is
    // 2.70805, times 65536 is 177474.8, cut to 177474, which gives 2.70804.
    auto fixlog = [](double r) { return float(std::trunc(std::log(r) * 65536.0) / 65536.0); };
    b.dab_type = eraser ? 4 : 0;
    b.dab_flags = dodge ? 98 : id == kBurnBrush ? 2 : 0;
    b.pen_type = eraser ? 23 : stamp ? 11 : dodge ? 19 : 20;
    b.liquid_ink_type = eraser ? 8 : 0;
    b.behavior_flags = tonal ? 1 : 0;
    b.radius = eraser ? 15.0f : stamp ? 25.0f : 44.96f;
    b.min_radius_fraction = eraser ? 0.5f : dodge ? 0.356f : 1.0f;
    b.radius_log = stamp ? 1.05f : fixlog(b.radius);
    b.base_angle = tonal ? 24.9f : 0.0f;
    b.thinness = b.min_x_squeeze = b.min_y_squeeze = b.max_x_squeeze = b.max_y_squeeze = 1.0f;
    b.squeeze_log = 2.0f;
    b.transition_finish = 1.571f;
    b.spread = eraser ? 0.0f : 0.7f;
    b.feature_size = eraser ? 20.0f : 1.0f;
    b.min_feature_size = eraser ? 0.0f : 1.0f;
    b.profile = stamp ? 6 : 4;
    b.oil_profile = 8;
    if (tonal) {
        b.factor = 0.25f;
        b.rand_rad = 0.5f;
        b.speckle_scale = 5.0f;
        b.random_size = 0.3f;
        b.bristle_random_size = 0.7f;
        b.smoothing = b.plow = 1.0f;
        b.diffuse_accurate = true;
        b.smoothness = 1.42f;
        b.volume = 1.2f;
        b.min_volume = 1.0f;
        b.random_volume = 0.3f;
        b.bristle_random_volume = 0.6f;
        b.wetness = 38.0f;
        b.dry_rate = 0.03f;
        b.evaporation_threshold = 0.53f;
        b.diffusion_amount = 0.87f;
        b.diffuse_direction = 270.0f;
        b.flow = 400.0f;
        b.damping = 0.5f;
        b.ncubicintermediates = 3;
        b.njitter = 10;
    }
    if (eraser) b.volume = 1.2f;
    b.bristle_fraction = 0.42f;
    b.opacity = eraser ? 0.3f : stamp ? 1.0f : 0.033f;
    b.grain = eraser ? 0.0f : stamp ? 0.35f : 1.0f;
    b.z_drawing_type = 1;
    b.z_drawing_mask = 1;
    b.depth = 1.0f;
    b.wet = eraser;
    b.advance = eraser ? 0.1f : stamp ? 0.5f : 0.499f;
    b.min_advance = eraser ? 1.1f : 1.0f;
    b.color_variability_type = 1;
    b.resat = 1.0f;
    b.velocity_bias = 1.0f;
    if (!stamp) {
        b.radius_animator = dodge ? 4 : 1;
        b.opacity_animator = 4;
        for (SInt8* a : {&b.angle_animator, &b.feature_size_animator, &b.jitter_animator,
                         &b.grain_animator, &b.bleed_animator, &b.resat_animator, &b.depth_animator,
                         &b.volume_animator})
            *a = 1;
        b.mouse_pressure = b.mouse_wheel = 1.0f;
    }
    // SubstituteTo and Reset take version 0 as unset and put in this same 8, so a default passes
    // through them unchanged.
    b.version_number = 8;
}

}  // namespace Vexlo::Lumivar::Tools
