// The clone control points: the source points clicked in the clone source, the destination
// points clicked in the painted document, the clone type with its point count, the brush's
// three clone switches, the cross that shows the source position in the source window while a
// stroke clones, whether tracing paper can be shown, and the script commands of all of it. The
// engine derives its clone map from these points.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class picture;
class DocEvent;
struct session_channel;
struct token_header;

// Process-wide clone state. Points are (h, v) pairs: clone_src[2 * i] is point i's h.
extern double clone_src[8];
extern double clone_dest[8];
extern SInt16 clone_org_h[4], clone_org_v[4];
extern SInt16 clone_dest_h[4], clone_dest_v[4];
extern SInt16 clone_cnt;       // source points placed, 0 to clone_max
extern SInt16 clone_max;       // control points of the current clone type
extern SInt16 clone_awaiting;  // destination points still to place
extern SInt16 clone_delta_h, clone_delta_v, master_clone_delta_h, master_clone_delta_v;
extern bool clone_tracing;  // tracing paper is shown
extern bool clone_marker_onscreen;
extern Point last_clone_marker_ps;  // marker position in source picture coordinates
extern Point last_clone_marker;     // the same in the source window when last drawn

constexpr short kCloneSrcAddToken = 277, kCloneDestAddToken = 278, kCloneClickToken = 254,
                kCloneMoveToken = 286;
constexpr short kCloneTypeParameter = 78, kObeySourceSelectionParameter = 79,
                kCopySourceSelectionParameter = 80, kFourPointTilingParameter = 81;
// Bits of the brush's clone flags.
constexpr UInt8 kCloneObeySourceSelection = 1, kCloneCopySourceSelection = 2, kClone4PtTiling = 4;

// The control points of a clone type; a type outside 0 to 8 counts as type 0.
short clone_points_of_type(int type);

// Tracing paper is kept per document: the state shown stays with the document left, and the
// one made current brings its own back (off for a document that never showed it).
void tracing_paper_follows_document(canvas* doc);
// A picture that goes is no longer the document the state shown belongs to.
void tracing_paper_document_gone(picture* p);
// Whether the tracing paper shows over the document: the state shown for the current one.
bool tracing_paper_shown(const canvas* doc);

void set_clone_type(int type, bool quiet, bool force);
void add_clone_src_cp(Point p);
void add_clone_dest_cp(Point p);
void set_clone_src_cp_to_corners();
void reset_clone_cp();
// The palettes that show the clone points are told they changed.
void refresh_clone_points();
void clone_src_down(const DocEvent& event);
void clone_dest_down(const DocEvent& event);

void rec_clone_src_add(Point p);
void rec_clone_dest_add(Point p);
void rec_clone_move(int isSource, int index, double dx, double dy);

void toggle_obey_source_selection(bool on);
void toggle_copy_source_selection(bool on);
void toggle_4_pt_tiling(bool on);

// Whether tracing paper can be shown for the document (the current one when null).
bool can_use_tracing_paper(canvas* doc);

// The cross at the clone source position in the source window.
void init_clone_marker();
void update_clone_marker(short h, short v);
void redraw_clone_marker();
void remove_clone_marker();

bool proc_clone_src_add(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_clone_dest_add(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_clone_click(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_clone_move(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_clone_type(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_obey_source_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_copy_source_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_4_pt_tiling(short mode, session_channel* c, token_header* h, char** text, bool alt);

// What the clone points ask of the subsystems above them, installed at start-up; unset entries
// do nothing (no pattern library: no current pattern, scale 1).
struct ClonePointServices {
    void (*redo_windows_menu)() = nullptr;
    void (*rec_set_clone_source)(const char* file_name) = nullptr;
    void (*update_void_dispatcher)(short category, bool redraw) = nullptr;
    void (*update_short_dispatcher)(short category, short value, bool redraw) = nullptr;
    void (*enable_objects)(bool enable, short category, bool redraw) = nullptr;
    void (*update_menu_category)(short category, int value) = nullptr;
    void (*impasto_new_clone)() = nullptr;
    picture* (*current_pattern)() = nullptr;
    Fixed (*pattern_scale)() = nullptr;
    void (*update_frames_for_tracing_paper)() = nullptr;
    // The clone source becomes the picture (the clone-source command's own state).
    void (*set_clone_source_picture)(picture* source) = nullptr;
    bool (*clone_movie)() = nullptr;
    void (*set_clone_movie)(bool on) = nullptr;
};
void install_clone_point_services(const ClonePointServices& services);
// The script commands, registered with the others at start-up.
void install_clone_point_scripts();
