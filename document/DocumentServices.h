// What the document model asks of the subsystems above it: the interface, the tools, the
// selection code, the wet media, the file formats and the shell. Each subsystem installs its
// entries at start-up; an entry left null does nothing (or answers "none"), which is what a
// document without a window or interface needs.
#pragma once

#include <iosfwd>
#include <string>

#include "core/KVRect.h"
#include "core/KVStringUTF8.h"
#include "core/Queue.h"
#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

class canvas;
class cruiser;
class cruiser_plugin;
class picture;
class CText;
class CThumbnails;
class CMDocument;
class DigitalWet;
struct mask_entry;
struct pyramid;
struct PixMap;
typedef PixMap** PixMapHandle;

struct DocumentServices {
    // Shell: cursors (4 busy, -1 normal), numbered alerts with their parameter texts, string
    // lists and the progress display.
    void (*set_cursor)(int id);
    short (*stop_alert)(short number);
    // The stop alert whose message is item `index` of the general messages.
    short (*stop_message_alert)(short index);
    void (*note_alert)(short number);
    // A caution alert; the number of the button chosen.
    short (*caution_alert)(short number);
    // A message with "%s" replaced by the parameter (a file name or path).
    short (*show_message)(const std::wstring& text, const TKVStringUTF8& parameter);
    void (*param_text)(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2,
                       ConstStr255Param p3);
    void (*get_index_string)(unsigned char* out, short list, short index);
    void (*wk_start)(const unsigned char* title);
    // A display that shows once delay ticks have passed (null: wk_start's).
    void (*wk_start_after)(const unsigned char* title, UInt32 delay);
    bool (*wk_fraction)(float fraction);  // true when the user cancelled
    // The display moved on without taking a cancel: the cancel keys wait in the queue and
    // nothing is latched as stopped (null: wk_fraction's, its answer ignored). For work that
    // must not stop halfway, a file being written, or a scan that may not be stopped.
    void (*wk_fraction_uncancelled)(float fraction);
    void (*wk_done)();
    // Sets or clears the switch that keeps the progress calls from taking the user's cancel
    // (work that must not stop halfway); the setting it replaces.
    bool (*set_block_abort)(bool on);
    // True when the user has asked to stop a long operation.
    bool (*test_abort)();
    PixMapHandle (*make_pixmap)(short height, short width);
    PixMapHandle (*make_empty_pixmap)();
    // Events: the first pending event of the mask (false when none), and removing it.
    bool (*event_avail)(UInt16 mask, EventRecord* event);
    void (*flush_event)(UInt16 mask);

    // Classic palettes and the Layers panel.
    void (*update_void_dispatcher)(short category, bool now);
    void (*enable_disable_objects_in_updt_cat)(bool enable, short category, bool now);
    void (*update_layer_thumb)(cruiser& c);
    void (*init_flo_list)();
    // The selected layers were replaced as a whole (a played layer path): the channel list and
    // the layers palette are built again for them.
    void (*layers_reselected)();
    // The selected layers recorded into the scripts being recorded, as a pick records them.
    void (*record_layer_selection)();
    CThumbnails* (*create_thumbnail_container)();
    void (*destroy_thumbnail_container)(CThumbnails*);
    // A layer object, channel or layer mask is going away: no cache may keep its thumbnails,
    // since a new object at the same address must never show them.
    void (*object_disposed)(const void* object);
    // Drops the object's thumbnails and the whole-document ones of the current document, for a
    // change the changed flag's rule would miss.
    void (*dirty_thumbnail)(const void* object);
    // Drops every thumbnail of the document (whole-document changes: undo, redo, flips).
    void (*empty_thumbnails)(canvas* c);

    // Tools.
    short (*current_tool)();
    void (*destroy_wand_info)(canvas*);
    void (*destroy_crop_info)(canvas*);
    void (*destroy_ghost_info)(canvas*);

    // Selections, masks and paths.
    void (*dispose_layer_mask)(cruiser*);
    void (*dispose_mask_params)(picture*);
    void (*free_mask_list)(canvas*);  // the document's channels and layer-mask entries
    void (*free_frisket_queue)(queue* paths);
    void (*translate_frisket_queue)(queue* paths, long offset[2]);
    mask_entry* (*new_mask)(canvas* c, picture* owner, short type, const unsigned char* name,
                            void* data);
    void (*select_mask)(canvas* c, mask_entry* m);
    void (*init_edges)(canvas*);
    void (*cleanup_edges)(canvas*);
    void (*do_selection_none)(canvas*);
    bool (*layer_mask_cover_oversize)(cruiser* c, const Rect& bounds, bool force);
    bool (*marquee_display_on)();
    void (*destroy_frisket_backup)(canvas*);
    void (*update_layer_corner_info)(bool);
    bool (*can_align_to_path)();

    // Transforms, wet media, text, plug-ins, materials and aids.
    void (*dispose_pyramid)(pyramid*);
    // One more count on a pyramid, for a duplicate of a layer rendered from it.
    void (*retain_pyramid)(pyramid*);
    void (*destroy_digital_wet)(DigitalWet*);
    // A copy of a wet-paint state, owned by the caller; null without memory.
    DigitalWet* (*copy_digital_wet)(const DigitalWet*);
    bool (*create_impasto_db)(picture*);
    // Rebuilds a watercolour or liquid-ink layer's colour from its planes within r (plane
    // coordinates).
    void (*redraw_wet_layer)(picture*, const Rect* r);
    // Gives p a digital wet-paint state over its wet plane when it has none, then finds its wet
    // rectangle from the plane; false when the state cannot be had.
    bool (*make_digital_wet)(picture* p);
    void (*destroy_impasto_map)(canvas*);
    void (*destroy_text)(CText*);
    void (*release_plugin)(cruiser_plugin*);
    // An area of the layer stack changed (the rectangle, else the layer's bounds, else the
    // whole document): lens layers above it note what they must render again, and with redraw
    // the area is invalidated in the window. includeLayer: the layer itself counts as changed.
    void (*inval_back)(canvas* c, cruiser* layer, Rect* area, bool redraw, bool includeLayer);
    // Before drawing: lens layers render what is pending, and r grows by what they rendered.
    void (*update_lens)(picture* p, Rect* r, bool as_selected);
    void (*picture_gone_as_clone_source)(picture*);
    void (*free_annotation)(queue* record);
    void (*free_mosaic_record)(queue* record);
    // The mosaic's stored form 'MOSA': the document's tiles packed into a new handle (null
    // without memory), and stored tiles appended to the document (position: where the record
    // began in the file); copies of its tile and attribute lists appended to two heads (false,
    // heads empty, without memory); its tiles scaled with the image.
    Handle (*pack_mosaic_tiles)(canvas* doc);
    bool (*unpack_mosaic_tiles)(canvas* doc, Handle data, long position);
    bool (*copy_mosaic_lists)(canvas* doc, queue* tiles, queue* attributes);
    void (*resize_mosaic_tiles)(canvas* doc, short old_height, short old_width, short new_height,
                                short new_width);
    void (*snap_point_to_grid)(long* fixed_point);
    short (*preferred_document_unit)();
    bool (*area_average_on)();
    void (*destroy_cm_document)(CMDocument*);
    CMDocument* (*create_cm_document)();
    // canvas::getPreview: the reduced document shown in the default RGB profile, or null.
    canvas* (*make_preview)(canvas* c, int size);

    // The document window.
    void (*invalidate_view)(canvas* c, const TKVRect* r);  // null r: the whole view
    bool (*get_window_bounds)(canvas* c, Rect* r);         // false without a window
    void (*set_window_bounds)(canvas* c, const Rect& r);
    void (*ensure_visible)(Rect& r);
    void (*zoom_window)(canvas* c, Fixed scale);

    // The native format and frame stacks.
    short (*write_native)(std::ostream& out, canvas* c);  // 0 on success
    canvas* (*read_native)(std::istream& in, const TKVStringUTF8& file_name);
    bool (*open_frame_stack)(canvas* c);  // the sheets and the window of c's frame stack
    // A closing document's frame stack: its frame committed and its file closed.
    void (*end_frame_access)(canvas* c);
    // The neighbouring frame the tracing paper shows over a frame stack's frame, or null.
    picture* (*frame_stack_tracing)(canvas* c);
    // The current document's auto-painting settings brought up to date before it is written.
    void (*store_auto_painting)(canvas* doc);
};

// The stop alert that says there is not enough memory for the operation.
void out_of_memory_alert();

// Null removes them all.
void install_document_services(const DocumentServices* services);
// The installed services (every entry null when none are).
const DocumentServices& document_services();

// Stands for the title structure of a document window when the window code has not said.
extern short window_top_structure_height;
