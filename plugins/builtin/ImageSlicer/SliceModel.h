// The slicer's grid of one layer: its horizontal and vertical lines, its cells row by row (with
// groups of cells exported as one image, each cell's file name, file type, options, ALT text,
// link and rollover states), the edits that keep cell numbers and groups consistent while lines
// come and go, the relative path from the page to the images, and the packed block the layer
// keeps its grid in. Coordinates are layer pixels; positions and line numbers count from 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/MacTypes.h"
#include "plugins/builtin/ImageSlicer/RDContainers.h"
#include "plugins/host/PluginInterface.h"

namespace ImageSlicer {

// The string lists: the names (automatic prefix, default page, state suffixes and script state
// strings) and the page's fixed texts.
constexpr short kNameStrings = 15405;
constexpr short kPageStrings = 15403;

enum : int16_t { kSliceNoImage = 1, kSliceJpeg = 2, kSliceGif = 3, kSliceTiff = 4 };

struct JpegOptions {
    float quality = 0.65f;
    float smoothing = 0.0f;
    bool progressive = false;
};
struct GifSliceOptions {
    int16_t bits = 5;  // 9: the current colour set
    bool diffuse = false;
    bool transparent = false;
    bool wwwGray = false;
    bool interlace = false;
    bool sharedTable = false;
    int32_t reserved = 0;
};

// The suites the slicer reaches the host through; start-up fills them.
struct slicer_suites {
    const AIBlockSuite* block = nullptr;
    const ZVTPluginFloaterSuite* floater = nullptr;
    const ZVTPictureSuite* picture = nullptr;
    const ZVTLumivarPackSuite* pack = nullptr;
};
extern slicer_suites suites;

// Pascal strings: a cell's texts hold at most 254 characters, paths 255.
constexpr int kSliceTextMax = 254;
constexpr int kPathMax = 255;
// Cells are numbered in 16 bits.
constexpr int32_t kMaxSlices = 32767;

// Whether a file name stays in its folder once '/' and NUL are replaced: "." and ".." do not.
bool is_refused_file_name(const unsigned char* text, size_t length);

class SliceData {
public:
    SliceData();
    // A copy for a new position: its automatic name, the source's ALT text, link, file type with
    // a copy of its options, rollover states and group.
    SliceData(const SliceData& source, int16_t index);
    ~SliceData();
    SliceData(const SliceData&) = delete;
    SliceData& operator=(const SliceData&) = delete;

    void Initialize();
    void SetSliceIndex(int16_t n);
    void SetSliceFileType(int16_t t);
    int16_t GetSliceFileType() const { return sliceFileType; }
    bool IsMaster() const { return master == 0 || master == sliceIndex; }
    bool IsMasterDirty() const { return masterDirty; }
    void SetMasterClean() { masterDirty = false; }
    void SetMasterDirty() { masterDirty = true; }

    // The user's texts, cut to 254 characters. A file name's '/' and NUL become '_'; an empty
    // name, "." and ".." are refused (false, the name unchanged). A new name ends the automatic
    // naming.
    bool SetFileName(const std::string& name);
    void SetAltText(const std::string& text);
    void SetUrl(const std::string& text);

    std::string GetFileName() const;
    // With the state's suffix when the cell has rollover states and the layer's rollovers are on.
    std::string GetFileNameWithState(int16_t state, bool rollovers) const;
    std::string GetCompleteFileName(int16_t state, bool rollovers) const;
    std::string AltText() const;
    std::string Url() const;

    int32_t SliceDataSize() const;
    // Writes the cell's record at cursor and advances it.
    void PackSlice(UInt8*& cursor) const;

    int16_t sliceIndex;
    int16_t master;
    void* options;  // jpegOptions or gifOptions, or none
    int16_t rolloverStates;
    bool autoName;
    unsigned char fileName[255];
    unsigned char altText[255];
    unsigned char url[255];
    bool masterDirty;
    int16_t sliceFileType;
    JpegOptions* jpegOptions;
    GifSliceOptions* gifOptions;

private:
    void FreeOptions();
};

using SliceDataList = RDList;

class InstanceData {
public:
    InstanceData();
    ~InstanceData();
    InstanceData(const InstanceData&) = delete;
    InstanceData& operator=(const InstanceData&) = delete;

    // The layer's handles, sizes and rectangles, read from the host.
    void InitFloaterAttributes(void* layer);
    // The sizes alone (a layer of height by width at the document's origin).
    void SetLayerSize(int16_t height, int16_t width);
    // A new layer's grid: no lines, one default cell.
    AIErr CreateBaseInstance();
    // The grid from a packed block, once. A block that is cut short or holds a count, line,
    // group or string that the grid cannot have is refused with 'PARM' and leaves no grid.
    AIErr UnPackData(const UInt8* block, int32_t size);
    // A new host handle holding the packed grid, or none.
    void* PackData() const;
    // The packed grid's size, and the grid packed into a buffer of that size.
    int32_t PackedSize() const;
    void PackInto(UInt8* out) const;
    void Reset();
    void ClearContent();

    int16_t NbCols() const { return verticalPoints ? int16_t(verticalPoints->GetSize() + 1) : 0; }
    int16_t NbRows() const {
        return horizontalPoints ? int16_t(horizontalPoints->GetSize() + 1) : 0;
    }
    int16_t NbSlices() const { return slices ? int16_t(slices->GetSize()) : 0; }
    SliceData* GetSlice(int32_t i) const { return static_cast<SliceData*>(slices->At(i)); }
    SliceData* GetSlice(int32_t r, int32_t c) const { return GetSlice((r - 1) * NbCols() + c); }
    int16_t GetHorizontalPoint(int32_t n) const;
    int16_t GetVerticalPoint(int32_t n) const;
    void ChangeRowCoord(int32_t n, int16_t y) { horizontalPoints->Set(n, y); }
    void ChangeColCoord(int32_t n, int16_t x) { verticalPoints->Set(n, x); }
    bool InsertRowBefore(int32_t n, int16_t y) { return horizontalPoints->InsertBeforeValue(n, y); }
    bool InsertColBefore(int32_t n, int16_t x) { return verticalPoints->InsertBeforeValue(n, x); }
    bool InsertRowLast(int16_t y) { return horizontalPoints->InsertLastValue(y); }
    bool InsertColLast(int16_t x) { return verticalPoints->InsertLastValue(x); }
    bool InsertSliceAfter(int32_t i, SliceData* cell) { return slices->InsertAfter(i, cell); }
    void RemoveRow(int32_t n);
    void RemoveCol(int32_t n);
    void RemoveSlice(int32_t i);
    void StartChangeMasterInSlices();
    void ChangeMasterInSlices(int16_t old_master, int16_t new_master);
    void RemoveMasterInSlices(int16_t m);
    void GroupSlices(int16_t first, int16_t last);
    // A line through (x, y): a vertical one when 0 < x < W − 1 and none lies there yet, then a
    // horizontal one likewise. '!MEM', and 'CANT' for more cells than 16 bits number, leave
    // that line out and the grid as it was.
    AIErr AddPointInTheWeb(int16_t x, int16_t y);
    int16_t GetClosestLine(int16_t v, bool horizontal, bool withEdges) const;
    void GetSliceInfoByCoord(int16_t x, int16_t y, int16_t* cell, int16_t* row,
                             int16_t* column) const;
    // Inclusive rectangles: of a cell or its whole group, and from one cell to another; the
    // interior ones leave out the two pixels of every line.
    void GetSliceRect(int16_t i, Rect* rect) const;
    void GetSliceRect(int16_t first, int16_t last, Rect* rect) const;
    void GetSliceIntRect(int16_t i, Rect* rect) const;
    void GetSliceIntRect(int16_t first, int16_t last, Rect* rect) const;
    void GetSliceRowsCols(int16_t i, int16_t* rows, int16_t* columns) const;
    int16_t GetSliceNumberOfGroup(int16_t n) const;
    int16_t GetGroupNumberOfSlice(int16_t i) const;
    // From the page's folder to the images folder, ending in '/'; empty for the same folder.
    std::string GetRelativePath() const;

    // The folder and page paths, POSIX, at most 255 bytes and no NUL; false leaves them.
    bool SetImagesFolderPath(const std::string& path);
    bool SetHtmlFilePath(const std::string& path);
    // The page named `name` in `folder`: the name's '/' and NUL become '_', "." and ".." are
    // refused.
    bool SetHtmlFile(const std::string& folder, const std::string& name);
    std::string ImagesFolderPath() const;
    std::string HtmlFilePath() const;

    bool InDialog() const { return inDialog; }
    void EnterDialog() { inDialog = true; }
    void ExitDialog() { inDialog = false; }
    int16_t GetExportCurrentState() const { return exportCurrentState; }
    void SetExportCurrentState(int16_t s) { exportCurrentState = s; }

    int16_t layerHeight;
    int16_t layerWidth;
    int16_t documentHeight;
    int16_t documentWidth;
    void* currentCanvas;
    void* resultPicture;
    void* basePicture;
    Rect globalRect;
    Rect sizeRect;
    void* floater;
    bool rollovers;
    bool capitals;
    unsigned char imagesFolderPath[256];
    unsigned char htmlFilePath[256];
    bool sharedGifPalette;
    bool attributesReady;
    bool contentReady;
    bool inDialog;
    int16_t exportCurrentState;
    shortArray* horizontalPoints;
    shortArray* verticalPoints;
    SliceDataList* slices;

private:
    void AllocateVars();
    void FreeGrid();
    // The renumbering step of the cell at position p whose number was old.
    void Renumber(int32_t p, int16_t old_index);
    void Renumber(int32_t from);
    void GroupEnd(int16_t master_index, int16_t* last_row, int16_t* last_column) const;
    void FinishRect(Rect* r) const;
};

// The instance in use during a host call or while the slicer dialog is open, else none.
extern InstanceData* gInstanceData;

}  // namespace ImageSlicer
