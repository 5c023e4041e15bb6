/*
 * Keeps the current variant's kind (dab type, stroke type, source and tip) in bdef and makes the
 * palette follow it. A setter writes bdef first, because brush_kind_holds judges the table rows
 * from what is stored there; it then walks a table of rows, enables or greys each control, and
 * records the change. Script handlers and the operations installed at the end lead into the same
 * setters, so played and picked changes take one path. set_dab_type is the one setter that can
 * call itself, to put back a type that fails its build test.
 */
#include "brushes/controls/BrushKinds.h"

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/controls/MemberScripts.h"
#include "brushes/computed/CBrush.h"
#include "brushes/controls/MediaControls.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"

// The order of the entries has no effect here, since update_dab_types_menu gives each of them the
// same state. The size is repeated in the header's extern declaration, so adding a type means
// changing both.
const short single_dab_types[22] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                    16, 17, 18, 19, 20, 21, 22, 23, 26, 24, 25};
SInt16 set_dab_type_counter = 0;

namespace {

constexpr short kBuiltInStrokeTypes = 4, kFirstPluginStrokeType = 10;
constexpr short kAngle = 3;  // the expression value for which a direction control applies
constexpr short kPreviewCategory = 23, kDabTypeCategory = 155, kStrokeTypeCategory = 306,
                kSourceCategory = 84, kTipCategory = 87, kOilTipCategory = 397;
constexpr short kDabTypeParameter = 57, kStrokeTypeParameter = 58, kSourceParameter = 107,
                kTipParameter = 32, kOilTipParameter = 178, kNewModelParameter = 37,
                kMultiParameter = 17;
// The Draw To pop-up's menu (100 and up are the menu bar's).
constexpr short kImpastoDrawToMenu = 3207, kImpastoDrawToCategory = 216;
constexpr UInt32 kDeformableFlag = 0x400000;
constexpr short kDeformableCategory = 432, kDeformableParameter = 179;

// Rows that are not one update category.
enum : short {
    // Both numbers are negative, as the GROUP_ numbers are, and enable would take them for feature
    // groups: -100 would become group 100. Each loop over the tables therefore tests for its
    // special row before calling enable.
    SOURCE_MENU = -100,
    METHOD_UPDATE = -101,
};

// One line of an enabling table: the control category, or a negated group number, the condition
// that enables it, and the flag handed on to control_refresh as its now argument.
struct KindRow {
    short category;
    BrushCondition condition;
    bool now;
};

// The text file holds the rows of both tables. It is included once for each table, and the macro
// for the other kind expands to nothing, so only the matching rows remain. Row order is also the
// order in which the setters work through them. Dab-type rows have no third value and are given
// now = false.
constexpr KindRow kDabTypeRows[] = {
#define ON_DAB_TYPE(category, condition) {category, condition, false},
#define ON_STROKE_TYPE(...)
#include "resources/brushes/brush-kind-categories.txt"
#undef ON_DAB_TYPE
#undef ON_STROKE_TYPE
};
// The second pass over the same file keeps only the stroke-type rows. Their third value is a
// number there, and anything but zero becomes true.
constexpr KindRow kStrokeTypeRows[] = {
#define ON_DAB_TYPE(...)
#define ON_STROKE_TYPE(category, condition, now) {category, condition, now != 0},
#include "resources/brushes/brush-kind-categories.txt"
#undef ON_DAB_TYPE
#undef ON_STROKE_TYPE
};

const BrushControlHooks& hooks() { return brush_control_hooks(); }

// Takes a category or a negated group number: GROUP_RAKE is -kGroupRake, so negating it again
// gives the group that enable_group expects. Zero counts as a category.
void enable(bool on, short category, bool now) {
    if (category < 0)
        control_refresh::enable_group(short(-category), on, now);
    else
        control_refresh::enable(on, category, now);
}
void refresh_short(short category, short value, bool now) { control_refresh::short_value(category, value, now); }
void refresh_void(short category) { control_refresh::void_value(category); }
void ghost() {
    if (hooks().invalidate_ghost) hooks().invalidate_ghost();
}
// fBrushGlobals is a handle, a pointer to a pointer, so the handle, the globals and the current
// brush object are each tested before use. With any of them missing, nothing happens.
void set_up_current() {
    CBrushGlobals* g = glbLumivar.fBrushGlobals ? *glbLumivar.fBrushGlobals : nullptr;
    if (g && g->current) g->current->SetUp();
}

// The menu items of a pop-up, when its menu has been loaded.
void enable_item(short menu, short item, bool on) {
    if (MenuRef m = GetMenuHandle(menu)) {
        if (on)
            EnableMenuItem(m, MenuItemIndex(item));
        else
            DisableMenuItem(m, MenuItemIndex(item));
    }
}

}  // namespace

// Decides whether one table row applies to b. The methods category and the pixel-well state are
// not read from b but from functions that take no brush, so the answer suits b only while those
// describe the same variant. The facts that several cases share are worked out once at the top.
bool brush_kind_holds(const BrushDefinition& b, BrushCondition c) {
    const bool computed = b.is_computed_brush();
    const bool angle = b.uses_angle_variance();
    const bool head = angle || b.uses_head_rotation();
    const bool oil = b.is_digital_oil_brush();
    const bool hose = b.stroke_type == 3;
    // A methods category of 2 rules out RESAT, BLEED and the WELL_ conditions whatever the brush
    // itself reports.
    const bool resat = b.uses_resat() && get_methods_category() != 2;
    const bool volume = b.is_liquid_ink_brush() || b.is_eraser();
    // Only the bit of value 2 in the mask counts, so masks 2 and 3 both give depth while mask 1
    // does not.
    const bool depth = (b.z_drawing_mask & 2) != 0;
    const bool bleed = !hose && get_methods_category() != 2 && !oil;
    switch (c) {
        case ALWAYS: return true;
        case STATIC_BRISTLE: return b.dab_type == 2;
        case NOT_PALETTE_KNIFE: return !b.is_palette_knife();
        case SIZE_STEP: return b.dab_type != 1 && !computed;
        case SIZE_STEP_NOT_HOSE: return b.dab_type != 1 && !computed && !hose;
        case FEATURE_SIZE: return b.uses_feature_size();
        // These are the three dab types for which source_menu_follows_dab_type has a branch. A
        // further type with its own sources needs a change in both places.
        case SOURCE_DAB_TYPES: return b.dab_type >= 11 && b.dab_type <= 13;
        case ANGLE: return angle;
        case ANGLE_NO_SQUEEZE: return angle && !b.uses_squeeze();
        case ANGLE_OR_HEAD: return head;
        case ANGLE_OR_HEAD_DIR: return head && b.angle_animator == kAngle;
        case ANGLE_OR_OIL: return angle || oil;
        case ANGLE_OR_OIL_DIR: return (angle || oil) && b.angle_animator == kAngle;
        case AIRBRUSH: return b.uses_airbrush_controls();
        case SPACING: return !computed || b.is_liquid_ink_bristle_brush();
        case NOT_COMPUTED: return !computed;
        case COLOR_EXPRESSION: return !hose && !computed;
        case COLOR_DIR: return !hose && !computed && b.graduation_animator == kAngle;
        case FEATURE_DIR: return b.uses_feature_size() && b.feature_size_animator == kAngle;
        case FLOW_DIR: return b.uses_airbrush_controls() && b.flow_animator == kAngle;
        case JITTER: return b.uses_jitter();
        case JITTER_DIR: return b.uses_jitter() && b.jitter_animator == kAngle;
        case RAKE: return b.stroke_type == 2 && !computed;
        case RAKE_STROKE: return b.stroke_type == 2;
        case MULTI_OR_RAKE: return b.stroke_type == 1 || b.stroke_type == 2;
        // Being deformable outweighs both exclusions, so even dab type 1 gets its tip pop-up then.
        // get_profile_value and deformable_brush_changeproc apply the same test and have to stay
        // in step with this one.
        case TIP: return b.is_deformable_brush() || (b.dab_type != 1 && !b.is_computed_bristle_brush());
        case OIL_TIP: return b.is_deformable_brush() || oil;
        case GRAIN: return b.uses_grain();
        case GRAIN_DIR: return b.uses_grain() && b.grain_animator == kAngle;
        case RESAT: return resat;
        case RESAT_DIR: return resat && b.resat_animator == kAngle;
        case VOLUME: return volume;
        case VOLUME_DIR: return volume && b.volume_animator == kAngle;
        case WET: return b.wet || b.is_water_color_brush();
        case NOT_OIL: return !oil;
        case BLEED: return bleed;
        case BLEED_DIR: return !hose && b.bleed_animator == kAngle;
        case WELL: return !computed && !hose;
        case MULTI_COLOR_LOADING: return !computed && !hose && use_pixel_well();
        case DIGITAL_WET: return b.is_digital_wet_brush();
        case DEPTH: return depth;
        case DEPTH_NOT_OIL: return depth && !oil;
        case OIL: return oil;
        case COMPUTED: return computed;
        case DEFORMABLE_MEDIA: return b.use_deformable_media();
        case HARD_MEDIA: return b.uses_hard_media();
        case NOT_HOSE: return !hose;
        case RESAT_STROKE: return !hose && b.dab_type != 11;
        case RESAT_STROKE_DIR: return !hose && b.dab_type != 11 && b.resat_animator == kAngle;
        case HOSE: return hose;
        case HOSE_RANK_DIR:
            // One rank set to Angle is enough, as the three ranks are tested together for one
            // condition.
            return hose && (b.rank1_animator == kAngle || b.rank2_animator == kAngle ||
                            b.rank3_animator == kAngle);
        case UNCHANGED: return true;
        case NEVER: return false;
        case OPACITY_DIR: return b.opacity_animator == kAngle;
        case SIZE_DIR: return b.radius_animator == kAngle;
        case BLEED_WELL_DIR: return !hose && b.bleed_animator == kAngle && get_methods_category() != 2;
        case DEPTH_DIR: return depth && b.depth_animator == kAngle;
        case WELL_NOT_ERASER: return !computed && !hose && get_methods_category() != 2;
        case WELL_MULTI: return !computed && !hose && get_methods_category() != 2 && use_pixel_well();
    }
    // Every enumerator returns from the switch, so this is reached only by a number outside
    // BrushCondition, whose control is then greyed.
    return false;
}

namespace {

// The brush-source menu follows the dab type: a line airbrush paints colour or a gradient, a
// projection anything but pattern opacity, a rendered dab every source.
void source_menu_follows_dab_type() {
    // Menu item k + 1 is source k. For type 11, items 1 and 2 stay enabled, which are sources 0
    // and 1, and a stored source of 4 is replaced by 0. For type 12 only item 6, source 5, is
    // greyed, and a stored 5 becomes 3. Other dab types leave menu and source as they were.
    const short type = short(bdef.dab_type);
    if (type == 11) {
        for (short item = 1; item <= 6; ++item) enable_item(kBrushSourceMenu, item, item <= 2);
        // set_brush_source records its change, so when this replacement happens inside
        // set_dab_type the source is recorded before the dab type.
        if (bdef.brush_source != 0 && bdef.brush_source != 1) set_brush_source(0);
    } else if (type == 12) {
        for (short item = 1; item <= 6; ++item) enable_item(kBrushSourceMenu, item, item <= 5);
        if (bdef.brush_source == 5) set_brush_source(3);
    } else if (type == 13) {
        for (short item = 1; item <= 6; ++item) enable_item(kBrushSourceMenu, item, true);
    }
}

void caution_icon() {
    if (hooks().caution_icon) hooks().caution_icon();
}

// The two pop-ups are refreshed as a pair because an oil profile belongs to one of them at a time:
// when it moves from below 8 to 8 or above, one pop-up has to drop to item 7 while the other
// starts to show it.
void refresh_tips() {
    refresh_short(kTipCategory, get_profile_value(), false);
    refresh_short(kOilTipCategory, get_oil_profile_value(), false);
}

}  // namespace

// Expects 0 to 3 or a plug-in number from 10 up. Type 12 gives 12 - 10 + 4 = 6, and type 3 stays
// 3.
short stroke_type_popup_value(short type) {
    return type >= kFirstPluginStrokeType
               ? short(type - kFirstPluginStrokeType + kBuiltInStrokeTypes)
               : type;
}
// The inverse of stroke_type_popup_value: 6 gives 6 - 4 + 10 = 12, and values below 4 are the
// stroke type already.
short stroke_type_of_popup_value(short value) {
    return value >= kBuiltInStrokeTypes
               ? short(value - kBuiltInStrokeTypes + kFirstPluginStrokeType)
               : value;
}

// Enables or greys the whole list together, depending on whether the stroke type is 0. Type 5 is
// menu item 6. Dab types 0 to 4 are not in the list, so their items are left alone.
void update_dab_types_menu() {
    for (short type : single_dab_types) enable_item(kDabTypesMenu, short(type + 1), bdef.stroke_type == 0);
}

// Shows what bdef holds without passing through the setters. The two special rows are skipped
// because they do more than enable a control: the source row may replace the source and record
// that, and the method row runs total_method_update.
void refresh_brush_kind_controls() {
    refresh_short(kDabTypeCategory, short(bdef.dab_type), false);
    refresh_short(kStrokeTypeCategory, stroke_type_popup_value(bdef.stroke_type), false);
    refresh_short(kSourceCategory, bdef.brush_source, false);
    refresh_tips();
    update_dab_types_menu();
    // Items 2 to 4 are stroke types 1 to 3, which a computed brush cannot choose. Item 1, stroke
    // type 0, is never greyed here.
    for (short item = 2; item <= 4; ++item) enable_item(kStrokeTypeMenu, item, !bdef.is_computed_brush());
    for (const KindRow& r : kDabTypeRows)
        if (r.category != SOURCE_MENU) enable(brush_kind_holds(bdef, r.condition), r.category, false);
    for (const KindRow& r : kStrokeTypeRows)
        if (r.category != METHOD_UPDATE) enable(brush_kind_holds(bdef, r.condition), r.category, false);
    impasto_drawto_popup_check();
}

// Does nothing at all while the menu is not loaded, so the draw-to choice is not reset then
// either.
void impasto_drawto_popup_check() {
    MenuRef menu = GetMenuHandle(kImpastoDrawToMenu);
    if (!menu) return;
    // Wetness counts only for a brush that is not computed. A computed brush is excluded only as a
    // liquid-ink or watercolour one.
    const bool noDepth = bdef.is_liquid_ink_brush() || bdef.is_water_color_brush() ||
                         (bdef.wet && !bdef.is_computed_brush());
    for (short item = 2; item <= 3; ++item) enable_item(kImpastoDrawToMenu, item, !noDepth);
    // A brush that may draw depth keeps its present choice. For the others the greyed items could
    // still be the ones in force, so the pop-up is set to 0 and draw_to_changeproc is called with
    // the same value.
    if (!noDepth) return;
    refresh_short(kImpastoDrawToCategory, 0, false);
    draw_to_changeproc(0);
}

// Applies a dab type and takes it back if its dab cannot be built. Changing from 7 to 12 raises
// the counter to 1; if 12 fails, the nested call with 7 runs at 2, records 7 when it succeeds, and
// both calls then count down to 0. If 7 fails as well, the test for less than 2 stops a third
// call.
void set_dab_type(short type) {
    const SInt32 old = bdef.dab_type;
    // Stored before anything else, because the row conditions, is_computed_brush and the source
    // menu below all read bdef.
    bdef.dab_type = type;
    ++set_dab_type_counter;
    refresh_void(kPreviewCategory);
    ghost();
    refresh_short(kDabTypeCategory, type, false);
    for (short item = 2; item <= 4; ++item) enable_item(kStrokeTypeMenu, item, !bdef.is_computed_brush());
    for (const KindRow& r : kDabTypeRows) {
        if (r.category == SOURCE_MENU)
            source_menu_follows_dab_type();
        else
            enable(brush_kind_holds(bdef, r.condition), r.category, false);
    }
    impasto_drawto_popup_check();
    // Both updates run before the build test, so the test meets the state they leave behind.
    rendered_brush_update();
    total_method_update();
    // Zero or less means the dab was built. Only then is the type recorded, so a rejected type
    // leaves no record of its own and the nested call records the one that was restored.
    if (standard_build_test(true) <= 0) {
        rec_short_parameter_change(kDabTypeParameter, type);
        caution_icon();
    } else if (set_dab_type_counter < 2) {
        // The dab of this type cannot be built: the old type comes back, once.
        set_dab_type(short(old));
    }
    // Every path has to come through here: an early return above would leave the counter raised,
    // and a later failing type would no longer be taken back.
    --set_dab_type_counter;
}

// The result of the build test is not used here, so the new stroke type stays whatever the test
// returns. Takes the stroke type itself, not the pop-up value; the conversion is made only for
// display.
void set_stroke_type(short type) {
    bdef.stroke_type = type;
    standard_build_test(true);
    rec_short_parameter_change(kStrokeTypeParameter, type);
    refresh_short(kStrokeTypeCategory, stroke_type_popup_value(type), true);
    update_dab_types_menu();
    for (const KindRow& r : kStrokeTypeRows) {
        // The place of this row in the table decides when total_method_update runs: rows before it
        // are enabled before the method is updated, rows after it are judged on the updated state.
        if (r.category == METHOD_UPDATE)
            total_method_update();
        else
            enable(brush_kind_holds(bdef, r.condition), r.category, r.now);
    }
    caution_icon();
}

// Called for a user's pick, for playback and from source_menu_follows_dab_type. It does not check
// the source against the dab type, so a caller passing a source whose item is greyed gets it
// stored.
void set_brush_source(short source) {
    bdef.brush_source = source;
    refresh_short(kSourceCategory, source, false);
    total_method_update();
    rec_short_parameter_change(kSourceParameter, source);
    caution_icon();
}

namespace {
// A shorter way than set_stroke_type: no build test, no recording and no walk through the table,
// only the rake group and category 7. set_bristle_model(1) gives type 2 with both on; set_multi(1)
// gives type 1 with the rake group off and category 7 on; 0 for either gives type 0 with both off.
// The type is at most 2, so it needs no conversion for the pop-up.
void switch_strokes(short strokeType, bool rakeOff) {
    bdef.stroke_type = strokeType;
    if (rakeOff) enable(false, GROUP_RAKE, false);
    refresh_short(kStrokeTypeCategory, strokeType, false);
    update_dab_types_menu();
    if (!rakeOff) enable(strokeType == 2, GROUP_RAKE, false);
    enable(strokeType == 1 || strokeType == 2, 7, false);
    plugin_brushes_follow();
}
}  // namespace

void set_bristle_model(short on) { switch_strokes(on ? 2 : 0, false); }
void set_multi(short on) { switch_strokes(on ? 1 : 0, true); }

// A deformable or digital-oil variant keeps its tip in the oil profile: 1 to 7 show in the tip
// pop-up, 8 and above in the oil tip pop-up; item 7 stands for a tip the pop-up does not hold.
short get_profile_value() {
    const bool deformable = bdef.is_deformable_brush();
    if (!deformable && (bdef.dab_type == 1 || bdef.is_computed_bristle_brush())) return 7;
    if (deformable || bdef.is_digital_oil_brush()) return short(bdef.oil_profile < 8 ? bdef.oil_profile - 1 : 7);
    return short(bdef.profile - 1);
}
// The counterpart for profiles from 8 up: 8 is item 0 and 10 is item 2. Brushes without an oil
// tip, and oil profiles below 8, get 7.
short get_oil_profile_value() {
    const bool oil = bdef.is_deformable_brush() || bdef.is_digital_oil_brush();
    return short(oil && bdef.oil_profile >= 8 ? bdef.oil_profile - 8 : 7);
}

// The flag is changed first, since SetUp, the tip values and the enabling that follow depend on
// the variant as it now stands. The first argument is ignored.
void deformable_brush_changeproc(short, bool on) {
    if (on)
        bdef.behavior_flags |= kDeformableFlag;
    else
        bdef.behavior_flags &= ~kDeformableFlag;
    CBrushGlobals* g = glbLumivar.fBrushGlobals ? *glbLumivar.fBrushGlobals : nullptr;
    if (bdef.is_computed_brush() && g && g->current) g->current->SetUp();
    rec_short_parameter_change(kDeformableParameter, on ? 1 : 0);
    control_refresh::boolean(kDeformableCategory, (bdef.behavior_flags & kDeformableFlag) != 0, false);
    refresh_tips();
    // The same tests as the TIP and OIL_TIP conditions, made directly because only these two
    // pop-ups change with the medium.
    const bool deformable = bdef.is_deformable_brush();
    enable(deformable || (bdef.dab_type != 1 && !bdef.is_computed_bristle_brush()), kTipCategory, false);
    enable(deformable || bdef.is_digital_oil_brush(), kOilTipCategory, false);
}

// Takes the profile number itself, not a pop-up item. It goes into both fields, so the tip is the
// same whichever of them get_profile_value reads for the brush.
void pdw_new_profile(short profile) {
    bdef.profile = profile;
    bdef.oil_profile = profile;
    refresh_short(kTipCategory, get_profile_value(), false);
}
// Leaves profile alone, so a brush that is neither deformable nor digital oil keeps its own tip.
void pdw_new_oil_profile(short profile) {
    bdef.oil_profile = profile;
    refresh_short(kOilTipCategory, get_oil_profile_value(), false);
}

namespace {
// Expects the new profile to be in bdef already. The pop-up that was used is refreshed first, and
// the computed brush is set up again only for a deformable brush, after the build test.
void tip_changed(bool oilFirst) {
    refresh_void(kPreviewCategory);
    ghost();
    if (oilFirst) {
        refresh_short(kOilTipCategory, get_oil_profile_value(), false);
        refresh_short(kTipCategory, get_profile_value(), false);
    } else {
        refresh_tips();
    }
    standard_build_test(true);
    if (bdef.is_deformable_brush()) set_up_current();
}
}  // namespace

// Item 2 stores profile 3 in both fields, and get_profile_value turns 3 back into item 2.
void external_set_profile(short item) {
    bdef.profile = bdef.oil_profile = item + 1;
    tip_changed(false);
}
// Item 2 stores oil profile 10, which get_oil_profile_value turns back into 2.
void external_set_oil_profile(short item) {
    bdef.oil_profile = item + 8;
    tip_changed(true);
}

// ---- script handlers

namespace {

// A script carries the profile number, not the pop-up item, so v goes to the pdw_ setters without
// the + 1 or + 8 of the external_ ones. Those setters do not record, which is why the recording is
// done here.
void play_tip(short v, bool oil) {
    refresh_void(kPreviewCategory);
    if (oil)
        pdw_new_oil_profile(v);
    else
        pdw_new_profile(v);
    standard_build_test(true);
    rec_short_parameter_change(oil ? kOilTipParameter : kTipParameter, v);
}

// A kind played from a script changes the property bar's items as the pop-up's pick does.
void property_bar_follows() {
    if (hooks().property_bar_follows) hooks().property_bar_follows();
}

}  // namespace

bool proc_dab_type(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "dab_type", kDabTypeParameter, proc_dab_type, MemberForm::Popup,
                        [](short v) {
                            set_dab_type(v);
                            // Reads bdef rather than v, because set_dab_type may have put the old
                            // type back; showing v would then name a type the brush does not have.
                            refresh_short(kDabTypeCategory, short(bdef.dab_type), true);
                            property_bar_follows();
                        },
                        [](long at) { add_sl_radio_buttons(45, at, 4); });
}
bool proc_stroke_type(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "stroke_type", kStrokeTypeParameter, proc_stroke_type, MemberForm::Popup,
                        [](short v) {
                            // The script value is the stroke type itself, so a plug-in type
                            // appears as 10 or more. The installed set_stroke_type operation
                            // differs in taking a pop-up value.
                            set_stroke_type(v);
                            property_bar_follows();
                        },
                        [](long at) { add_sl_radio_buttons(41, at, 4); });
}
bool proc_brush_source(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "brush_source", kSourceParameter, proc_brush_source, MemberForm::Popup,
                        [](short v) {
                            set_brush_source(v);
                            // The setter has already refreshed this category with now = false;
                            // playback repeats it with now = true.
                            refresh_short(kSourceCategory, bdef.brush_source, true);
                            property_bar_follows();
                        },
                        [](long at) { add_sl_radio_buttons(45, at, 4); });
}
bool proc_tip(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "brush_tip", kTipParameter, proc_tip, MemberForm::Popup,
                        [](short v) { play_tip(v, false); },
                        [](long at) { add_sl_short(50, at, 0, 5); });
}
bool proc_oil_tip(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "oil_brush_tip", kOilTipParameter, proc_oil_tip, MemberForm::Popup,
                        [](short v) { play_tip(v, true); },
                        [](long at) { add_sl_short(50, at, 0, 5); });
}
bool proc_new_brush_model_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "new_brush_model", kNewModelParameter, proc_new_brush_model_check_box,
                        MemberForm::CheckBox, [](short v) { set_bristle_model(v); },
                        [](long at) { add_sl_check_box(16, at); });
}
bool proc_multi_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "multiple_bristles", kMultiParameter, proc_multi_check_box, MemberForm::CheckBox,
                        [](short v) {
                            set_multi(v);
                            // set_multi does not record, unlike set_stroke_type, so the handler
                            // does it.
                            rec_short_parameter_change(kMultiParameter, v);
                        },
                        [](long at) { add_sl_check_box(17, at); });
}

void install_brush_kinds() {
    // Static, so the array is still there after the function returns. Its length is computed from
    // the array, so a new handler only has to be added to the list.
    static const script_handler handlers[] = {proc_dab_type,  proc_stroke_type, proc_brush_source,
                                              proc_tip,       proc_oil_tip,     proc_new_brush_model_check_box,
                                              proc_multi_check_box};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
    // The leading + turns the lambda, which captures nothing, into a plain function pointer, the
    // same form in which get_profile_value is handed over below.
    add_brush_control_operation("set_dab_type", +[](short v) { set_dab_type(v); });
    // The pop-up's pick: its items after the built-in four are the plug-in stroke types.
    add_brush_control_operation(
        "set_stroke_type", +[](short v) { set_stroke_type(stroke_type_of_popup_value(v)); });
    add_brush_control_operation("set_brush_source", +[](short v) { set_brush_source(v); });
    add_brush_control_operation("external_set_profile", +[](short v) { external_set_profile(v); });
    add_brush_control_operation("external_set_oil_profile", +[](short v) { external_set_oil_profile(v); });
    add_brush_control_operation("get_profile_value", get_profile_value);
    add_brush_control_operation("get_oil_profile_value", get_oil_profile_value);
    // Gives other code the stored kind by name. The stroke type comes out as its own number, not
    // as the pop-up value that the set_stroke_type operation takes.
    add_brush_control_operation("brush_dab_type", +[] { return short(bdef.dab_type); });
    add_brush_control_operation("brush_stroke_type", +[] { return short(bdef.stroke_type); });
}

void enable_brush_category(bool on, short category, bool now) { enable(on, category, now); }
