// The engine's one boundary with the application. At start-up the application hands over a
// context record of addresses of its globals and a table of its callbacks; the engine keeps
// copies and from then on reads application state only through the addresses and calls the
// application only through the table. Brush plug-ins see the same records.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/BrushStateRec.h"

struct aa_pen;

// Addresses of application globals, in a fixed order shared with plug-ins.
struct LumivarGlobalContext {
    void* reserved0;
    void* reserved1;
    Handle* color_set_handle;  // records of 28 bytes, the colour in bytes 4 to 7
    SInt16* n_colors_in_set;
    double* clone_src;   // 8 doubles
    double* clone_dest;  // 8 doubles
    SInt16* clone_awaiting;
    SInt16* clone_delta_h;
    SInt16* clone_delta_v;
    SInt16* clone_org_h;
    SInt16* clone_org_v;
    SInt16* clone_dest_h;
    SInt16* clone_dest_v;
    SInt16* master_clone_delta_h;
    SInt16* master_clone_delta_v;
    SInt16* clone_cnt;
    SInt16* clone_max;
    UInt8* clone_following;
    SInt16* grain_x_offset;
    SInt16* grain_y_offset;
    SInt16* grain_ncols;
    SInt16* grain_nrows;
    SInt16* grain_x_ncols;  // row stride of the stored grain plane
    SInt16* grain_row_org;
    SInt16* grain_col_org;
    SInt16* gGrainMin;
    SInt16* gGrainMax;
    SInt16* gGrainMedian;
    SInt16* penpic_nrows;
    SInt16* penpic_ncols;
    SInt16* n_rad_steps;
    SInt16* n_ang_steps;
    SInt16* n_squeeze_steps;
    SInt16* clone_buf_height;
    SInt16* clone_buf_width;
    Rect* wellbuf_rect;
    UInt32* fore_hsv_color;
    UInt32* fore_rgb_color;
    UInt32* back_rgb_color;
    SInt16* nvector;
    UInt32* draw_extents_timestamp;
    void* reserved41;
    SInt16* main_rsrcid;
    SInt16* application_rsrcid;
    UInt8* preserve_transparency;
    UInt8* pick_up_underlying_color;
    SInt32* cur_radius;
    UInt32* last_dab_color;
    SInt32* stroke_direc;
    void** sample_ramp;
    BrushColorModifyProc* standard_colormodifyproc;
    BrushColorModifyProc* colormodifyproc;
    BrushStoreProc* storeproc;
    CBrushGlobals** fBrushGlobals;
    aa_pen*** pen_vector;
    Handle* grain_body;
    CBrush*** fBrushes;
    picture** clone_source;
    picture** main_drawing_picture;
    picture** main_drawing_buffer;
    canvas** main_buffer;
    mask_entry** main_drawing_mask;
    void** main_drawing_undo;
    BrushStateRec* BSR;
    BrushDefinition* bdef;
    BrushDefinition* built_bdef;
    void** gRowVal1;
    void** gScanBuf;
    void** gSoftenBuf;
    SInt32* gSoftenBufSize;
    UInt8* replaying_stroke;
    SInt32* vpower;
    SInt32* vscale;
};
static_assert(sizeof(LumivarGlobalContext) == 73 * sizeof(void*));

// Application callbacks, in a fixed order shared with plug-ins. The entries after
// GetMappedTiltHelper are the document queries through which the engine reads the fields of
// pictures, canvases and mask entries that belong to the document model.
struct LumivarGlobalFunctions {
    void (*zvtTouchCanvas)();
    SInt16 (*zvtTouchRect)(Rect*, picture*, SInt16);
    SInt16 (*zvtGetPictureSize)(picture*, SInt16* height, SInt16* width);
    SInt16 (*zvtGetPicturePixel)(picture*, PictureLayerType, UInt32* out, SInt16, SInt16);
    SInt16 (*zvtGetPicturePixelInterp)(picture*, PictureLayerType, UInt32* out, SInt32, SInt32);
    SInt16 (*zvtGetPictureRow)(picture*, PictureLayerType, SInt16, SInt16, SInt16, UInt32*);
    SInt16 (*zvtPutPictureRow)(picture*, PictureLayerType, SInt16, SInt16, SInt16, UInt32*);
    void (*clone_screen_update)(Point);
    void (*fc_max_mask_flat)(UInt32* dst, UInt32* src, SInt16 n);
    void (*fc_max_mask_norm)(UInt32* dst, UInt32* src, SInt16 n);
    void (*fc_max_mask_inv)(UInt32* dst, UInt32* src, SInt16 n);
    void (*fc_opacity_mask_flat)(UInt32* dst, UInt32* src, SInt16 n);
    void (*fc_opacity_mask_norm)(UInt32* dst, UInt32* src, SInt16 n);
    void (*fc_opacity_mask_inv)(UInt32* dst, UInt32* src, SInt16 n);
    UInt32 (*load_pixel_layer)(picture*, PictureLayerType, SInt16 h, SInt16 v);
    UInt32 (*load_pixel)(picture*, SInt16 h, SInt16 v);
    UInt32 (*load_averaged_pixel)(picture*, SInt16 h, SInt16 v, SInt32 radius);
    UInt32 (*load_averaged_pixel_depth)(picture*, SInt16 h, SInt16 v, SInt32 radius);
    UInt32 (*load_averaged_pixel_composited)(canvas*, SInt16 h, SInt16 v, SInt32 radius);
    UInt32 (*load_pixel_mask)(picture*, user_mask*, SInt16 h, SInt16 v);
    UInt32 (*load_pixel_composited)(canvas*, SInt16 h, SInt16 v);
    UInt32 (*load_pixel_composited_below_floater)(canvas*, cruiser*, SInt16 h, SInt16 v);
    UInt32 (*load_median_dye_pixel)(picture*, PictureLayerType, SInt16 h, SInt16 v, SInt32 radius);
    void (*pixel_combine)(layer*, UInt32* dst, UInt32* src);
    void (*save_pixel_layer)(picture*, PictureLayerType, SInt16, SInt16, UInt32);
    UInt32 (*pb_get_tmap)(picture*, SInt32, SInt32);
    UInt32 (*pb_get_tmap_alpha)(picture*, SInt32, SInt32);
    UInt32 (*pb_get_tmap_composited)(canvas*, SInt32, SInt32);
    UInt32 (*pb_get_tmap_composited_below_floater)(canvas*, cruiser*, SInt32, SInt32);
    UInt32 (*pb_get_tmap_dd)(picture*, SInt32, SInt32);
    UInt32 (*pb_get_cubic_tmap_alpha)(picture*, SInt32, SInt32);
    void (*pb_get_composited_below_floater)(canvas*, cruiser*, SInt16, SInt16, SInt16, UInt32*);
    void (*pb_get_tmap_neighborhood)(picture*, PictureLayerType, SInt32, SInt32, UInt32* upper,
                                     UInt32* lower, UInt16* fx, UInt16* fy, FixRect*, SInt32);
    void (*pb_get_composited)(canvas*, SInt16, SInt16, SInt16, UInt32*, bool, bool, bool);
    SInt16 (*GetOrgX)(cruiser*);
    SInt16 (*GetOrgY)(cruiser*);
    void (*set_arrow_cursor)();
    void (*set_wait_cursor)();
    void (*SetFibrantGhost)(int, int, int, Point*, int, int);
    void (*inval_picture_rect)(canvas*, Rect*);
    void (*save_for_undo)(canvas*, Rect*, SInt16);
    void (*save_floating_for_undo)(canvas*, Rect*, SInt16);
    void (*done_with_undo)();
    void (*rec_dry)();
    void (*add_clone_dest_cp)(Point);
    void (*composite_start)();
    void (*set_drawing_buffer)();
    void (*test_update_ramp)();
    SInt16 (*get_methods_category)();
    UInt32 (*interpolate_neighborhood)(UInt32*, UInt32*, UInt16, UInt16);
    bool (*wk_fraction)(UInt16, bool);
    void (*build_brush_notify_change)();
    void (*wk_start)(unsigned char* title);
    void (*wk_done)();
    void (*try_reuse_dab_from_current_variant)();
    void (*float_combine_setup)(layer*, bool);
    void (*start_undo_stroke_start)();
    void (*stop_alert)(SInt16 number);
    void (*grain_get)(SInt16 row, SInt16 column, SInt16 count, UInt8* out);
    bool (*GetDirectionalGrain)();
    bool (*touch_tile)(IPictureDatabase*, SInt16, SInt16, bool, IPictureDatabase*);
    void (*error)(const char* message);
    void (*Lumivar_draw_picture)(canvas*, Rect*, void* region);
    void (*printable_color_check)(UInt32* colour);
    SInt16 (*get_draw_style_brush_value)();
    void (*InvalidateMixerWells)();
    bool (*GetMixerBrushWells)(UInt32*, UInt32*, bool&);
    void (*CopyToMixerBrushWells)(UInt32*, bool);
    void (*CopyTo2DMixerBrushWells)(UInt32*);
    bool (*ChargeWellFromMixer)();
    UInt32 (*MixerWellColor)(float, float);
    bool (*RIP_memory_prep)(UInt64 bytes);
    void (*finish_batch_draw)();
    void (*output_point_update)(Rect* changed, SInt16 flag, bool);
    double (*GetMappedTiltHelper)(double tilt);

    // 1 when painting is not limited by the selection, 2 inside it, 3 outside it.
    SInt16 (*get_drawing_mode)(picture*);
    UInt32 (*get_paper_color)(picture*);
    mask_entry* (*get_selected_mask)(canvas*);
    // 0 canvas, 1 transparency, 2 and 3 channels, 4 layer mask.
    SInt16 (*get_mask_kind)(mask_entry*);
    bool (*depth_database_valid)(picture*);
    DigitalWet* (*get_digital_wet)(picture*);
    void (*set_digital_wet)(picture*, DigitalWet*);
    // The picture's wrap-around pattern: false when it does not repeat; else its mode (1 grid,
    // 2 rows shifted, 3 columns shifted) and shift in pixels.
    bool (*get_pattern)(picture*, SInt16* mode, SInt16* shift);
    // The view rotation of a document, 16.16 radians; 0 for a picture that is no document.
    Fixed (*get_canvas_rotation)(picture*);
    bool (*picture_is_canvas)(picture*);
    // One plane's database (0 colour, 1 watercolour, 2 depth, 3 wet, 4 marker wet), or null.
    IPictureDatabase* (*get_picture_database)(picture*, SInt16 plane);
    // Whether the stroke's tiles are saved for undo in the document of the drawing buffer, and
    // the colour database of its newest undo record (null when there is none).
    bool (*get_undo_database)(picture* buffer, IPictureDatabase** undo);
    // The channel of a mask entry, or null.
    user_mask* (*get_mask_channel)(mask_entry*);
    // The 8-bit database of a mask entry's channel (tiles 960 bytes wide), or null.
    IPictureDatabase* (*get_mask_database)(mask_entry*);
    // Where a mask entry's first value lies from the first pixel of the picture painted (a
    // layer's mask may start above or left of it, or of the document); null: at it.
    void (*get_mask_offset)(mask_entry*, picture* target, SInt16* dh, SInt16* dv);
    // The newest undo record's copy of one plane (numbered as above) of the drawing buffer's
    // document, or null.
    IPictureDatabase* (*get_undo_plane)(picture* buffer, SInt16 plane);
    // As touch_tile saving into copy, before a change that stays inside part (tile
    // coordinates): only what part meets is saved now, the rest of the tile when anything
    // else would change it. Null where only whole tiles are saved.
    bool (*touch_tile_part)(IPictureDatabase*, SInt16 col, SInt16 row, IPictureDatabase* copy,
                            const Rect* part);
    // The kind of layer object a picture is (4 a watercolour layer); 0 for the document and
    // for no picture.
    SInt16 (*get_layer_kind)(picture*);
    // zvtGetPicturePixelInterp at count positions at once, each value the one it gives; lets
    // the host read the run's neighbourhoods from its tiles a block at a time. Null: the
    // engine asks one position at a time.
    SInt16 (*zvtGetPicturePixelsInterp)(picture*, PictureLayerType, SInt16 count, const SInt32* h,
                                        const SInt32* v, UInt32* out);
    // interpolate_neighborhood over a run of 2 x 2 blocks (each four pixels: the upper pair,
    // then the lower), each value the one it gives. Null: the engine blends one at a time.
    void (*interpolate_neighborhoods)(const UInt32* blocks, const UInt16* fx, const UInt16* fy,
                                      SInt32 count, UInt32* out);
    // zvtGetPictureRow for rows rows at once, row after row, each as it gives; lets the host
    // take each tile once for the block. Null: the engine reads a row at a time.
    SInt16 (*zvtGetPictureRows)(picture*, PictureLayerType, SInt16 row, SInt16 rows, SInt16 column,
                                SInt16 count, UInt32* out);
    // zvtPutPictureRow for rows rows at once, row after row, each as it writes; lets the host
    // take each tile once for the block. Null: the engine writes a row at a time.
    SInt16 (*zvtPutPictureRows)(picture*, PictureLayerType, SInt16 row, SInt16 rows, SInt16 column,
                                SInt16 count, UInt32* pixels);
};
static_assert(sizeof(LumivarGlobalFunctions) == 97 * sizeof(void*));

// The engine's copies, made once by BEInit.
extern LumivarGlobalContext glbLumivar;
extern LumivarGlobalFunctions glbFunc;
extern IRIP* rip;

// Takes copies of both records (the caller's may go away) and binds the brush state.
void BEInit(LumivarGlobalContext& context, LumivarGlobalFunctions& functions);
// The brush module's start-up: keeps the raster image processor, builds the bristle, speckle
// and computed-brush tables, resets the current brush and installs its procedures.
bool BrushEngine_brush_init(IRIP& processor);

// Procedure slots of the engine itself; the store and colour-modify slots are the
// application's, reached through the context.
extern BrushTileProc tileproc;
extern BrushVectorProc vectorproc;
extern BrushVectorProc warpproc;
extern BrushStoreProc impastostoreproc;
extern BrushTileProc impastotileproc;
extern BrushVectorProc impastovectorproc;
extern BrushLocModifyProc locmodifyproc;
extern BrushUpdateProc updateproc;
extern BrushFirstPointProc firstpointproc;
extern BrushNextPointProc nextpointproc;
extern BrushEndProc endproc;

// Plug-in error codes of the slot accessors.
enum : SInt32 { kBrushNoErr = 0, kBrushParamErr = 0x5041524D /* 'PARM' */ };

// The store, tile and vector pair a plug-in asks for by number in set_vector_proc.
typedef SInt32 BrushOtherProcTypes;

SInt32 set_store_proc(BrushStoreProc proc);
SInt32 get_store_proc(BrushStoreProc* proc);
SInt32 set_color_modify_proc(BrushColorModifyProc proc);
SInt32 get_color_modify_proc(BrushColorModifyProc* proc);
SInt32 set_loc_modify_proc(BrushLocModifyProc proc);
SInt32 get_loc_modify_proc(BrushLocModifyProc* proc);
SInt32 set_general_procs(BrushFirstPointProc first, BrushNextPointProc next, BrushEndProc end);
SInt32 get_general_procs(BrushFirstPointProc* first, BrushNextPointProc* next, BrushEndProc* end);
SInt32 get_vector_proc(BrushVectorProc* proc);
SInt32 set_vector_proc(BrushVectorProc proc, BrushOtherProcTypes type);

// Whether the store, tile and vector slots hold what a plug-in installed through the setters
// since the method table last installed a triple of its own.
bool plugin_procedures_installed();
// The method table installed a triple of its own.
void note_method_triple_installed();

// The current brush variant.
inline BrushDefinition& engine_bdef() { return *glbLumivar.bdef; }
