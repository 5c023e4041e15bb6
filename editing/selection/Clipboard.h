// The program's own clipboard, the scrap: one layer object that belongs to no document. Copy,
// Copy Merged and Cut replace it, Clear empties the selection without it, Paste and Paste Into
// New Image read it, and the system clipboard is told of each new scrap and given its pixels
// (PNG) only when another program asks for them, and copied shapes as vector art beside them;
// a picture another program put there comes in as a flat scrap over white.
#pragma once

#include <vector>

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"
#include "platform/dnd/Scrap.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;
class layer;
class picture;
struct session_channel;
struct token_header;

// The scrap; never linked into a document.
extern cruiser* scrap_cruiser;
// Vector art read from the system clipboard, pasted through paste_vector_art; empty for none.
extern std::vector<UInt8> scrap_vector_art;
// The scrap is newer than what the system clipboard has been given.
extern bool private_scrap_write;
// The system clipboard's picture also keeps the scrap's transparency (else it is flattened
// over white).
extern bool gClipboardWithAlphaTransparency;

// What the clipboard asks of the interface above it; installed at start-up.
struct ClipboardServices {
    // The Cut, Copy and Paste enable states recomputed.
    void (*update_cut_copy_paste_state)() = nullptr;
    // The Layers palette rebuilt (redo_list) or redrawn.
    void (*flo_reset)(bool redo_list) = nullptr;
    // Clear on a current shape, by the current tool: control points, the pen's last point or
    // the shape itself.
    void (*clear_shape)(canvas* c, short tool) = nullptr;
    // Whether the tool has selected points of shapes for Clear to delete, whichever layer is
    // current.
    bool (*points_to_clear)(short tool) = nullptr;
    // The picture point (16.16) at the middle of the document's view.
    void (*view_centre)(canvas* c, Fixed centre[2]) = nullptr;
    // New documents: their paper colour, the next untitled number, their window.
    UInt32 (*new_picture_paper_color)() = nullptr;
    short (*next_untitled_index)() = nullptr;
    bool (*make_edit_window)(canvas* c) = nullptr;
    // A document's file in the user's content folder.
    TKVStringUTF8 (*user_folder_file)(const TKVStringUTF8& name) = nullptr;
    // Paste keeps the scrap's own document position (Paste In Place is pasting).
    bool (*paste_in_register)() = nullptr;
    // A watercolour or liquid-ink layer (by kind) over r of the document, outside every list.
    layer* (*make_wet_scrap)(canvas* c, const Rect* r, short kind) = nullptr;
    // Vector art from another program read into the current document as shapes; false when
    // nothing could read it.
    bool (*paste_vector_art)(const UInt8* data, size_t size) = nullptr;
    // The current document's selected shapes as the vector art other programs paste (EPS
    // text); empty for none.
    void (*copy_vector_art)(std::vector<UInt8>& art) = nullptr;
};
void install_clipboard_services(const ClipboardServices* services);
const ClipboardServices& clipboard_services();

// Whether the text tool types into the document's current text layer: Cut, Copy, Paste and
// Clear then act on its characters.
bool edits_text(canvas* c);

// Copy, Copy Merged, Cut and Clear of the current document.
bool copy();
bool copy_merged();
void cut();
// Clear on the document of the edit area's canvas c (nothing for null); record saves undo and
// records the command. A current shape or selected points are cleared as `tool` clears them
// (-1: the current tool); the tool is recorded with the command, so it plays back the same.
void clear(canvas* c, bool record, short tool = -1);
// The common start of copy and copy_merged: the effect rectangle prepared and the old scrap
// gone; false when there is nothing to copy.
bool prepare_copy(canvas* c, bool& rectangular, bool& on_floater, bool& on_mask, bool& whole,
                  bool& selected);
// The rectangle of the picture made fully transparent.
void clear_selmask_rect(picture* p, const Rect& r, bool progress);
// The rectangle of p made transparent, or given colour keeping its transparency, as far as
// the selection (when not rectangular) covers it.
void fill_through(picture* p, Rect r, UInt32 value, bool rectangular, bool through);
void pend_write_mac_scrap();

// Paste: a copy of the scrap as the document's new current layer; at_position puts its
// top-left at (left, top). True when something was pasted.
bool paste(bool at_position, short left, short top);
// A new document of a raster scrap's size, the scrap laid over the paper colour, its
// transparency the new document's selection. True when a document was made.
bool paste_into_new_picture();

// The system clipboard.
void InitPasteboard();
OSStatus zero_mac_scrap();
// The new scrap is promised to the system clipboard; a scrap of shapes also gives it their
// vector art at once, as the selection is then.
void finalize_copy();
// Renders the scrap as a PNG onto the system clipboard; 1 when the picture was large.
OSStatus MyPromiseKeeperCallback(ScrapRef pasteboard, ScrapFlavorType flavour, void* context);
// The scrap as the PNG the system clipboard is given: the whole scrap, opaque over white, or
// with its transparency when gClipboardWithAlphaTransparency. False without a raster scrap.
bool encode_scrap_png(const layer* scrap, bool with_alpha, std::vector<UInt8>& png);
// A PNG from the system clipboard as a flat scrap over white (null when it is refused: damaged,
// a side below 2 or above 32,767 pixels, or above 64,000,000 pixels in all).
layer* read_scrap_png(const UInt8* data, size_t size);
// read_mac_scrap, then the enable states.
void update_private_scrap();
// A picture another program put on the system clipboard since the last read replaces the scrap.
void read_mac_scrap();
bool write_mac_scrap();
// The system clipboard's text (the text tool's).
void write_text_scrap(const char* text);
long read_text_pasteboard(std::vector<char>& data);
Handle read_text_scrap();
long read_text_scrap_size();

// Script commands.
void rec_copy();
void rec_cut();
// A tool of -1 records the bare command, which plays under the tool current then.
void rec_clear(short tool = -1);
void rec_copy_merged();
void rec_paste(short left, short top);
void rec_paste_into_picture();
bool proc_copy(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_cut(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_clear(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_copy_merged(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_paste(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_paste_into_picture(short mode, session_channel* c, token_header* h, char** text,
                             bool alt);
void install_clipboard_scripts();

// Tokens, which also label the undo records.
constexpr short kCutToken = 37, kCopyToken = 38, kPasteToken = 39, kPasteIntoPictureToken = 40,
                kClearToken = 41, kCopyMergedToken = 343;
// Stop alerts: the scrap layer cannot be made; the clipboard's picture cannot be made or a new
// image from the scrap cannot be made; the clipboard cannot be emptied.
constexpr short kScrapLayerAlert = 249, kPromiseFailedAlert = 63, kNewImageAlert = 64,
                kClipboardClearAlert = 18;
// Largest picture taken from the system clipboard.
constexpr long kLargestClipboardSide = 32767;
constexpr long long kLargestClipboardPixels = 64000000;
