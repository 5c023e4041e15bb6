// The layers palette's structural commands on the current document: grouping, ungrouping and
// collapsing, moving a layer one step, to the front or back or next to another one, opening and
// closing groups, showing and hiding layers, and the drop-with-mask option; each as a body, a
// recorder and a script handler.
#pragma once

#include <string>

class cruiser;
class picture;
struct session_channel;
struct token_header;

// The drop-with-mask option the drop operations read.
extern bool drop_store_mask;

void drop_btn_proc();
void do_drop_all();
void drop_all_btn_proc();
void toggle_drop_with_mask();
void store_on_drop_changeproc(short ignored, bool on);

void collapse_btn_proc();
void group_btn_proc(bool no_undo);
void ungroup_btn_proc();

// One step up or down past the neighbours the item does not overlap; to the top or the bottom
// of its list. Each opens a move record for undo, also when the item does not move.
void forwards_one(cruiser* item);
void back_one(cruiser* item);
void bring_to_front(cruiser* item);
void send_to_back(cruiser* item);
void forwards_btn_proc();
void backwards_btn_proc();
void front_btn_proc();
void back_btn_proc();
// Moves item directly above target, in target's list. False, nothing changed, when either is
// missing or target is item or lies inside it.
bool do_floater_move(cruiser* item, cruiser* target);

void do_floater_list_attributes(cruiser* item, bool open, bool visible);
void toggle_cruiser_visibility(cruiser* item);
void set_visible_proc(cruiser* item);
void set_invisible_proc(cruiser* item);

void rec_drop();
void rec_floatwin_dropall();
void rec_collapse();
void rec_float_group(bool group);
void rec_float_open_close_group(bool open);
void rec_float_forward_backward(bool forward);
void rec_float_front_back(bool front);
// To one channel, or to every recording channel when channel is null.
void handle_rec_floater_move(session_channel* channel, const std::string& item,
                             const std::string& target);
void handle_rec_floater_list_attributes(session_channel* channel, const std::string& path,
                                        bool open, bool visible);

bool proc_drop(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_drop_with_mask(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_floatwin_dropall(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_collapse(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_trim(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_floatwin_restore_frisket(short mode, session_channel* c, token_header* h, char** text, bool alternate);
// The layer's mask rebuilt from its paths, with undo; false (stop alert 359) without a selected
// path that is not a representative one.
bool restore_frisket(picture* p);
// Layers > Delete Layer and the palette's delete: the selected layers deleted, unless the active
// layer is locked; with the flag false and the active layer's mask the chosen channel, that
// mask is deleted instead.
void delete_btn_proc(bool delete_layer_even_if_mask_selected);
// The Layers menu's Trim: trim_btn_proc, then token 134 recorded when it went ahead.
void trim_and_record();
bool proc_float_group(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_float_open_close_group(short mode, session_channel* c, token_header* h, char** text,
                                 bool alternate);
bool proc_float_forward_backward(short mode, session_channel* c, token_header* h, char** text,
                                 bool alternate);
bool proc_float_front_back(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_floater_move(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_floater_list_attributes(short mode, session_channel* c, token_header* h, char** text,
                                  bool alternate);

// The script handlers, and the bodies under the names the command handlers call.
void install_layer_stacking_scripts();
void install_layer_stacking_operations();
