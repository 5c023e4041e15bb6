// What the liquid layers' modules share with the host: the open layer's pictures and planes, the
// picture beneath read between pixels, planes kept and put back for Cancel, a press in the
// document window followed to its release as stroke points, the event delegate that takes the
// window's presses while a dialog runs, and a dialog's row of legacy sliders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brushes/engine/BrushSuite.h"
#include "palettes/classic/LegacySlider.h"
#include "plugins/builtin/Metaballs/Metaballs.h"
#include "plugins/builtin/frame/LayerFrame.h"
#include "window/document/EventDelegate.h"

namespace liquid_host {

// One plane of a picture, reached a row at a time.
struct plane_ref {
    void* picture;
    uint8_t plane;
};
void get_row(void* plane, int row, int column, int count, uint32_t* out);
void put_row(void* plane, int row, int column, int count, const uint32_t* in);

// The layer being worked: its pictures, size and place in the document.
struct open_layer {
    void* layer = nullptr;
    void* base = nullptr;
    void* result = nullptr;
    int rows = 0, columns = 0;
    PFloaterRect global{};
    void* canvas = nullptr;
};
// False when the host gives no pictures or the layer is empty.
bool open(void* layer, open_layer& out);
liquid_metaballs::field_plane plane_of(const open_layer& l, plane_ref* plane);

// The composite beneath the layer at a 16.16 document point, opaque black when the host has none.
uint32_t sample_beneath(void* layer, int32_t h, int32_t v);

// The layer's packed bytes; false when it has none.
bool pack_bytes(void* layer, const uint8_t*& data, size_t& size);
// A 32-bit mark of packed bytes.
uint32_t data_mark(const uint8_t* data, size_t size);
// The layer's private data keeps the mark of the packed data its stored field was made from; a
// layer opened from a file, copied or stepped back by undo comes without it or with another, and
// its field is then made anew from its packed data.
bool field_marked(void* layer, uint32_t mark);
void mark_field(void* layer, uint32_t mark);

// A row of one word written over a plane.
void fill_plane(const open_layer& l, const plane_ref& plane, uint32_t word);

// What a dialog found, put back on Cancel: pixel writes keep no undo of their own.
struct planes_kept {
    std::vector<plane_ref> planes;
    std::vector<std::vector<uint32_t>> words;
};
planes_kept keep_planes(const open_layer& l, const std::vector<plane_ref>& planes);
void put_back(const open_layer& l, const planes_kept& kept);

// A window point of the document as a stroke point (16.16 document position, full pressure).
BrushSavePnt stroke_point(const open_layer& l, Point local);
// A stroke point in layer coordinates.
void to_layer(const open_layer& l, const BrushSavePnt& p, float& x, float& y);

// The press followed to its release through the document window, every queued move taken in its
// turn: first sees the press (with its modifier keys), next every move, last the release. False
// when there is no document window.
struct press_follower {
    void (*first)(BrushSavePnt* point, UInt16 modifiers);
    void (*next)(BrushSavePnt* point);
    void (*last)();
};
bool follow_press(const open_layer& l, const EventRecord& press, const press_follower& follow);
// A pen stroke from the press through the brush suite's stroke loop, as a plug-in brush runs one:
// first sees the press's point (16.16 document position) and its modifier keys, next every point
// while the button is held, last the release. False when the host gave no brush suite or the
// stroke could not start.
bool follow_stroke(const open_layer& l, const EventRecord& press, const press_follower& follow);

// The create tools' rubber circle and the select tool's band: an outline drawn by inverting the
// document window's pixels, so that drawing it again takes it away.
class rubber_outline {
public:
    // The last outline taken away and a circle about a layer point drawn; a radius below one
    // pixel draws none.
    void move(const open_layer& l, float x, float y, float radius);
    // The last outline taken away and the rectangle spanned by two layer points drawn; none when
    // they are the same window point.
    void band(const open_layer& l, float x0, float y0, float x1, float y1);
    void erase();

private:
    void frame();
    bool shown_ = false, oval_ = true;
    Rect at_{0, 0, 0, 0};
};

// The edit area hands the delegate a press while it is still dispatching it; the tool runs once
// the press comes round to the dialog's loop, where it can follow the pen.
class LiquidDelegate : public IEventDelegate {
public:
    bool pending = false;
    EventRecord press{};
    void doMouseDown(const DocEvent& event) override;
};

// The dialog's loop (the frame's run_dialog) with a delegate of its own installed on the current
// edit area, its address in installed meanwhile, and the loop's outside-press, key and idle
// hooks set; all taken away again before it answers 1 (OK) or 2 (Cancel).
int run_tool_dialog(DialogRef d, LiquidDelegate** installed, bool (*outside_press)(const EventRecord&),
                    bool (*key)(DialogRef, char), void (*idle)(const EventRecord&), bool (*on_press)(DialogRef, Point),
                    int (*on_item)(DialogRef, short));

// A press in the document window's content handed to the tool through the delegate (the one the
// edit area passed on, else this one); false when the press lies elsewhere.
bool document_press(LiquidDelegate* delegate, const EventRecord& e, void (*tool)(const EventRecord& press));

// The kind of a liquid layer: the parameter layers' record procedures stand unused, the menu hit,
// options and render are the kind's own, and any pixel may depend on anywhere beneath.
builtin_layer_frame::layer_kind liquid_kind(const char* name_key, const unsigned char* identifier, short dialog,
                                            int32_t record_size, AIErr (*menu_hit)(PFloaterMessage*),
                                            AIErr (*options)(PFloaterMessage*), AIErr (*render)(PFloaterMessage*));

// A new layer of the document's size made from the menu with its first packed record (owned by
// the host from then on), named by item 2 of the names list; on failure the document goes back to
// the checkpoint and the error is answered.
AIErr new_layer(PFloaterMessage* m, short names, void* record, void* checkpoint);
// The new layer's dialog run by edit: a Cancel or failure goes back to the checkpoint.
AIErr end_new_layer(AIErr edited, void* checkpoint);

// Over the document window's content the cursor of that id (the arrow for 0 or a missing one);
// elsewhere the arrow. For the dialog loop's null events.
void tool_cursor(const EventRecord& e, short cursor);

// The tool buttons first to first + count - 1 of the dialog, picture buttons drawn by draw (its
// user-item procedure), and one of them drawn with the current tool's red frame.
void install_tool_buttons(DialogRef d, short first, short count,
                          void (*draw)(DialogRef, DialogItemIndex));
void draw_tool_button(DialogRef d, short item, short picture, bool current);

// A dialog's sliders, each on its user item, their tracks inset by the widest of their labels.
struct slider_row {
    short item, label;
    long low, high, step;
    SInt32* value;
    slider_report_proc report;
    // Run at each new value while the slider is dragged or stepped; null for none.
    slider_action_proc change = nullptr;
};
// Null entries and false when one cannot be made (those made stay in out for disposal).
bool make_sliders(DialogRef d, short labels, const slider_row* rows, size_t count, slider** out,
                  void (*draw)(DialogRef, DialogItemIndex));
void dispose_sliders(slider** sliders, size_t count);
// The slider under a dialog point tracked; true when there was one.
bool track_sliders(slider** sliders, size_t count, Point p);

}  // namespace liquid_host
