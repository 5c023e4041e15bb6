// New documents and their windows, the current document, fitting a document into its window,
// the window rectangles that placement and the zoom box use, and closing documents.
#pragma once

#include <vector>

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

class canvas;
class LmvrEditArea;
struct DocumentServices;
struct ZoomServices;

// The open documents in opening order.
extern std::vector<canvas*> buffers;
// The number of the next untitled document; starts at 1.
extern SInt16 untitled_index;

// Makes a new document and opens its window; true on success. brushCreator above 0 opens it
// for the Brush Creator (2: its second variant).
bool new_file(short width, short height, double resolution, short widthUnit, short heightUnit,
              short resolutionUnit, unsigned long paperColour, int brushCreator,
              const TKVStringUTF8* name);
// A document without a window; null when a side is outside 1 to 16,382 or memory runs out.
canvas* new_canvas(short width, short height, double resolution, short widthUnit,
                   short heightUnit, short resolutionUnit, unsigned long paperColour,
                   const TKVStringUTF8& path, bool waitCursor);
TKVStringUTF8 get_untitled_name();
// Makes the document window of doc and makes it current; true on success. On failure
// everything made here is gone, doc with it.
bool make_edit_window(canvas* doc, bool brushCreator, const TKVStringUTF8* framePath);
// The hidden document that mirrors doc's embedded source image: doc's size and paper, marked as
// an embedded source, in an invisible window of its own that is never shown, listed or asked
// to save. Null, with nothing left behind, when either cannot be made.
canvas* make_hidden_source_document(canvas& doc, const TKVStringUTF8& path);
// Closes the hidden document's window, and the document with it, without asking.
void close_hidden_source_document(canvas* source);
void make_buffer_active(canvas* doc);
void goto_buffer(canvas* doc);
// The view of the document window whose content lies front-most under the global point, its
// document made the current one (what is dropped there goes into it); local gets the point in
// that window. Null when no document window is there or its document cannot become current.
LmvrEditArea* document_view_under(Point global, Point* local);

void zoom_to_fit(bool enlarge);
void zoom_to_fit(LmvrEditArea* area, bool enlarge);
void compute_picture_needed_size(short& height, short& width);

void GetMaxWorkingAreaRect(Rect& r);
void GetMaxEditWindowRect(Rect& r);
Rect get_default_window_rect(canvas* doc, bool brushCreator);
void reset_standard_state(LmvrEditArea& area);

bool close_file(bool ask);
bool close_all_documents(bool ask);
void inval_all_buffers();

void SetSelectionMode(short mode);
short GetSelectionMode();
void SetWandSelectionMode(short mode);
short GetWandSelectionMode();

// What creation asks of the layers above; unset entries do nothing (or answer "none").
struct DocumentCreationServices {
    short (*stop_alert)(short id) = nullptr;
    // The interface text of a key ("File New Dialog|Default Document Name").
    TKVStringUTF8 (*interface_string)(const char* key) = nullptr;
    Handle (*current_paper)() = nullptr;
    void (*set_wait_cursor)() = nullptr;
    // Palettes: the visible structure bounds of palette number n (false when hidden or
    // unknown), and the last palette number.
    bool (*palette_bounds)(short n, Rect* bounds) = nullptr;
    short (*last_palette)() = nullptr;
    // The structure bounds of the handle that shows at the desktop's left edge (the closed brush
    // drawer's), which windows open beside; empty while none shows.
    Rect (*left_edge_handle)() = nullptr;
    // Everything that follows the current document (menus, palettes, selection state, the
    // paper, tool state); doc may be null.
    void (*current_document_changed)(canvas* doc) = nullptr;
    void (*record_switch)(const TKVStringUTF8& fileName) = nullptr;
    void (*selection_mode_changed)(short mode) = nullptr;
};
void install_document_creation_services(const DocumentCreationServices* services);
const DocumentCreationServices& document_creation_services();

// The document window's share of the zoom: laying the window out again, the scroll bars and the
// zoom box's standard state.
void fill_frame_zoom_services(ZoomServices& s);

// The window code's answers to the document model (window bounds, colour-management records).
void install_window_document_services(DocumentServices& s);

// Alerts of creation: a message of the general list, and an alert template of its own.
constexpr short kAlertNoMemoryForWindow = 11;
constexpr short kAlertCannotMakeDocument = 73;
// String list of the Brush Creator's document name.
constexpr short kBrushCreatorNameStrings = 800;
