// The open document: a picture whose own planes hold the background and whose children are
// the layer stack, with everything else that belongs to one open document. One document is
// current at a time (canvas::main_buffer).
#pragma once

#include "document/canvas/CompositionGrids.h"

#include <vector>

#include "core/KVArray.h"
#include "core/KVRect.h"
#include "document/layers/Cruiser.h"
#include "document/view/CanvasTransforms.h"
#include "palettes/panels/ChangesBool.h"
#include "platform/qd/QDRegions.h"

class CThumbnails;
class CMDocument;
class TKVString;
struct multiframe_file;
struct emap_impasto;
struct frisket_backup;
struct OpaqueWindowPtr;
class LmvrEditArea;
class ITile;

// The document's save type: 1 native, 2 TIFF, 3 PNG, 4 PSD, 5 BMP, 6 PCX, 7 Targa, 8 GIF,
// 9 JPEG, 10 EPS, 11 PICT, -1 any other; with the file type and extension of each. With a window
// that keeps its proxy, the window's creator and type follow the save type.
class LmvrFileType {
public:
    LmvrFileType() { SetFileType(1); }
    virtual ~LmvrFileType() = default;
    short GetFileType() const { return save_type; }
    void SetFileType(short type);
    // No window: nothing kept in step.
    void SetWindow(OpaqueWindowPtr* window, bool use_proxy);
    OpaqueWindowPtr* GetWindow() const { return window; }

    // '????' for a number outside 1 to 11.
    static OSType sot2type(short save_type);
    // -1 for every other code.
    static short type2sot(unsigned long type);
    // "" for a number outside 1 to 11.
    static const char* sot2ext(short save_type);

private:
    short save_type = 1;
    OpaqueWindowPtr* window = nullptr;
    bool use_proxy = false;
};

// The golden-ratio grid and the layout grid of a document, fields in the order the native file
// keeps them (their meaning is the composition aids' own).
struct RIFF_Golden_Grid {
    SInt32 words[2] = {0, 0};
    double reals[2] = {0, 0};
    SInt32 values[6] = {0, 0, 0, 0, 0, 0};
    double positions[2] = {0, 0};
    SInt16 shorts[2] = {0, 0};
};

struct RIFF_Layout_Grid {
    SInt32 word = 0;
    SInt16 shorts[2] = {0, 0};
    SInt32 colour = 0;
    SInt32 host_word = 0;
    double measures[5] = {0, 0, 0, 0, 0};
    SInt32 values[4] = {0, 0, 0, 0};
    SInt16 flag = 0;
};

// The rulers of a document: shown, their unit (1 pixels … 5 picas), the 16.16 picture origin
// (x, y) and whether points snap to their ticks (option).
struct ruler_info_record {
    UInt8 shown = 0;
    short unit = 2;
    SInt32 values[2] = {0, 0};
    UInt8 option = 0;
};

// The guides of a document: shown, whether tools snap to them (option) and the two sorted lists.
struct guide_info_record {
    UInt8 shown = 0;
    UInt8 option = 0;
    queue horizontal;
    queue vertical;
};

class canvas : public picture {
public:
    canvas();
    ~canvas() override;

    // The layer objects selected in the Layers panel, containers replaced by their members.
    TKVPtrArray<cruiser>& GetSelectedLayers();

    const TKVStringUTF8& getFileName() const { return file_name; }
    void setFileName(const TKVStringUTF8& name) { file_name = name; }
    void setFileName(const unsigned char* pascal_string);
    void setOriginalFileName(const TKVStringUTF8& name) { original_file_name = name; }
    TKVStringUTF8 getPathPOSIX() const { return folder_path; }
    // Stores the folder, ending with "/"; "" or "/" leave it empty.
    void setPathPOSIX(const TKVStringUTF8& path);
    // A colon-separated folder path; one that cannot be converted leaves the folder empty.
    void setPathHFS(const TKVString& path);
    TKVStringUTF8 getFullPathPOSIX() const { return folder_path + file_name; }
    void setFullPathPOSIX(const TKVStringUTF8& full);

    // "left top right bottom" of the window's outer bounds; "0,0,0,0" without a window.
    TKVStringUTF8 getFrame();
    // Reads four numbers and moves the window there; a zero rectangle, and nothing changed,
    // when the text does not hold four window coordinates.
    Rect setFrame(const TKVStringUTF8& text);

    void setPaperTexture(Handle texture);
    Handle getPaperTexture() const { return paper_texture; }
    canvas* GetEmbeddedCloneSource() const { return embedded_clone_source; }
    bool IsEmbeddedCloneSourceInvalid() const { return clone_source_invalid != 0; }
    void InvalidateEmbeddedCloneSource() { clone_source_invalid = 1; }
    LmvrEditArea* GetEditArea() const { return edit_area; }

    // The document's own source image for cloning and tracing paper: a hidden layer of the
    // document, mirrored for cloning by a hidden document of the same size in a window of its
    // own (EmbeddedCloneSource.h). From itself: the document's appearance becomes the source
    // and the document is cleared to paper; from another document: a copy of its appearance.
    void EmbedCloneSourceFromSelf();
    void EmbedCloneSourceFromCanvas(canvas& source);
    // Rebuilds the hidden document from the source layer, or lets it go without one.
    void UpdateEmbeddedCloneSource();
    // Makes the embedded source the clone source, or stops using it.
    void SwitchCloneSource(bool on);
    // Closes and forgets the hidden document.
    void DeleteEmbeddedCloneSource();
    CMDocument* getCMDoc() const { return cm_document; }
    // A new document of the picture reduced to size pixels on its longer side, shown in the
    // default RGB profile when this one embeds its own; the caller owns it. Null when none can
    // be made.
    canvas* getPreview(int size);
    long getMetaUndoGroup() const { return meta_undo_group; }
    void setMetaUndoGroup(long g) { meta_undo_group = SInt32(g); }

    void Invalidate();
    void Invalidate(const Rect& r);

    // The grids' settings: Save gives false while the document has none.
    bool SaveGoldenGridSettings(RIFF_Golden_Grid* out) const;
    void RestoreGoldenGridSettings(const RIFF_Golden_Grid* in);
    bool SaveLayoutGridSettings(RIFF_Layout_Grid* out) const;
    void RestoreLayoutGridSettings(const RIFF_Layout_Grid* in);
    // The grids following the canvas; each leaves a grid that is not shown alone.
    void ResizeGoldenGrid(short top, short left, short bottom, short right);
    void ResizeLayoutGrid(short top, short left, short bottom, short right);
    void PadGoldenGrid(short top, short left, short bottom, short right);
    void PadLayoutGrid(short top, short left, short bottom, short right);
    void FlipGoldenGrid(bool horizontal);
    void FlipLayoutGrid(bool horizontal);
    void RotateGoldenGrid(double angle, short old_width, short old_height);
    void RotateLayoutGrid(double angle, short old_width, short old_height);
    // Called after a grid followed the canvas, so that the grid palettes show it (unset: none).
    static void (*grid_controls_changed)();

    // A copy through the native format, or null.
    canvas* duplicate();

    // Window and picture coordinates (conversions of the view's transforms).
    void _window_point_to_picture_fixed(const Point* in, CFixedPoint2* out) const;
    void _window_point_to_picture_point(const Point* in, Point* out) const;
    void _window_fixed_to_picture_point(const CFixedPoint2* in, Point* out) const;
    void _window_fixed_to_picture_fixed(const CFixedPoint2* in, CFixedPoint2* out) const;
    void _window_fixed_to_picture_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const;
    void _window_rect_to_picture_rect4(const Rect* in, Fixed out[8]) const;
    void _window_rect_to_picture_rect(const Rect* in, Rect* out) const;
    void _picture_point_to_window_point(const Point* in, Point* out) const;
    void _picture_point_to_window_fixed(const Point* in, CFixedPoint2* out) const;
    void _picture_fixed_to_window_point(const CFixedPoint2* in, Point* out) const;
    void _picture_fixed_to_window_fixed(const CFixedPoint2* in, CFixedPoint2* out) const;
    void _picture_rect_to_window_rect4(const Rect* in, Fixed out[8]) const;
    void _picture_rect_to_window_rect(const Rect* in, Rect* out) const;
    long _picture_scale(long length) const;
    long _window_scale(long length) const;
    Fixed _one_pixel() const;
    Fixed _at_least_one_pixel() const;
    void _picture_to_window_pair(short* a, short* b) const;
    // Null picture_rect: the whole picture.
    void _screen_bounding_rect(const Rect* picture_rect, Rect* out) const;
    void _screen_bounding_rect_noclip(const Rect* picture_rect, Rect* out) const;
    void _picture_fixed_to_raster_long(const CFixedPoint2* in, long_point* out) const;
    void _picture_fixed_to_raster_fixed24(const CFixedPoint2* in, SInt32 out[2]) const;
    void _raster_fixed24_to_picture_fixed(const SInt32 in[2], CFixedPoint2* out) const;
    void _raster_long_to_picture_fixed(const long_point* in, CFixedPoint2* out) const;
    void _picture_rect_to_raster_longrect4(const Rect* in, SInt32 out[8]) const;
    void _raster_bounding_longrect(const Rect* picture_rect, long_rect* out) const;
    void SnapToGrid(Point* window_point, CFixedPoint2* picture_out, CFixedPoint2* copy_out) const;

    // Rebuilds the transforms from the view fields.
    void BuildTransforms();

    // The view image of a window band drawn from source (this document or a tracing source);
    // true when drawing was interrupted (the missed part is added to
    // update_region when one is given).
    bool Image(UInt32* band, const Rect& band_rect, const CanvasTransforms& t, bool interrupted,
               RgnHandle update_region, picture* source);
    // A colour tile with the wet paint of p (or of a layer) applied, in wet_tile (marker_tile
    // when second); false when that wet plane's tile is constant.
    bool DisplayWetData(picture* p, ITile* colour_tile, short tile_row, short tile_column,
                        const Rect* tile_rect, bool second);
    bool DisplayWetDataLayer(picture* l, ITile* colour_tile, short tile_row, short tile_column,
                             const Rect* tile_rect, bool second);

    // The current document and the one being drawn into.
    static canvas* main_buffer;
    // Frees the selection records a document holds (the marquee's edge pool and the saved
    // selection). Set by the subsystem that owns them.
    static void (*release_selection_records)(canvas*);
    // Told when a document is destroyed, before any of it goes: an adjustment previewed on it
    // forgets it. Set by the subsystem that previews.
    static void (*document_destroyed)(canvas*);

    CChangesBool changed;
    CThumbnails* thumbnails = nullptr;  // owned
    short first_visible_row = 0;        // of the classic layer list: each document its own
    short mask_list_top = 0;            // of the channel list: the first row shown
    UInt8 is_frame_stack = 0;
    UInt8 undo_off = 0;
    queue undo_queue;
    queue redo_queue;
    UInt8 selection_state = 0;  // the selection is exactly selection_rect (a rectangle)
    cruiser* floating_picture = nullptr;
    void* drag_info = nullptr;
    Fixed view_scale = 0;
    Fixed zoom_log = 0;
    short raster_scroll_divisor = 0;
    long_rect raster_frame{0, 0, 0, 0};
    long_rect raster_visible{0, 0, 0, 0};
    Rect view_rect{0, 0, 0, 0};
    Rect image_rect{0, 0, 0, 0};
    SInt32 raster_margin_v = 0;
    SInt32 raster_margin_h = 0;
    CFixedPoint2 window_anchor{0, 0};
    CFixedPoint2 picture_anchor{0, 0};
    SInt32 view_angle = 0;
    Fixed view_matrix[4] = {0, 0, 0, 0};
    CanvasTransforms transforms;
    Rect saved_window_rect{0, 0, 0, 0};
    UInt8 impasto_on = 0;
    UInt8 tracing_paper = 0;  // shown over this document when it is current again (kept per document)
    emap_impasto* impasto_map = nullptr;  // owned
    short format_option_1 = 0;
    short format_option_2 = 0;
    UInt8 save_option = 0;
    UInt32 paper_color = 0;
    float resolution = 0.0f;
    short resolution_unit = 0;
    short width_unit = 0;
    short height_unit = 0;
    short resolution_unit_2 = 0;
    UInt8 mask_inverted = 0;
    UInt8 mask_used = 0;
    short doc_composite_method = 0;
    short doc_composite_depth = 0;
    UInt16 doc_opacity = 0;
    multiframe_file* frame_stack = nullptr;
    queue mosaic_tiles;
    queue mosaic_attributes;
    ruler_info_record* ruler_info = nullptr;  // owned
    guide_info_record* guide_info = nullptr;  // owned
    short tool_words[7] = {};
    short next_mask_number = 0;
    short shape_name_counter = 0;  // the number the next shape's name takes, less one
    mask_entry* selected_mask = nullptr;
    queue mask_list;
    queue edges;       // the chunks of the marquee's edge pool
    queue free_edges;  // the pool's free records
    queue marquee_edges{nullptr, nullptr};  // the traced outline of the selection
    void* crop_info = nullptr;
    void* wand_info = nullptr;
    void* ghost_info = nullptr;
    UInt8 brush_lab_canvas = 0;
    void* brush_lab_handler = nullptr;
    frisket_backup* frisket_backup_record = nullptr;  // owned: the selection Reselect brings back
    UInt8 no_reselect = 0;  // Reselect is blocked while set
    UInt8 path_flag = 0;    // the selection is made of paths not yet in the path list
    OpaqueWindowPtr* window = nullptr;
    LmvrEditArea* edit_area = nullptr;
    LmvrFileType* file_type = nullptr;  // owned
    canvas* embedded_clone_source = nullptr;
    UInt8 clone_source_invalid = 1;
    TKVStringUTF8 file_name;
    TKVStringUTF8 original_file_name;
    TKVStringUTF8 folder_path;
    Handle paper_texture = nullptr;  // owned
    SInt32 meta_undo_group = 0;
    CMDocument* cm_document = nullptr;  // owned
    // Wrap-around painting: on or off, its mode and the three values of its mapping.
    UInt8 wrap_around = 0;
    short wrap_mode = 1;
    short wrap_values[3] = {0, 0, 0};
    GoldenGridParam golden_grid;
    LayoutGridParam layout_grid;
    // Records whose owners keep no state of their own yet, held as a file gave them (in memory
    // order) so that saving writes them again: the auto-painting settings, the impasto
    // lighting and the packed selection paths.
    std::vector<UInt8> autopainting_settings;
    std::vector<UInt8> kept_impasto_lighting;
    TKVPtrArray<cruiser> selected_layers;
};

// The document drawn into; cleared when that document is destroyed.
extern canvas* main_drawing_buffer;

// Makes file the frame stack of the current document and opens its window.
void qt_set_frame_stack(multiframe_file* file);
// The colour plane of the current document (an empty handle without one).
picture_database qt_get_main_pd();
