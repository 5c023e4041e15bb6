// The four choices that decide what kind of brush the current variant is: its dab type, stroke
// type, brush source and tip profile. Their setters store the choice and then enable the palette
// controls that make sense for the new kind (the rows of resources/brushes/brush-kind-categories
// .txt), restrict the other pop-ups' menus, pick the computed brush object and test whether the
// dab can be rebuilt; a dab type whose dab cannot be built is taken back.
#pragma once

#include "brushes/BrushDefinition.h"
#include "brushes/controls/BrushControls.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

// When a control applies to a brush: the conditions of the enabling tables. "_DIR": and the
// control's expression is Angle (3); UNCHANGED (true) and NEVER serve the tables that refresh.
enum BrushCondition {
    ALWAYS, STATIC_BRISTLE, NOT_PALETTE_KNIFE, SIZE_STEP, SIZE_STEP_NOT_HOSE, FEATURE_SIZE,
    SOURCE_DAB_TYPES, ANGLE, ANGLE_NO_SQUEEZE, ANGLE_OR_HEAD, ANGLE_OR_HEAD_DIR, ANGLE_OR_OIL,
    ANGLE_OR_OIL_DIR, AIRBRUSH, SPACING, NOT_COMPUTED, COLOR_EXPRESSION, COLOR_DIR, FEATURE_DIR,
    FLOW_DIR, JITTER, JITTER_DIR, RAKE, RAKE_STROKE, MULTI_OR_RAKE, TIP, OIL_TIP, GRAIN, GRAIN_DIR,
    RESAT, RESAT_DIR, VOLUME, VOLUME_DIR, WET, NOT_OIL, BLEED, BLEED_DIR, WELL,
    MULTI_COLOR_LOADING, DIGITAL_WET, DEPTH, DEPTH_NOT_OIL, OIL, COMPUTED, DEFORMABLE_MEDIA,
    HARD_MEDIA, NOT_HOSE, RESAT_STROKE, RESAT_STROKE_DIR, HOSE, HOSE_RANK_DIR, UNCHANGED, NEVER,
    OPACITY_DIR, SIZE_DIR, BLEED_WELL_DIR, DEPTH_DIR, WELL_NOT_ERASER, WELL_MULTI,
};
bool brush_kind_holds(const BrushDefinition& b, BrushCondition c);
// Rows of the tables that are a feature group of controls rather than one category.
enum : short {
    GROUP_BRISTLE = -kGroupBristle,
    GROUP_RAKE = -kGroupRake,
    GROUP_WET = -kGroupWet,
};
// Enables a category, or a group for the negative GROUP_ numbers.
void enable_brush_category(bool on, short category, bool now);

// Menus of the dab-type, stroke-type and brush-source pop-ups (item k + 1 is value k).
constexpr short kDabTypesMenu = 3201, kStrokeTypeMenu = 3203, kBrushSourceMenu = 3204;

// The dab types that exist only for the stroke type Single.
extern const short single_dab_types[22];
// Nesting of set_dab_type: 0 when no call is in progress.
extern SInt16 set_dab_type_counter;

void set_dab_type(short type);
void set_stroke_type(short type);
// The Stroke Type pop-up lists the four built-in stroke types, then the plug-in ones (10 and
// up) in their numbers' order: a stroke type's value in the pop-up, and the stroke type of one.
short stroke_type_popup_value(short type);
short stroke_type_of_popup_value(short value);
void set_brush_source(short source);
// The script-only switches: stroke type Rake or Single, and Multi or Single.
void set_bristle_model(short on);
void set_multi(short on);
void update_dab_types_menu();
// The pop-ups show the current variant's kind and its controls are enabled for it, without
// recording or building anything (a variant becoming current).
void refresh_brush_kind_controls();

// Tip profiles: playback of "brush_tip" and "oil_brush_tip", and the two tip pop-ups (item
// 0-based: profile item + 1, oil profile item + 8).
void pdw_new_profile(short profile);
void pdw_new_oil_profile(short profile);
void external_set_profile(short item);
void external_set_oil_profile(short item);
short get_profile_value();
short get_oil_profile_value();
// The deformable-medium check box, clicked or played back: the flag, the computed brush set up
// again, the record, and the two tip pop-ups showing and enabled as the medium now has them.
void deformable_brush_changeproc(short, bool on);

// Liquid-ink, watercolour and wet variants draw no impasto into the depth plane: the draw-to
// pop-up's other choices are greyed for them.
void impasto_drawto_popup_check();

bool proc_dab_type(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_stroke_type(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_brush_source(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_tip(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_oil_tip(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_new_brush_model_check_box(short mode, session_channel* c, token_header* h, char** text,
                                    bool alternate);
bool proc_multi_check_box(short mode, session_channel* c, token_header* h, char** text, bool alternate);

// Installs the script handlers and the setters as operations (brush_control_operations).
void install_brush_kinds();
