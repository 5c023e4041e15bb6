// Placing an image file into the current document as a reference layer on top of its stack:
// the Place dialog (scale, constrain, retain mask, pyramid) with the outline of the scaled image
// following the pointer over the document, the placement transform, and the placing itself,
// which script play-back runs without the dialog.
#pragma once

#include <string>

#include "editing/transform/ReferenceLayers.h"
#include "platform/files/Files.h"
#include "platform/ui/Dialogs.h"

class canvas;
class layer;

// What placing asks of the shell, the tools and the interface; start-up installs it. Unset
// entries do nothing (a number reader that is unset refuses every text).
struct PlaceServices {
    // Dialog `id` loaded hidden and centred on the screen; null when it cannot be.
    DialogRef (*centered_dialog)(short id) = nullptr;
    void (*get_dialog_position)(DialogRef d, short* h, short* v) = nullptr;
    void (*set_dialog_position)(DialogRef d, short h, short v) = nullptr;
    // A number from a text item within [low, high]; otherwise the dialog kit's alert and false.
    bool (*read_number)(DialogRef d, short item, double* value, double low, double high) = nullptr;
    void (*put_number)(DialogRef d, short item, double value) = nullptr;
    // Item `item` drawn as a framed box titled by the text of the next item.
    void (*frame_titled_box)(DialogRef d, Rect box, short item) = nullptr;
    // A file name as dialogs show it, at most 25 characters.
    std::string (*short_file_name)(const std::string& name) = nullptr;
    // The stop alert whose message is item `n` of the general messages.
    // Greys the menus while the dialog runs (true) and gives them back (false).
    void (*modal_menus)(bool on) = nullptr;
    void (*set_tool)(short tool) = nullptr;
    // Drops the document's floating selection, when it has one.
    void (*deselect_floater)(canvas* doc) = nullptr;
    // The mask list, the Layers panel and the menus, after the stack changed.
    void (*layers_changed)() = nullptr;
    // Before the current layer becomes a reference layer: its digital watercolour dried, the
    // user asked first, where it still holds wet paint. False when the user declines.
    bool (*dry_wet_paint)(layer* l) = nullptr;
    // The image file at the full path read as a document without a window, or null (a script's
    // place reads its file through it).
    canvas* (*read_image)(const std::string& path) = nullptr;
};
void install_place_services(const PlaceServices* services);  // null clears
const PlaceServices& place_services();

// A check box or radio button of a dialog: whether it is on, and set.
bool dialog_check_box(DialogRef d, short item);
void set_dialog_check_box(DialogRef d, short item, bool on);

// The Place dialog's place on the screen, kept from its last OK until the program quits.
extern UInt8 place_first_use;
extern short place_dialog_top;
extern short place_dialog_left;

// Dialog resource of the Place dialog, and its items.
constexpr short kPlaceDialog = 65;
enum : short {
    kPlaceOK = 1,
    kPlaceCancel = 2,
    kPlaceHScaleLabel = 3,
    kPlaceHScale = 4,
    kPlaceHScaleUnit = 5,
    kPlaceVScaleLabel = 6,
    kPlaceVScale = 7,
    kPlaceVScaleUnit = 8,
    kPlaceConstrain = 9,
    kPlaceRetainMask = 10,
    kPlacePyramid = 11,
    kPlaceBox = 13,
    kPlaceBoxTitle = 14,
};
// The undo step's label and the script token of a placing.
constexpr short kPlaceToken = 179;
// Scale fields take 0.1 to 1000 percent.
constexpr double kPlaceLeastPercent = 0.1, kPlaceMostPercent = 1000.0;

// The scale an image starts at: shrunk to fit 90 % of the document's visible part, never
// enlarged (16.16, 65536 = 100 %).
Fixed initial_place_scale(const canvas& doc, short image_width, short image_height);
// The outline of the scaled image in window pixels, centred on (0, 0).
Rect place_template(const canvas& doc, short image_width, short image_height, Fixed h_scale,
                    Fixed v_scale);
// The transform that puts the image's top-left at the template's top-left moved to `where`
// (a window point of the document's window), scaled.
void build_place_transform(const canvas& doc, ref_trans& t, Point where, Fixed h_scale,
                           Fixed v_scale, const Rect& outline);
// Places the image into the current document through the transform: flattened, made a
// reference layer on top of the stack with an undo step, recorded. The image document is
// disposed in every case. False when nothing was placed.
bool do_place(const ref_trans& t, canvas* image, pyramid* pyr, bool retain_mask,
              bool build_pyramid, const unsigned char* path);
// Records the `place` script command.
void rec_place(const unsigned char* path, const ref_trans& t, bool retain_mask, bool pyramid);

// Runs the Place dialog over the current document's window and places the image (a document
// without a window, disposed in every case) there; `path` is the file's path as recorded.
// False without a current document window or when the dialog is cancelled.
bool place_image_reference(canvas* image, const FSSpec* unused, const unsigned char* path);
// The dialog's user-item drawing: the framed, titled box of item 13.
void place_update(DialogRef d, DialogItemIndex item);

// The document window's modal mouse handler while the Place dialog runs: a click in the
// document ends the dialog with the click as the placement point.
class PlaceImageReferenceEventDelegate {
public:
    void Init(canvas* doc, DialogRef dialog, bool* shown, Rect* outline, Point* where, bool* done);
    // `where` is the click in the document window's local coordinates.
    void doMouseDown(Point where);
    // Before the document window is redrawn: a redraw puts back what lies under the outline
    // only where it draws, so the outline is taken off and drawn again at the next null event.
    void doUpdate();
    bool clicked() const { return clicked_; }

private:
    canvas* doc_ = nullptr;
    DialogRef dialog_ = nullptr;
    bool* shown_ = nullptr;
    Rect* outline_ = nullptr;
    Point* where_ = nullptr;
    bool* done_ = nullptr;
    bool clicked_ = false;
};
