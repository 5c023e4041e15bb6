// The four choices that decide what kind of brush the current variant is: its dab type, stroke
// type, brush source and tip profile. Their setters store the choice and then enable the palette
// controls that make sense for the new kind (the rows of resources/brushes/brush-kind-categories
// .txt), restrict the other pop-ups' menus, pick the computed brush object and test whether the
// dab can be rebuilt; a dab type whose dab cannot be built is taken back.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

// Menus of the dab-type, stroke-type and brush-source pop-ups (item k + 1 is value k).
constexpr short kDabTypesMenu = 3201, kStrokeTypeMenu = 3203, kBrushSourceMenu = 3204;

// The dab types that exist only for the stroke type Single.
extern const short single_dab_types[22];
// Nesting of set_dab_type: 0 when no call is in progress.
extern SInt16 set_dab_type_counter;

void set_dab_type(short type);
void set_stroke_type(short type);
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
