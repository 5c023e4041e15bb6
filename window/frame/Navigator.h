// The image navigator: a borderless pop-up at the document window's lower left showing the
// whole document as a thumbnail, a red frame around what the window shows. A press and drag in
// it moves the view at once; a press elsewhere or the program going behind closes it. Also the
// composited thumbnail builder and the wrapper of a picture handle's pixels.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"

class canvas;
class LmvrEditArea;

// A thumbnail of about maxBytes bytes (1:1 when maxBytes is 0 or less) sampled by nearest
// neighbour from the composited rows; its pixel map owns its pixels (dispose_thumbnail).
// rows × columns pixels, step picture pixels per thumbnail pixel. Null when anything is missing
// or memory runs out.
PixMapHandle canvas_to_pixmap(canvas* c, short* rows, short* columns, double* step, long maxBytes);
void dispose_thumbnail(PixMapHandle pm);  // accepts null
// The size canvas_to_pixmap gives a canvas of h rows and w columns.
void thumbnail_size(int h, int w, long maxBytes, short* rows, short* columns, double* step);

// A pixel map over the pixels that follow the handle's rectangle (top, left, bottom, right),
// the handle keeping them; null for a null or too short handle.
void hookHandleToPixmapHandle(char** pictureHandle, PixMapHandle* out, short& width, short& height);

// Where a rows × columns navigator opens for a window whose content lies at windowGlobal, kept
// inside desktop below the menu bar.
Rect navigator_placement(const Rect& windowGlobal, short padLeft, short rows, short columns,
                         const Rect& desktop, short menuBarHeight);
// The frame of the shown part in thumbnail pixels.
Rect navigator_view_rect(const canvas& c, double step);

void image_navigator();
bool remove_navigator_window();
bool navigator_running();
// The view centre moved: the view, the scroll bars and the picture follow.
void edit_window_redraw_view_change();
void update_navigator(WindowRef window, PixMapHandle pm, const Rect& view);
// One step of a drag in the navigator: the frame moved by dh, dv thumbnail pixels, the view
// centre by as many picture pixels as they stand for, the document and the navigator redrawn.
void navigator_drag_step(LmvrEditArea* area, WindowRef navigator, PixMapHandle pm, double step, Rect* view,
                         short dh, short dv);

// What the navigator asks of the palettes, menus and shell, installed at start-up.
struct NavigatorServices {
    WindowRef (*create_popup_window)(Rect* globalBounds) = nullptr;
    void (*set_modal_menus)(bool modal) = nullptr;
    Boolean (*modal_event)(EventMask mask, EventRecord* event, UInt32 sleep) = nullptr;
    void (*stop_alert)(short id) = nullptr;
    void (*set_cursor)(int id) = nullptr;
};
void install_navigator_services(const NavigatorServices* services);
