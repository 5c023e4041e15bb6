// What a plug-in sees of the host: the message head every call carries, the basic suite that
// hands out the other suites, the error codes, the selectors, the registration object a
// built-in plug-in constructs, and the host calls a plug-in may make. Plug-in modules include
// this header and link nothing of the program's: the host's symbols come from the program that
// loads them.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t AIErr;

// The two calls of the basic suite, in this order.
typedef AIErr (*AIAcquireSuiteProc)(const char* name, int32_t version, const void** suite);
typedef AIErr (*AIReleaseSuiteProc)(const void* suite);
struct AIBasicSuite {
    AIAcquireSuiteProc AcquireSuite;
    AIReleaseSuiteProc ReleaseSuite;
};

// The head of every message: three pointer-sized words. A plug-in keeps its globals by writing
// them into the second word; the host hands them back in every later message.
struct AIPluginMessage {
    void* plugin_ref;
    void* globals;
    const AIBasicSuite* basic;
};

typedef AIErr (*AIPluginMain)(const char* selector, void* message);

// The dynamic-layer message: the head, the layer (none for a menu hit), then the words of the
// selector; cleared to zero before it is filled.
struct PFloaterMessage {
    AIPluginMessage d;
    void* layer;
    void* words[4];
};

// A rectangle of the dynamic-layer calls: top, left, bottom, right.
struct PFloaterRect {
    int16_t top, left, bottom, right;
};

// "Plugin Floater Render": the rectangle to render (layer coordinates).
struct PFloaterRenderMessage {
    AIPluginMessage d;
    void* layer;
    PFloaterRect* rect;
};
// "Plugin Floater Update Rect": what changed below, and what must be rendered again (output,
// empty for nothing), both in layer coordinates.
struct PFloaterUpdateMessage {
    AIPluginMessage d;
    void* layer;
    const PFloaterRect* changed;
    PFloaterRect* update;
};
// "Plugin Floater Resize": the canvas-size amounts in the order first, third, fourth, second;
// all 0 after a resample.
struct PFloaterResizeMessage {
    AIPluginMessage d;
    void* layer;
    int16_t amounts[4];
};
// "Plugin Floater Undo" and "Plugin Floater Redo": the undo data the plug-in gave (kept by the
// undo record), its rectangle and its flag.
struct PFloaterUndoMessage {
    AIPluginMessage d;
    void* layer;
    void* data;
    PFloaterRect rect;
    uint8_t flag;
};
// "Plugin Floater Unpack": a brush variant's dynamic-layer settings, a Pascal string.
struct PFloaterUnpackMessage {
    AIPluginMessage d;
    unsigned char data[46];
};

// A dynamic-layer kind, registered with the suite's AddMenuItem.
struct AddFloaterData {
    uint32_t file_type;
    wchar_t name[128];
    unsigned char identifier[32];  // Pascal string
    void* icon;                    // the kind's icon for the layers palette, or null
};

// Pixels handed to Render and filled by GetBaseFloaterRect: rows x columns 32-bit pixels, row
// after row, laid out with 2-byte alignment.
#pragma pack(push, 2)
struct PFloaterPicture {
    uint8_t valid;
    uint8_t pad;
    int16_t rows;
    int16_t columns;
    uint32_t* pixels;
};
#pragma pack(pop)

// An undo step of the plug-in's own change: its name (at most 255 characters), the layer, the
// data the step keeps (a memory handle, owned by the step from then on; may be null), its
// rectangle and a flag handed back with the undo and redo requests.
struct PFloaterControlUndo {
    const char* name;
    void* layer;
    void* data;
    PFloaterRect rect;
    uint8_t flag;
};
// A picture of a dynamic layer (its own, or its original) kept for undo.
struct PFloaterPictureUndo {
    void* layer;
    void* picture;
};

// "ZVT Plugin Floater Suite", version 1: every call but CurrentFloaterIsMine answers an error
// code. Memory handles (pack data, private data, defaults) are the host's handles.
struct ZVTPluginFloaterSuite {
    AIErr (*NewFloater)(void* plugin_ref, void** out_layer, const char* name, int32_t flags, int16_t height,
                        int16_t width, void* pack_data);
    AIErr (*AddMenuItem)(void* plugin_ref, const AddFloaterData* data, int32_t options);
    AIErr (*Pack)(void* layer, void* pack_data, const char* undo_name);
    AIErr (*GetPackData)(void* layer, void** out);
    AIErr (*SetInterestRect)(void* layer, const PFloaterRect* rect);
    AIErr (*GetInterestRect)(void* layer, PFloaterRect* rect);
    AIErr (*Render)(void* layer, const PFloaterPicture* picture);
    AIErr (*Redraw)(void* layer, const PFloaterRect* rect);
    AIErr (*GetBaseFloaterRect)(void* layer, const PFloaterRect* rect, PFloaterPicture* picture);
    AIErr (*SetSize)(void* layer, const PFloaterRect* amounts);
    AIErr (*GetSize)(void* layer, PFloaterRect* rect);
    AIErr (*GetGlobalRect)(void* layer, PFloaterRect* rect);
    uint8_t (*CurrentFloaterIsMine)(const unsigned char* identifier);
    AIErr (*SetPrivateData)(void* layer, void* handle);
    AIErr (*GetPrivateData)(void* layer, void** out);
    AIErr (*InitUndo)(const PFloaterControlUndo* undo);
    AIErr (*PicUndo)(const PFloaterPictureUndo* undo, void** out);
    AIErr (*TileUndoRect)(void* undo_operation, int16_t layer_type, const PFloaterRect* rect);
    AIErr (*SetDefaults)(const unsigned char* name, void* handle);
    AIErr (*GetDefaults)(const unsigned char* name, void** out);
    AIErr (*GetParentCanvas)(void* layer, void** out);
};

// Plug-in flags of a dynamic layer.
enum : int32_t {
    kFloaterFromLayer = 0x1,     // made from the current layer or selection
    kFloaterKeepsOriginal = 0x2,
    kFloaterLens = 0x4,          // recomputed from what lies below
    kFloaterResizing = 0x8,      // cleared by the host while the suite resizes the layer
    kFloaterKeepLoaded = 0x80,
};

// A brush, registered with the brush suite's add_brush: its menu text, its identifier (a
// Pascal string, required), 8 bytes the host does not read, and its options.
enum : int32_t {
    kBrushIsMethod = 1,
    kBrushIsStrokeType = 2,
    kBrushHasOptions = 4,
    kBrushKeepsData = 8,
};
struct AddBrushData {
    wchar_t name[128];
    unsigned char identifier[32];
    uint8_t unread[8];
    int32_t options;
};
// "Plugin Brush Pack" and "Plugin Brush Unpack": a brush variant's own data, a Pascal string of
// at most 44 characters; the buffer holds any Pascal string, and a longer answer is dropped.
struct PluginBrushDataMessage {
    AIPluginMessage d;
    unsigned char data[256];
};

// "AI File Format Suite": registration of reading and writing entries; the other calls accept
// anything and answer 0.
enum : int32_t {
    kFileFormatRead = 1,
    kFileFormatWrite = 2,
    kFileFormatNoMenu = 4,  // with reading: no Acquire item
};
struct AIPlatformAddFileFormatData {
    uint32_t type;  // the format's file type
};
typedef AIErr (*AIAddFileFormatProc)(void* plugin_ref, const wchar_t* name,
                                      const AIPlatformAddFileFormatData* data, int32_t options,
                                      void** format);
typedef AIErr (*AIFileFormatAnyProc)(...);
struct AIFileFormatSuite {
    AIAddFileFormatProc AddFileFormat;
    AIFileFormatAnyProc GetFileFormatName, GetFileFormatOptions, SetFileFormatOptions,
        GetFileFormatPlugin, CountFileFormats, GetNthFileFormat;
};
struct AIMacFileFormatSuite {
    AIFileFormatAnyProc GetFileFormatTitle, SetFileFormatTitle, GetFileFormatType,
        SetFileFormatType;
};

// "ZVT Picture Suite", version 2: raster access to pictures (a document or one of its layers).
// Planes: 0 colour, 1 watercolour, 2 the document's selected channel (8-bit values in each
// word's top byte), 3 the temporary plane, 4 depth, 5 the document's colour seen from the
// picture's position (read only).
typedef uint8_t ZVTPlaneType;  // the 8-bit plane selector
#pragma pack(push, 2)
struct PictureTile {
    int16_t top, left, bottom, right;  // picture pixels, bottom and right exclusive
    uint8_t unused[6];
    uint32_t* pixels;  // (right - left) pixels a row, row after row
};
#pragma pack(pop)
struct ZVTPoint {
    int16_t v, h;
};
struct ZVTPictureSuite {
    AIErr (*GetCurrentCanvas)(void** out);
    AIErr (*GetCurrentPicture)(void** out);
    AIErr (*GetCurrentWindow)(void** out);
    AIErr (*GetFloaterResultPicture)(void* layer, void** out);
    AIErr (*GetFloaterBasePicture)(void* layer, void** out);
    AIErr (*TouchCanvas)();
    AIErr (*TouchRect)(const PFloaterRect* rect, void* picture, int16_t plane);
    AIErr (*GetPicturePixelSize)(void* picture, ZVTPlaneType plane, uint8_t* out);
    AIErr (*GetPictureSize)(void* picture, int16_t* height, int16_t* width);
    AIErr (*AllocateTempLayer)(void* picture, uint8_t flag);
    AIErr (*DisposeTempLayer)(void* picture);
    AIErr (*GetPictureTile)(void* picture, ZVTPlaneType plane, PictureTile* tile);
    AIErr (*PutPictureTile)(void* picture, ZVTPlaneType plane, PictureTile* tile);
    AIErr (*GetPicturePixel)(void* picture, ZVTPlaneType plane, uint32_t* out, int16_t h, int16_t v);
    AIErr (*GetPicturePixelInterp)(void* picture, ZVTPlaneType plane, uint32_t* out, int32_t h, int32_t v);
    AIErr (*GetPictureRow)(void* picture, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count,
                           uint32_t* buffer);
    AIErr (*PutPictureRow)(void* picture, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count,
                           const uint32_t* buffer);
    AIErr (*GetPictureColumn)(void* picture, int16_t plane, int16_t row, int16_t column, int16_t count,
                              uint32_t* buffer);
    AIErr (*PutPictureColumn)(void* picture, int16_t plane, int16_t row, int16_t column, int16_t count,
                              const uint32_t* buffer);
    AIErr (*GetBaseTile)(void* layer, PictureTile* tile);
    AIErr (*GetCompositeTile)(void* layer, PictureTile* tile);
    AIErr (*GetCompositeRow)(void* layer, int16_t row, int16_t column, int16_t count, uint32_t* buffer);
    AIErr (*GetCompositeColumn)(void* layer, int16_t row, int16_t column, int16_t count, uint32_t* buffer);
    AIErr (*GetCompositePixel)(void* layer, uint32_t* out, int16_t h, int16_t v);
    AIErr (*GetCompositePixelInterp)(void* layer, uint32_t* out, int32_t h, int32_t v);
    AIErr (*GetPaperColor)(uint32_t* out);
    AIErr (*WindowPointToPicturePoint)(void* picture, const ZVTPoint* in, ZVTPoint* out);
    AIErr (*WindowFixedToPictureFixed)(void* picture, int32_t* h, int32_t* v);
    AIErr (*PicturePointToWindowPoint)(void* picture, const ZVTPoint* in, ZVTPoint* out);
    AIErr (*PictureFixedToWindowFixed)(void* picture, int32_t* h, int32_t* v);
    AIErr (*GetViewport)(void* picture, PFloaterRect* rect, int32_t* centre, int32_t* scale);
    AIErr (*Undo)();
    AIErr (*Redo)();
    AIErr (*StartPaintUndo)(void* layer);
    // GetPicturePixelInterp at count positions, each value the one it gives; the host reads the
    // run's neighbourhoods a block at a time. Last, so that plug-ins built before it keep their
    // slots; null in a host without it.
    AIErr (*GetPicturePixelsInterp)(void* picture, ZVTPlaneType plane, int16_t count,
                                    const int32_t* h, const int32_t* v, uint32_t* out);
};

// The art suites: art handles are the document's own layer objects, the document itself the
// root group. Artwork coordinates are 16.16 points, y measured upwards from 792.
typedef void* AIArtHandle;
typedef void* AILayerHandle;
enum : int16_t { kOtherArt = 0, kGroupArt = 1, kPathArt = 2, kCompoundPathArt = 3 };
// Paint orders of new and reordered art.
enum : int16_t { kPlaceAbove = 1, kPlaceBelow = 2, kPlaceInsideOnTop = 3, kPlaceInsideOnBottom = 4 };
enum : int32_t { kArtSelected = 1, kArtLocked = 2, kArtHidden = 4 };
struct AIFixedRect {
    int32_t left, top, right, bottom;
};
struct AIArtSuite {
    AIErr (*NewArt)(int16_t type, int16_t order, AIArtHandle reference, AIArtHandle* out);
    AIErr (*DisposeArt)(AIArtHandle art);
    AIErr (*ReorderArt)(AIArtHandle art, int16_t order, AIArtHandle reference);
    AIErr (*DuplicateArt)(AIArtHandle art, int16_t order, AIArtHandle reference, AIArtHandle* out);
    AIErr (*GetFirstArtOfLayer)(AILayerHandle layer, AIArtHandle* out);
    AIErr (*GetLayerOfArt)(AIArtHandle art, AILayerHandle* out);
    AIErr (*GetArtType)(AIArtHandle art, int16_t* out);
    AIErr (*GetArtUserAttr)(AIArtHandle art, int32_t mask, int32_t* out);
    AIErr (*SetArtUserAttr)(AIArtHandle art, int32_t mask, int32_t value);
    AIErr (*GetArtParent)(AIArtHandle art, AIArtHandle* out);
    AIErr (*GetArtFirstChild)(AIArtHandle art, AIArtHandle* out);
    AIErr (*GetArtSibling)(AIArtHandle art, AIArtHandle* out);
    AIErr (*GetArtPriorSibling)(AIArtHandle art, AIArtHandle* out);
    AIErr (*GetArtBounds)(AIArtHandle art, AIFixedRect* out);
    AIErr (*GetArtCenterPointVisible)(AIArtHandle art, uint8_t* out);
    AIErr (*SetArtCenterPointVisible)(AIArtHandle art, uint8_t visible);
};
struct AIGroupSuite {
    AIErr (*GetGroupClipped)(AIArtHandle art, uint8_t* out);
    AIErr (*SetGroupClipped)(AIArtHandle art, uint8_t clipped);
};
typedef AIErr (*AILayerAnyProc)(...);
struct AILayerSuite {
    AIErr (*CountLayers)(int32_t* count);
    AIErr (*GetNthLayer)(int32_t n, AILayerHandle* out);
    AIErr (*GetCurrentLayer)(AILayerHandle* out);
    AIErr (*SetCurrentLayer)(AILayerHandle layer);
    AIErr (*GetFirstLayer)(AILayerHandle* out);
    AIErr (*GetNextLayer)(AILayerHandle layer, AILayerHandle* out);
    AIErr (*InsertLayer)(AILayerHandle layer, int16_t order, AILayerHandle* out);
    AIErr (*DeleteLayer)(AILayerHandle layer);
    // Titles are Pascal strings of at most 255 bytes (the buffer read into holds 256).
    AIErr (*GetLayerTitle)(AILayerHandle layer, unsigned char* title);
    AIErr (*SetLayerTitle)(AILayerHandle layer, const unsigned char* title);
    AILayerAnyProc GetLayerColor, SetLayerColor;
    AIErr (*GetLayerVisible)(AILayerHandle layer, uint8_t* out);
    AIErr (*SetLayerVisible)(AILayerHandle layer, uint8_t visible);
    AILayerAnyProc GetLayerPreview, SetLayerPreview;
    AIErr (*GetLayerEditable)(AILayerHandle layer, uint8_t* out);
    AIErr (*SetLayerEditable)(AILayerHandle layer, uint8_t editable);
    AILayerAnyProc GetLayerPrinted, SetLayerPrinted, GetLayerDimPlacedImages,
        SetLayerDimPlacedImages;
};
struct AIMatchingArtSuite {
    // The handle (a memory handle of art handles) is the plug-in's to dispose of.
    AIErr (*GetSelectedArt)(void** handle, int32_t* count);
    AIErr (*GetMatchingArt)(const void* specifications, int16_t count, void** handle, int32_t* out_count);
};

#pragma pack(push, 2)
struct AIPathSegment {
    int32_t h, v;          // the point
    int32_t in_h, in_v;    // the control before it
    int32_t out_h, out_v;  // the control after it
    uint8_t corner;
    uint8_t pad;
};
struct AIColor {
    uint8_t kind;  // 0 grey, 1 four-colour
    uint8_t unused;
    int32_t c[4];  // grey level (0 white, 1.0 black), or cyan, magenta, yellow, black
    uint8_t rest[46];
};
struct AIPathStyle {
    uint8_t fill_paint;
    uint8_t stroke_paint;
    AIColor fill;
    uint8_t fill_option;
    uint8_t pad1;
    AIColor stroke;
    uint8_t stroke_option;
    uint8_t pad2;
    int32_t stroke_width;
    int16_t unused1;
    uint8_t unused2[28];
    uint8_t unused3, unused4;
    int32_t stroke_limit;
    uint8_t byte174;
    uint8_t pad3;
    int32_t value176;
    unsigned char name[256];  // Pascal string: the art's name
};
#pragma pack(pop)
static_assert(sizeof(AIPathSegment) == 26, "segment record");
static_assert(sizeof(AIColor) == 64, "colour record");
static_assert(sizeof(AIPathStyle) == 436, "path style record");
struct AIPathSuite {
    AIErr (*GetPathSegmentCount)(AIArtHandle art, int16_t* count);
    AIErr (*SetPathSegmentCount)(AIArtHandle art, int16_t count);
    AIErr (*GetPathSegments)(AIArtHandle art, int16_t first, int16_t count, AIPathSegment* out);
    AIErr (*SetPathSegments)(AIArtHandle art, int16_t first, int16_t count, const AIPathSegment* in);
    AIErr (*GetPathClosed)(AIArtHandle art, uint8_t* out);
    AIErr (*SetPathClosed)(AIArtHandle art, uint8_t closed);
    AIErr (*GetPathGuide)(AIArtHandle art, uint8_t* out);
    AIErr (*SetPathGuide)(AIArtHandle art, uint8_t guide);
    AIErr (*GetPathSegmentSelected)(AIArtHandle art, int16_t segment, int16_t* out);
    AIErr (*ReversePathSegments)(AIArtHandle art);
};
struct AIPathStyleSuite {
    AIErr (*GetPathStyle)(AIArtHandle art, AIPathStyle* style);
    AIErr (*SetPathStyle)(AIArtHandle art, const AIPathStyle* style);
    AIErr (*GetCurrentPathStyle)(AIPathStyle* style);
};


// "ZVT Art Material Suite", version 1: the current materials sampled into the plug-in's
// buffers. Rectangles are document pixels, bottom and right exclusive; the buffer holds
// (right - left) values a row, row after row.
#pragma pack(push, 2)
struct AM4Data {
    int16_t top, left, bottom, right;
    uint32_t* pixels;
};
struct AM1Data {
    int16_t top, left, bottom, right;
    uint8_t* values;
};
#pragma pack(pop)
struct ZVTArtMaterialSuite {
    AIErr (*GetPaper)(AM1Data* data);
    AIErr (*GetGrad)(AM4Data* data);
    AIErr (*GetPattern)(AM4Data* data);
    AIErr (*GetPatternSize)(int16_t* height, int16_t* width);
    AIErr (*GetWeave)(AM4Data* data);
    AIErr (*GetClone)(AM4Data* data);
    AIErr (*GetCloneLum)(AM4Data* data);
    AIErr (*GetCurrentColor)(uint32_t* out);
    AIErr (*GetBackGroundColor)(uint32_t* out);
    AIErr (*WeaveLock)(const PFloaterRect* rect);
    AIErr (*WeaveUnlock)();
    AIErr (*GetSetGradRect)(const PFloaterRect* new_rect, PFloaterRect* old_rect);
};

// "AI Block Suite", version 2: memory of the host. A block carries its size in a word before
// the caller's bytes; handles are the host's memory handles.
struct AIBlockSuite {
    AIErr (*AllocateBlock)(int32_t size, void** out);
    AIErr (*DisposeBlock)(void* block);
    AIErr (*ReallocateBlock)(void* block, int32_t size, void** out);
    AIErr (*SizeOfMemoryBlock)(void* block, int32_t* out);
    AIErr (*CheckMemory)(void* block);
    AIErr (*TotalMemory)(int32_t* a, int32_t* b);
    AIErr (*NewHandle)(int32_t size, void** out);
    AIErr (*DisposHandle)(void* handle);
    AIErr (*MemoryPrep)(int32_t size);
};

// "AI Document View Suite", version 2: the current view's geometry in artwork points (16.16, y
// up from the page's foot): the artwork the window shows, its centre, the zoom (16.16), points
// between the artwork and the window (whole window pixels), and after the nine entries the view's
// rotation (16.16 radians, as the view keeps it). Setting the view, its port and its bitmap are
// not offered.
struct AIFixedPoint {
    int32_t h, v;
};
typedef AIErr (*AIDocumentViewAnyProc)(...);
struct AIDocumentViewSuite {
    AIErr (*GetDocumentViewBounds)(AIFixedRect* out);
    AIErr (*GetDocumentViewCenter)(AIFixedPoint* out);
    AIDocumentViewAnyProc SetDocumentViewCenter;
    AIErr (*GetDocumentViewZoom)(int32_t* out);
    AIDocumentViewAnyProc SetDocumentViewZoom, GetDocumentViewPort, GetDocumentViewBitmap;
    AIErr (*ArtworkPointToViewPoint)(const AIFixedPoint* art, ZVTPoint* out);
    AIErr (*ViewPointToArtworkPoint)(const ZVTPoint* view, AIFixedPoint* out);
    AIErr (*GetDocumentViewRotation)(int32_t* out);
};

// "ZVT Output Preview", version 1.
struct AddOutputPreviewData {
    const wchar_t* name;
};
struct ZVTOutputPreviewSuite {
    AIErr (*AddOutputPreview)(void* plugin_ref, const AddOutputPreviewData* data);
    AIErr (*GetBaseVRefNum)(int32_t* out);
    AIErr (*GetBaseDirID)(int32_t* out);
};

// "ZVT Lumivar Pack Suite", version 1: parts of the composite below a layer exported through the
// program's writers. Rectangles include their bottom row and right column.
typedef uint8_t PPFileType;
enum : uint8_t { kPackJPEG = 2, kPackGIF = 3, kPackTIFF = 4 };
struct PackRect {
    int16_t top, left, bottom, right;
};
struct JPEGPackOptions {
    float quality;
    float smoothing;
    uint8_t progressive;
};
struct GifOptions {
    int16_t bits;  // 9: the current colour set
    uint8_t dither, transparent, web_background, interlace, global_table;
};
struct ZVTLumivarPackSuite {
    AIErr (*SetExportOptions)(PPFileType type, const void* options);
    // The file is folder/name plus the type's extension; the current folder is never changed.
    // A name holding '/' or NUL, or that is "." or "..", is refused.
    AIErr (*ExportPicture)(void* layer, const char* folder, const unsigned char* name, PPFileType type,
                           const PackRect* rect);
    AIErr (*PreviewGif)(void* layer, const PackRect* rect, const GifOptions* options);
    AIErr (*InitGlobalColorTable)();
    AIErr (*AddOnePartToPopularity)(void* layer, const PackRect* rect);
    AIErr (*ClearGlobalColorTable)();
    AIErr (*GetJPEGPreviewCtrl)(void* layer, const PackRect* rect, void* dialog, int16_t item, void** out);
    AIErr (*GetGIFPreviewCtrl)(void* layer, const PackRect* rect, void* dialog, int16_t item, void** out);
    void* (*GetContentsManager)();
};

// "AI Plugin Suite" and "AI Mac Plugin Suite": accepted, nothing answered.
typedef AIErr (*AIPluginAnyProc)(...);
struct AIPluginSuite {
    AIPluginAnyProc GetPluginOptions, SetPluginOptions, GetPluginInterfaceVersion, GetPluginGlobals,
        SetPluginGlobals, GetPluginState, CountPlugins, GetNthPlugin, GetRunningPlugin, SetupPluginData,
        CallPlugin, EmptyPluginData;
};
struct AIMacPluginSuite {
    AIPluginAnyProc GetPluginFSSpec, GetPluginArchitecture;
};

// "AI User Suite", version 2: progress, cancel, and 16.16 numbers as text (Pascal strings).
struct AIUserSuite {
    uint8_t (*Cancel)();
    AIErr (*UpdateProgress)(int32_t current, int32_t maximum);
    AIErr (*SetProgressText)(const unsigned char* text);
    AIErr (*CloseProgress)();
    AIErr (*FixedToString)(int32_t value, int16_t digits, unsigned char* out);
    AIErr (*StringToFixed)(const unsigned char* text, int32_t* out);
    AIErr (*IUFixedToString)(int32_t value, int16_t precision, unsigned char* out);
    AIErr (*IUStringToFixed)(const unsigned char* text, int32_t* out);
    AIErr (*IUFixedToStringUnits)(int32_t value, unsigned char* out);
    AIErr (*IUStringUnitsToFixed)(const unsigned char* text, int32_t* out);
    AIErr (*GetUnitsString)(int16_t units, unsigned char* out);
};

// "AI Mac User Suite", version 3, and "AI ZVT User Suite", version 1: the program kept alive
// while a plug-in's own modal dialog is in front. Events are the toolbox's event records.
struct AIMacUserSuite {
    uint8_t (*ModalFilterProc)(void* dialog, void* event, int16_t* item);
    AIErr (*PreviewColorSwatch)(void* window, const void* rect, const void* colour);
    uint8_t (*ProcessAppUpdate)(void* event);
    AIErr (*SetOutputPreviewMode)(uint8_t on);
};
struct ZVTUserSuite {
    uint8_t (*ProcessModalEvent)(void* event, void* dialog, int16_t* menu_item, int32_t* changed_mask);
    AIErr (*EnterModalMenuState)(uint8_t with_limits);
    AIErr (*ExitModalMenuState)();
    AIErr (*SwitchToBrushTool)();
    AIErr (*SetPaintingCursor)();
};

}  // extern "C"

constexpr AIErr ai_code(const char (&s)[5]) {
    return AIErr((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                 (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

constexpr AIErr kNoErr = 0;
constexpr AIErr kNameErr = ai_code("NAM?");       // no entry point, or the plug-in failed to load
constexpr AIErr kBadParameterErr = ai_code("PARM");
constexpr AIErr kSuiteNotFoundErr = ai_code("STE?");
constexpr AIErr kUserStopErr = ai_code("STOP");   // the user stopped; never reported
constexpr AIErr kNoDocumentErr = ai_code("DOC?");
constexpr AIErr kBrushInitErr = ai_code("INIT");
constexpr AIErr kCantErr = ai_code("CANT");
constexpr AIErr kOutOfMemoryErr = ai_code("!MEM");
constexpr AIErr kNotImplementedErr = ai_code("!IMP");
constexpr AIErr kSegmentRangeErr = ai_code("SEGM");

namespace ai_selector {
constexpr const char* kStartup = "AI Startup Plug-in";
constexpr const char* kReload = "AI Reload Plug-in";
constexpr const char* kUnload = "AI Unload Plug-in";
constexpr const char* kLock = "AI Lock Plug-in";
constexpr const char* kUnlock = "AI Unlock Plug-in";
constexpr const char* kAbout = "AI About Plug-in";
constexpr const char* kGetFilterParameters = "AI Get Filter Parameters";
constexpr const char* kGoFilter = "AI Go Filter";
constexpr const char* kGetFileFormatParameters = "AI Get File Format Parameters";
constexpr const char* kGoFileFormat = "AI Go File Format";
constexpr const char* kFloaterMenuHit = "Plugin Floater Menu Hit";
constexpr const char* kFloaterRender = "Plugin Floater Render";
constexpr const char* kFloaterUpdateRect = "Plugin Floater Update Rect";
constexpr const char* kFloaterResize = "Plugin Floater Resize";
constexpr const char* kFloaterOptions = "Plugin Floater Options";
constexpr const char* kFloaterUndo = "Plugin Floater Undo";
constexpr const char* kFloaterRedo = "Plugin Floater Redo";
constexpr const char* kFloaterUnpack = "Plugin Floater Unpack";
constexpr const char* kBrushOptions = "Plugin Brush Options";
constexpr const char* kBrushPack = "Plugin Brush Pack";
constexpr const char* kBrushUnpack = "Plugin Brush Unpack";
}  // namespace ai_selector

// Entry kinds, the kind word of an instance.
enum : short {
    kEntryAcquire = 2,
    kEntryExport = 3,
    kEntryReadNoMenu = 4,
    kEntryFloater = 6,
    kEntryBrush = 7,
    kEntryOutputPreview = 8,
};

// One per built-in plug-in, constructed as a static object of the plug-in: it enters the entry
// point into the host's registry, which exists before the first of them whatever the order of
// static construction. The host starts them in registry order.
class AI_Integrated_Plugin {
public:
    explicit AI_Integrated_Plugin(AIPluginMain entry);
    virtual ~AI_Integrated_Plugin();
    AI_Integrated_Plugin(const AI_Integrated_Plugin&) = delete;
    AI_Integrated_Plugin& operator=(const AI_Integrated_Plugin&) = delete;

    // Starts every registered plug-in, in registry order.
    static void AddInternalPlugins();
    // Starts this one: a record, the start-up call, and the record dropped again when the
    // plug-in registered nothing.
    void Add();
    AIPluginMain entry() const { return fEntry; }

private:
    AIPluginMain fEntry;
};

// Registers one entry of the plug-in being started. Dynamic-layer kinds and brushes need an
// identifier (a Pascal string); name and submenu are zero-terminated wide strings.
void add_AIplugin(short pluginID, int32_t pluginType, short kind, const wchar_t* submenu,
                  const wchar_t* name, const unsigned char* identifier, short role,
                  uint32_t fileType, void* pluginRef, int32_t options);
