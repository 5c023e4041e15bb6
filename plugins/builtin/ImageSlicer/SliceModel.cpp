/*
 * Keeps a layer cut into a grid of cells by horizontal and vertical lines, and turns that grid to
 * and from a packed big-endian block. Cells are numbered from 1, left to right and then down, and
 * a group is a rectangle of cells whose master field holds the number of its top-left cell. Adding
 * or removing a line therefore has to renumber cells and rewrite master fields in the same pass.
 * Rectangles are computed from the lines when asked for, so they depend on the layer size being
 * set. PackInto and UnPackData must agree on every byte, and unpacking checks each field before
 * the instance takes on the stored settings.
 */
#include "plugins/builtin/ImageSlicer/SliceModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/resources/IndexStrings.h"

namespace ImageSlicer {

// Calls through these tables test the table and the entry for null first, since a host may not
// supply either.
slicer_suites suites;
// The InstanceData destructor clears this pointer when it refers to the object being destroyed, so
// it doesn't dangle.
InstanceData* gInstanceData = nullptr;

namespace {

// ---- Pascal strings

void set_pascal(unsigned char* p, int max, const std::string& text) {
    const size_t n = std::min(text.size(), size_t(max));
    p[0] = static_cast<unsigned char>(n);
    std::memcpy(p + 1, text.data(), n);
}
// The length byte decides where the text ends, so a NUL inside the text is kept.
std::string from_pascal(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string index_string(short list, short item) {
    unsigned char text[256] = {};
    GetIndexString(text, list, item);
    return from_pascal(text);
}

// The automatic names' prefix, read once it is there: renumbering renames every cell after a
// new or removed line.
const std::string& auto_name_prefix() {
    static std::string prefix;
    static bool read = false;
    // The flag takes the call's result, so a failed read is tried again at the next call and only
    // a successful one is kept for good.
    if (!read) {
        unsigned char text[256] = {};
        read = GetIndexString(text, kNameStrings, 1);
        prefix = from_pascal(text);
    }
    return prefix;
}

// '/' and NUL would lead a name out of its folder or cut it short.
std::string plain_name(const std::string& name) {
    std::string out = name;
    for (char& ch : out)
        if (ch == '/' || ch == '\0') ch = '_';
    return out;
}

// GetCompleteFileName indexes this by file type minus one, so the order here is tied to the order
// of the type constants. The first entry serves types that have no image format.
const char* const kExtensions[] = {".err", ".jpg", ".gif", ".tif"};

// ---- Big-endian fields

void put16(UInt8*& p, int16_t v) {
    *p++ = UInt8(uint16_t(v) >> 8);
    *p++ = UInt8(v);
}
void put32(UInt8*& p, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) *p++ = UInt8(v >> s);
}
// The bits are copied into an integer so that a float gets the same byte order as the other
// fields. This relies on a 4-byte float.
void put_float(UInt8*& p, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(p, v);
}
// Writes the length byte and the characters only, not the whole buffer. That is why the size
// functions add the length plus one for each string.
void put_pascal(UInt8*& p, const unsigned char* s) {
    std::memcpy(p, s, size_t(s[0]) + 1);
    p += s[0] + 1;
}

// A read position that never passes the block's end.
struct reader {
    // A failed read clears ok, and it stays cleared: later reads return 0 and don't move p.
    // Callers can thus read several fields in a row and test ok once.
    const UInt8* p;
    const UInt8* end;
    bool ok = true;
    // Checks for room without moving p; the caller advances. Comparing n with the bytes left
    // avoids forming a pointer beyond the end.
    bool take(size_t n) {
        if (!ok || size_t(end - p) < n) ok = false;
        return ok;
    }
    UInt8 u8() { return take(1) ? *p++ : 0; }
    int16_t s16() {
        if (!take(2)) return 0;
        const int16_t v = int16_t((uint16_t(p[0]) << 8) | p[1]);
        p += 2;
        return v;
    }
    uint32_t u32() {
        if (!take(4)) return 0;
        const uint32_t v =
            (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        p += 4;
        return v;
    }
    float f32() {
        const uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // A Pascal string of at most max characters into out (max + 1 bytes).
    bool pascal(unsigned char* out, int max) {
        // A length above max is refused rather than cut, as cutting would leave the following
        // fields misaligned. When the length is refused, out is left untouched.
        const UInt8 n = u8();
        if (!ok || n > max || !take(n)) return ok = false;
        out[0] = n;
        std::memcpy(out + 1, p, n);
        p += n;
        return true;
    }
};

// The list stores untyped pointers, so the cast back to SliceData is what makes the destructor run
// and release the options.
void delete_slice(void* cell) { delete static_cast<SliceData*>(cell); }

}  // namespace

// Takes a pointer and a length so that it serves both std::string names and the characters of a
// Pascal string. An empty name isn't refused here; callers that mind test for it themselves.
bool is_refused_file_name(const unsigned char* text, size_t length) {
    return (length == 1 && text[0] == '.') || (length == 2 && text[0] == '.' && text[1] == '.');
}

// ---- SliceData

SliceData::SliceData() : options(nullptr), jpegOptions(nullptr), gifOptions(nullptr) {
    Initialize();
}

void SliceData::Initialize() {
    sliceIndex = 1;
    master = 0;
    rolloverStates = 0;
    autoName = true;
    fileName[0] = altText[0] = url[0] = 0;
    masterDirty = false;
    FreeOptions();
    // The type and its options are set directly here. SetSliceFileType compares with the current
    // type, which has no dependable value during construction, and would return without creating
    // options if the two matched.
    sliceFileType = kSliceGif;
    gifOptions = new GifSliceOptions;
    options = gifOptions;
    // autoName is already true at this point, so this also writes the first automatic file name.
    SetSliceIndex(1);
}

// Makes a cell for a new line from the neighbour it was split off. The file name is not copied:
// the new cell gets an automatic name from its own number, so two cells don't end up writing the
// same file. The master is copied, which puts the new cell in the source's group; when the source
// is itself a master, the copy becomes its member.
SliceData::SliceData(const SliceData& source, int16_t index) : SliceData() {
    SetSliceIndex(index);
    std::memcpy(altText, source.altText, sizeof altText);
    std::memcpy(url, source.url, sizeof url);
    SetSliceFileType(source.sliceFileType);
    if (jpegOptions && source.jpegOptions) *jpegOptions = *source.jpegOptions;
    if (gifOptions && source.gifOptions) *gifOptions = *source.gifOptions;
    rolloverStates = source.rolloverStates;
    master = source.master;
}

SliceData::~SliceData() { FreeOptions(); }

// options only points at one of the other two objects, so it is cleared but never deleted.
// Clearing all three makes a second call harmless.
void SliceData::FreeOptions() {
    delete jpegOptions;
    delete gifOptions;
    jpegOptions = nullptr;
    gifOptions = nullptr;
    options = nullptr;
}

void SliceData::SetSliceIndex(int16_t n) {
    sliceIndex = n;
    // A name the user chose has autoName off and survives renumbering; an automatic one follows
    // the cell's number.
    if (autoName) set_pascal(fileName, kSliceTextMax, auto_name_prefix() + std::to_string(n));
}

void SliceData::SetSliceFileType(int16_t t) {
    // Choosing the current type again keeps its settings. A real change discards them and starts
    // the new type with defaults.
    if (t == sliceFileType) return;
    FreeOptions();
    sliceFileType = t;
    if (t == kSliceJpeg)
        options = jpegOptions = new JpegOptions;
    else if (t == kSliceGif)
        options = gifOptions = new GifSliceOptions;
}

bool SliceData::SetFileName(const std::string& name) {
    // The cut comes before the checks, so they see the exact text that will be stored. A refused
    // name leaves the earlier name and autoName as they were.
    const std::string plain = plain_name(name.substr(0, kSliceTextMax));
    if (plain.empty() ||
        is_refused_file_name(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()))
        return false;
    set_pascal(fileName, kSliceTextMax, plain);
    autoName = false;
    return true;
}
void SliceData::SetAltText(const std::string& text) { set_pascal(altText, kSliceTextMax, text); }
void SliceData::SetUrl(const std::string& text) { set_pascal(url, kSliceTextMax, text); }

std::string SliceData::GetFileName() const { return from_pascal(fileName); }
std::string SliceData::AltText() const { return from_pascal(altText); }
std::string SliceData::Url() const { return from_pascal(url); }

std::string SliceData::GetFileNameWithState(int16_t state, bool rollovers) const {
    std::string name = GetFileName();
    // A cell without rollover states has one image, so it gets no suffix. States 0, 1, 2 and 3
    // take items 3, 5, 7 and 9 of the list.
    if (rolloverStates >= 1 && rollovers && state >= 0 && state <= 3)
        name += index_string(kNameStrings, short(3 + 2 * state));
    return name;
}

std::string SliceData::GetCompleteFileName(int16_t state, bool rollovers) const {
    const int t =
        sliceFileType >= kSliceJpeg && sliceFileType <= kSliceTiff ? sliceFileType - 1 : 0;
    return GetFileNameWithState(state, rollovers) + kExtensions[t];
}

// Must equal what PackSlice writes, since the block is allocated from this sum. The 9 is four
// 16-bit fields plus the autoName byte; JPEG and GIF cells add a 12-byte record, and each string
// adds its length byte.
int32_t SliceData::SliceDataSize() const {
    const bool record = sliceFileType == kSliceJpeg || sliceFileType == kSliceGif;
    return 9 + (record ? 12 : 0) + (fileName[0] + 1) + (altText[0] + 1) + (url[0] + 1);
}

void SliceData::PackSlice(UInt8*& cursor) const {
    put16(cursor, sliceIndex);
    put16(cursor, master);
    put16(cursor, sliceFileType);
    put16(cursor, rolloverStates);
    *cursor++ = autoName ? 1 : 0;
    if (sliceFileType == kSliceJpeg || sliceFileType == kSliceGif) {
        UInt8* record = cursor;
        // Both formats fill a fixed 12 bytes. JPEG uses 9 of them and GIF skips one, so clearing
        // first gives the unused bytes a known value, and the cursor is then set from the record's
        // start whatever was written.
        std::memset(record, 0, 12);
        if (sliceFileType == kSliceJpeg) {
            const JpegOptions o = jpegOptions ? *jpegOptions : JpegOptions{};
            put_float(cursor, o.quality);
            put_float(cursor, o.smoothing);
            *cursor = o.progressive ? 1 : 0;
        } else {
            const GifSliceOptions o = gifOptions ? *gifOptions : GifSliceOptions{};
            put16(cursor, o.bits);
            *cursor++ = o.diffuse;
            *cursor++ = o.transparent;
            *cursor++ = o.wwwGray;
            *cursor++ = o.interlace;
            *cursor++ = o.sharedTable;
            ++cursor;
            put32(cursor, uint32_t(o.reserved));
        }
        cursor = record + 12;
    }
    put_pascal(cursor, fileName);
    put_pascal(cursor, altText);
    put_pascal(cursor, url);
}

// ---- InstanceData

InstanceData::InstanceData() { AllocateVars(); }

InstanceData::~InstanceData() {
    ClearContent();
    if (gInstanceData == this) gInstanceData = nullptr;
}

// Sets the grid pointers to null without freeing them, so it must run only while the instance owns
// no grid. Sizes of -1 mean not known yet; SetLayerSize tests for that.
void InstanceData::AllocateVars() {
    layerHeight = layerWidth = documentHeight = documentWidth = -1;
    currentCanvas = resultPicture = basePicture = floater = nullptr;
    globalRect = sizeRect = Rect{0, 0, 0, 0};
    rollovers = false;
    capitals = true;
    imagesFolderPath[0] = htmlFilePath[0] = 0;
    sharedGifPalette = false;
    attributesReady = contentReady = inDialog = false;
    exportCurrentState = 0;
    horizontalPoints = verticalPoints = nullptr;
    slices = nullptr;
}

void InstanceData::InitFloaterAttributes(void* layer) {
    // A suite without one of these calls leaves its field as it was.
    const ZVTPictureSuite* picture = suites.picture;
    const ZVTPluginFloaterSuite* floaters = suites.floater;
    floater = layer;
    if (picture && picture->GetFloaterResultPicture)
        picture->GetFloaterResultPicture(layer, &resultPicture);
    if (picture && picture->GetFloaterBasePicture)
        picture->GetFloaterBasePicture(layer, &basePicture);
    void* document = nullptr;
    if (floaters && floaters->GetParentCanvas) floaters->GetParentCanvas(layer, &document);
    if (picture && picture->GetPictureSize && document)
        picture->GetPictureSize(document, &documentHeight, &documentWidth);
    if (picture && picture->GetCurrentCanvas) picture->GetCurrentCanvas(&currentCanvas);
    PFloaterRect global{}, size{};
    if (floaters && floaters->GetGlobalRect) floaters->GetGlobalRect(layer, &global);
    if (floaters && floaters->GetSize) floaters->GetSize(layer, &size);
    globalRect = Rect{global.top, global.left, global.bottom, global.right};
    sizeRect = Rect{size.top, size.left, size.bottom, size.right};
    // From here on UnPackData checks stored lines against the layer's size, so the size has to be
    // in place before a block is unpacked.
    attributesReady = true;
    layerWidth = int16_t(sizeRect.right - sizeRect.left);
    layerHeight = int16_t(sizeRect.bottom - sizeRect.top);
}

void InstanceData::SetLayerSize(int16_t height, int16_t width) {
    sizeRect = globalRect = Rect{0, 0, height, width};
    layerHeight = height;
    layerWidth = width;
    // Only a document size that is still unknown takes the layer's size; one read from the host is
    // kept.
    if (documentHeight < 0) documentHeight = height;
    if (documentWidth < 0) documentWidth = width;
    attributesReady = true;
}

// The smallest grid is one cell and no lines, which counts as one row and one column. Any earlier
// grid is freed first.
AIErr InstanceData::CreateBaseInstance() {
    FreeGrid();
    horizontalPoints = new shortArray;
    verticalPoints = new shortArray;
    slices = new SliceDataList;
    if (!slices->InsertLast(new SliceData)) {
        FreeGrid();
        return kOutOfMemoryErr;
    }
    contentReady = true;
    return kNoErr;
}

void InstanceData::ClearContent() {
    imagesFolderPath[0] = htmlFilePath[0] = 0;
    FreeGrid();
}

void InstanceData::FreeGrid() {
    delete horizontalPoints;
    delete verticalPoints;
    // The cells are freed before their list, since the list object is the only place that holds
    // their pointers.
    if (slices) slices->FreeData(&delete_slice);
    delete slices;
    horizontalPoints = verticalPoints = nullptr;
    slices = nullptr;
    contentReady = false;
}

// Goes back to the one-cell grid while keeping the list objects, so a grid must already exist.
// Cells are removed from the last one down so that the numbers still to be visited don't shift.
void InstanceData::Reset() {
    horizontalPoints->DeleteAll();
    verticalPoints->DeleteAll();
    for (int32_t i = NbSlices(); i >= 2; --i) slices->FreeElement(&delete_slice, i);
    SliceData* cell = GetSlice(1);
    cell->SetSliceFileType(kSliceGif);
    cell->autoName = true;
    cell->master = 0;
    cell->rolloverStates = 0;
    // Comes after autoName is set, otherwise a name the user had chosen would stay on the
    // remaining cell.
    cell->SetSliceIndex(1);
}

int16_t InstanceData::GetHorizontalPoint(int32_t n) const {
    if (n < 1) return 0;
    if (n >= NbRows()) return int16_t(layerHeight - 1);
    return horizontalPoints->Get(n);
}

int16_t InstanceData::GetVerticalPoint(int32_t n) const {
    if (n < 1) return 0;
    if (n >= NbCols()) return int16_t(layerWidth - 1);
    return verticalPoints->Get(n);
}

// Opens a renumbering pass: every cell's master is marked as still holding an old number. Without
// it ChangeMasterInSlices would change nothing.
void InstanceData::StartChangeMasterInSlices() {
    for (int32_t i = 1; i <= NbSlices(); ++i) GetSlice(i)->SetMasterDirty();
}

void InstanceData::ChangeMasterInSlices(int16_t old_master, int16_t new_master) {
    for (int32_t i = 1; i <= NbSlices(); ++i) {
        SliceData* cell = GetSlice(i);
        // The dirty mark tells old numbers from new ones. If master 2 becomes 3 and old master 3
        // then becomes 4, the cells just moved to 3 are clean and aren't carried on to 4.
        if (cell->master == old_master && cell->IsMasterDirty()) {
            cell->master = new_master;
            cell->sliceIndex = -1;  // taken for no master for the rest of the pass
            cell->SetMasterClean();
        }
    }
}

void InstanceData::RemoveMasterInSlices(int16_t m) {
    for (int32_t i = 1; i <= NbSlices(); ++i)
        if (GetSlice(i)->master == m) GetSlice(i)->master = 0;
}

// old_index is the number the cell had before the pass. When it equals the cell's master, the cell
// leads a group, and the whole group is moved to the new number before the cell takes it.
void InstanceData::Renumber(int32_t p, int16_t old_index) {
    SliceData* cell = GetSlice(p);
    if (old_index == cell->master && old_index > 0) ChangeMasterInSlices(old_index, int16_t(p));
    cell->SetSliceIndex(int16_t(p));
}

// Cells before from must already have the right numbers. Going upward matters: a master precedes
// its members, so their master field is updated before the pass reaches them.
void InstanceData::Renumber(int32_t from) {
    StartChangeMasterInSlices();
    for (int32_t p = from; p <= NbSlices(); ++p) Renumber(p, GetSlice(p)->sliceIndex);
}

// Members of a removed master become ungrouped. The i given must still be the number that master
// fields use, so a caller removing several cells goes from the highest down and renumbers
// afterwards.
void InstanceData::RemoveSlice(int32_t i) {
    slices->FreeElement(&delete_slice, i);
    RemoveMasterInSlices(int16_t(i));
}

// Removes the cells to the right of line n, so the column on its left widens over them. With 3
// columns, 2 rows and n = 1, cells 5 and 2 go, in that order.
void InstanceData::RemoveCol(int32_t n) {
    // Read before the line is deleted, because the cell positions depend on the old column count.
    const int32_t columns = NbCols();
    for (int32_t r = NbRows(); r >= 1; --r) RemoveSlice((r - 1) * columns + n + 1);
    verticalPoints->Delete(n);
    // Cells shift in every row, so the whole grid is renumbered.
    Renumber(1);
}

void InstanceData::RemoveRow(int32_t n) {
    horizontalPoints->Delete(n);
    const int32_t columns = NbCols();
    // Removes the row below line n. With 3 columns and n = 1, cells 6, 5 and 4 go; the rows above
    // keep their numbers, so renumbering can start at 4.
    for (int32_t i = (n + 1) * columns; i >= n * columns + 1; --i) RemoveSlice(i);
    Renumber(n * columns + 1);
}

void InstanceData::GroupSlices(int16_t first, int16_t last) {
    const int32_t columns = NbCols();
    if (first < 1 || last < 1 || first > NbSlices() || last > NbSlices()) return;
    const int32_t r1 = (first - 1) / columns + 1, c1 = (first - 1) % columns + 1;
    // The group never extends above or left of first, which keeps first as its top-left cell. With
    // 4 columns, first 2 and last 11 give rows 1 to 3 and columns 2 to 3: cells 2, 3, 6, 7, 10 and
    // 11.
    const int32_t r2 = std::max(r1, (last - 1) / columns + 1),
                  c2 = std::max(c1, (last - 1) % columns + 1);
    if (r1 == r2 && c1 == c2) return;
    // Groups touched by the new one are dissolved entirely, including members outside the
    // rectangle. What remained of them might not be a rectangle led by its own top-left cell, as
    // GroupEnd needs.
    for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c)
            if (const int16_t m = GetSlice(r, c)->master) RemoveMasterInSlices(m);
    for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c) GetSlice(r, c)->master = first;
}

namespace {
// The number a new line at v takes among ascending lines, or 0 when one lies there already.
int32_t insertion_place(const shortArray& lines, int16_t v) {
    // With lines at 20 and 50, a value of 30 gives 2, 50 gives 0 and 70 gives 3.
    for (int32_t n = 1; n <= lines.GetSize(); ++n) {
        if (lines.Get(n) == v) return 0;
        if (lines.Get(n) > v) return n;
    }
    return lines.GetSize() + 1;
}
}  // namespace

AIErr InstanceData::AddPointInTheWeb(int16_t x, int16_t y) {
    // The room for the line and its cells comes first, so that no step is left half done.
    if (x > 0 && x < layerWidth - 1) {
        const int32_t count = verticalPoints->GetSize();
        const int32_t at = insertion_place(*verticalPoints, x);
        if (at) {
            const int32_t rows = NbRows(), old_columns = NbCols();
            if (NbSlices() + rows > kMaxSlices) return kCantErr;
            if (!verticalPoints->PreAllocate(count + 1, false) ||
                !slices->PreAllocate(NbSlices() + rows))
                return kOutOfMemoryErr;
            verticalPoints->InsertBeforeValue(at, x);
            // The new line splits old column `at`: each row gets a copy of that column's cell.
            StartChangeMasterInSlices();
            // p is the position in the growing list. In a 2 by 2 grid with at = 1, old cells 1, 2,
            // 3 and 4 become 1, 3, 4 and 6, and the copies are inserted at 2 and 5.
            int32_t p = 1;
            for (int32_t r = 1; r <= rows; ++r) {
                for (int32_t k = 1; k <= at; ++k, ++p) Renumber(p, GetSlice(p)->sliceIndex);
                // The source at p - 1 has just been renumbered, so the copy receives a master in
                // the new numbering. The copy starts clean, and later changes in this pass leave
                // it alone.
                slices->InsertBefore(p, new SliceData(*GetSlice(p - 1), int16_t(p)));
                ++p;
                for (int32_t k = at + 1; k <= old_columns; ++k, ++p)
                    Renumber(p, GetSlice(p)->sliceIndex);
            }
        }
    }
    if (y > 0 && y < layerHeight - 1) {
        const int32_t count = horizontalPoints->GetSize();
        const int32_t at = insertion_place(*horizontalPoints, y);
        if (at) {
            // Read after the vertical step, so a column added there gets its cell in the new row
            // too.
            const int32_t columns = NbCols();
            if (NbSlices() + columns > kMaxSlices) return kCantErr;
            if (!horizontalPoints->PreAllocate(count + 1, false) ||
                !slices->PreAllocate(NbSlices() + columns))
                return kOutOfMemoryErr;
            horizontalPoints->InsertBeforeValue(at, y);
            // The new row at + 1 repeats row at; the rows below it are renumbered.
            StartChangeMasterInSlices();
            for (int32_t c = 1; c <= columns; ++c) {
                const int32_t p = at * columns + c;
                // The source row lies above the insertion point and keeps its positions and
                // numbers while the new cells go in. With 3 columns and at = 1, cells 4, 5 and 6
                // are copies of 1, 2 and 3.
                slices->InsertBefore(p,
                                     new SliceData(*GetSlice((at - 1) * columns + c), int16_t(p)));
            }
            for (int32_t p = (at + 1) * columns + 1; p <= NbSlices(); ++p)
                Renumber(p, GetSlice(p)->sliceIndex);
        }
    }
    return kNoErr;
}

// On a tie the lower line wins. With a height of 100 and one line at 40, a value of 70 gives 2,
// the bottom edge, with edges and 1 without. Without edges and without lines the result is -1.
int16_t InstanceData::GetClosestLine(int16_t v, bool horizontal, bool withEdges) const {
    const shortArray* lines = horizontal ? horizontalPoints : verticalPoints;
    if (!lines) return -1;
    const int32_t last = horizontal ? NbRows() : NbCols();
    const int32_t from = withEdges ? 0 : 1, to = withEdges ? last : last - 1;
    int16_t best = -1;
    int32_t best_distance = 0;
    for (int32_t n = from; n <= to; ++n) {
        const int32_t d =
            std::abs((horizontal ? GetHorizontalPoint(n) : GetVerticalPoint(n)) - int32_t(v));
        if (best < 0 || d < best_distance) {
            best = int16_t(n);
            best_distance = d;
        }
    }
    return best;
}

// A point exactly on a line belongs to the cell before it. With lines at 30 and 60, x = 60 falls
// in column 2, and in the second row of those 3 columns that is cell 5. The cell is reported as it
// lies in the grid, without regard to groups.
void InstanceData::GetSliceInfoByCoord(int16_t x, int16_t y, int16_t* cell, int16_t* row,
                                       int16_t* column) const {
    int16_t c = 1, r = 1;
    for (int32_t n = 1; n < NbCols(); ++n)
        if (verticalPoints->Get(n) < x) ++c;
    for (int32_t n = 1; n < NbRows(); ++n)
        if (horizontalPoints->Get(n) < y) ++r;
    if (column) *column = c;
    if (row) *row = r;
    if (cell) *cell = int16_t(c + NbCols() * (r - 1));
}

// Walks down the master's column, then right along the last row found. This finds the far corner
// only because a group is a full rectangle with m at its top left.
void InstanceData::GroupEnd(int16_t m, int16_t* last_row, int16_t* last_column) const {
    const int32_t r = (m - 1) / NbCols() + 1, c = (m - 1) % NbCols() + 1;
    int32_t r2 = r, c2 = c;
    while (r2 + 1 <= NbRows() && GetSlice(r2 + 1, c)->master == m) ++r2;
    while (c2 + 1 <= NbCols() && GetSlice(r2, c2 + 1)->master == m) ++c2;
    *last_row = int16_t(r2);
    *last_column = int16_t(c2);
}

// Rectangles include their right and bottom pixels. A line's own pixel belongs to the cell after
// it, so the end steps back by one except at the layer's edge. With a width of 100 and a line at
// 40, the columns cover 0 to 39 and 40 to 99.
void InstanceData::FinishRect(Rect* r) const {
    if (r->bottom != layerHeight - 1) --r->bottom;
    if (r->right != layerWidth - 1) --r->right;
}

void InstanceData::GetSliceRect(int16_t i, Rect* rect) const {
    // A member stands for its master; the chain is followed at most once per cell.
    for (int32_t steps = 0; steps < NbSlices(); ++steps) {
        const int16_t m = GetSlice(i)->master;
        if (m == 0 || m == i || m < 1 || m > NbSlices()) break;
        i = m;
    }
    const SliceData* cell = GetSlice(i);
    const int32_t r = (i - 1) / NbCols() + 1, c = (i - 1) % NbCols() + 1;
    rect->left = GetVerticalPoint(c - 1);
    rect->top = GetHorizontalPoint(r - 1);
    if (cell->master == 0 || cell->master != i) {
        rect->right = GetVerticalPoint(c);
        rect->bottom = GetHorizontalPoint(r);
    } else {
        int16_t r2, c2;
        GroupEnd(i, &r2, &c2);
        rect->bottom = GetHorizontalPoint(r2);
        rect->right = GetVerticalPoint(c2);
    }
    FinishRect(rect);
}

// Covers the span between two cells as if they were about to be grouped, ignoring existing groups.
// The left and top come from first, so first should be the upper left of the two.
void InstanceData::GetSliceRect(int16_t first, int16_t last, Rect* rect) const {
    const int32_t columns = NbCols();
    const int32_t r1 = (first - 1) / columns + 1, c1 = (first - 1) % columns + 1;
    const int32_t r2 = (last - 1) / columns + 1, c2 = (last - 1) % columns + 1;
    rect->left = GetVerticalPoint(c1 - 1);
    rect->top = GetHorizontalPoint(r1 - 1);
    rect->right = GetVerticalPoint(std::max(c1, c2));
    rect->bottom = GetHorizontalPoint(std::max(r1, r2));
    FinishRect(rect);
}

namespace {
// Applied after FinishRect, so right and bottom step back a second time. A column between lines at
// 40 and 70 covers 40 to 69 and has an interior of 41 to 68. Sides on the layer's edge stay put.
void inset(const InstanceData& d, Rect* r) {
    if (r->left != 0) ++r->left;
    if (r->top != 0) ++r->top;
    if (r->bottom != d.layerHeight - 1) --r->bottom;
    if (r->right != d.layerWidth - 1) --r->right;
}
}  // namespace

void InstanceData::GetSliceIntRect(int16_t i, Rect* rect) const {
    GetSliceRect(i, rect);
    inset(*this, rect);
}

void InstanceData::GetSliceIntRect(int16_t first, int16_t last, Rect* rect) const {
    GetSliceRect(first, last, rect);
    inset(*this, rect);
}

// A lone cell counts as 1 by 1 and a member as 0 by 0, because its master accounts for the whole
// area. A master at cell 2 whose group ends at cell 11 in a 4-column grid gives 3 rows and 2
// columns.
void InstanceData::GetSliceRowsCols(int16_t i, int16_t* rows, int16_t* columns) const {
    const SliceData* cell = GetSlice(i);
    if (cell->master == 0) {
        *rows = *columns = 1;
    } else if (cell->master != i) {
        *rows = *columns = 0;
    } else {
        int16_t r2, c2;
        GroupEnd(i, &r2, &c2);
        *rows = int16_t(r2 - ((i - 1) / NbCols() + 1) + 1);
        *columns = int16_t(c2 - ((i - 1) % NbCols() + 1) + 1);
    }
}

// Finds the n-th cell for which IsMaster holds, in grid order, or 0 if there are fewer.
// GetGroupNumberOfSlice is the reverse for such a cell.
int16_t InstanceData::GetSliceNumberOfGroup(int16_t n) const {
    int16_t seen = 0;
    for (int32_t i = 1; i <= NbSlices(); ++i)
        if (GetSlice(i)->IsMaster() && ++seen == n) return int16_t(i);
    return 0;
}

int16_t InstanceData::GetGroupNumberOfSlice(int16_t i) const {
    int16_t seen = 0;
    for (int32_t k = 1; k <= i && k <= NbSlices(); ++k)
        if (GetSlice(k)->IsMaster()) ++seen;
    return seen;
}

// Gives the way from the HTML file's folder to the images folder. For images in /site/img and the
// page /site/pages/index.html, the common stretch ends after /site/, one folder must be left, and
// the result is ../img/.
std::string InstanceData::GetRelativePath() const {
    std::string a = ImagesFolderPath();
    const std::string b = HtmlFilePath();
    if (a.empty() || a.back() != '/') a += '/';
    // Only a '/' ends the common stretch, so folders that merely begin alike, such as /img and
    // /images, aren't taken as shared.
    size_t k = std::string::npos;  // the last '/' of the common stretch
    for (size_t i = 0; i < std::min(a.size(), b.size()) && a[i] == b[i]; ++i)
        if (a[i] == '/') k = i;
    // Sharing the root alone is sharing no folder: the images folder as it stands.
    if (k == std::string::npos || (k == 0 && a[0] == '/')) return a;
    std::string out;
    for (size_t i = k + 1; i < b.size(); ++i)
        if (b[i] == '/') out += "../";
    return out + a.substr(k + 1);
}

namespace {
// A path that is too long is refused, since a shortened one would name a different place.
bool sound_path(const std::string& path) {
    return path.size() <= size_t(kPathMax) && path.find('\0') == std::string::npos;
}
}  // namespace

bool InstanceData::SetImagesFolderPath(const std::string& path) {
    if (!sound_path(path)) return false;
    set_pascal(imagesFolderPath, kPathMax, path);
    return true;
}

bool InstanceData::SetHtmlFilePath(const std::string& path) {
    if (!sound_path(path)) return false;
    set_pascal(htmlFilePath, kPathMax, path);
    return true;
}

bool InstanceData::SetHtmlFile(const std::string& folder, const std::string& name) {
    const std::string plain = plain_name(name);
    if (plain.empty() ||
        is_refused_file_name(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()))
        return false;
    std::string path = folder;
    // An empty folder gets no '/', which would otherwise turn a bare name into a path from the
    // root.
    if (!path.empty() && path.back() != '/') path += '/';
    return SetHtmlFilePath(path + plain);
}

std::string InstanceData::ImagesFolderPath() const { return from_pascal(imagesFolderPath); }
std::string InstanceData::HtmlFilePath() const { return from_pascal(htmlFilePath); }

// ---- Packed data

int32_t InstanceData::PackedSize() const {
    // The 12 is the fixed header, and each line takes 2 bytes. Any field added to PackInto has to
    // be counted here as well, because PackData allocates exactly this much.
    int32_t size = 12 + (imagesFolderPath[0] + 1) + (htmlFilePath[0] + 1) + 2 * (NbRows() - 1) +
                   2 * (NbCols() - 1);
    for (int32_t i = 1; i <= NbSlices(); ++i) size += GetSlice(i)->SliceDataSize();
    return size;
}

// Writes without bounds checks, so p must have PackedSize() bytes. The first byte is a constant 0
// that UnPackData skips.
void InstanceData::PackInto(UInt8* p) const {
    *p++ = 0;
    *p++ = rollovers ? 1 : 0;
    put16(p, exportCurrentState);
    *p++ = capitals ? 1 : 0;
    *p++ = sharedGifPalette ? 1 : 0;
    put16(p, NbCols());
    put16(p, NbRows());
    put16(p, NbSlices());
    put_pascal(p, imagesFolderPath);
    put_pascal(p, htmlFilePath);
    for (int32_t n = 1; n < NbRows(); ++n) put16(p, horizontalPoints->Get(n));
    for (int32_t n = 1; n < NbCols(); ++n) put16(p, verticalPoints->Get(n));
    for (int32_t i = 1; i <= NbSlices(); ++i) GetSlice(i)->PackSlice(p);
}

// Returns null when there is no grid or no memory. Otherwise the handle passes to the caller; this
// object keeps no reference to it.
void* InstanceData::PackData() const {
    if (!suites.block || !suites.block->NewHandle || !contentReady) return nullptr;
    void* handle = nullptr;
    if (suites.block->NewHandle(PackedSize(), &handle) != kNoErr || !handle) return nullptr;
    // A handle points to the pointer to the block, hence the extra dereference.
    PackInto(reinterpret_cast<UInt8*>(*static_cast<Handle>(handle)));
    return handle;
}

namespace {

// Lines strictly ascending and inside the layer (away from its two edges) when its size is known.
bool read_lines(reader& in, int32_t count, int16_t extent, shortArray* out) {
    if (!out->PreAllocate(count, false)) return false;
    int16_t before = 0;
    for (int32_t n = 1; n <= count; ++n) {
        const int16_t v = in.s16();
        // Starting before at 0 also rules out lines at or below the near edge. With an extent of
        // 100, lines from 1 to 98 are accepted; an extent of 0 skips the upper check.
        if (!in.ok || v <= before || (extent > 0 && v >= extent - 1)) return false;
        out->InsertLastValue(v);
        before = v;
    }
    return true;
}

bool read_slice(reader& in, int32_t position, const SliceDataList& before, SliceData& cell) {
    const int16_t index = in.s16(), master = in.s16(), type = in.s16(), states = in.s16();
    const UInt8 auto_name = in.u8();
    if (!in.ok || index != position || type < kSliceNoImage || type > kSliceTiff || states < 0 ||
        states > 2)
        return false;
    // A member's master lies before it and masters itself.
    if (master != 0 && master != position &&
        (master < 1 || master > position ||
         static_cast<SliceData*>(before.At(master))->master != master))
        return false;
    // The fields are set directly, because SetSliceIndex would write an automatic name. The type
    // goes through its setter so that the matching options object exists before it is filled.
    cell.sliceIndex = index;
    cell.master = master;
    cell.rolloverStates = states;
    cell.autoName = auto_name != 0;
    cell.SetSliceFileType(type);
    if (type == kSliceJpeg) {
        JpegOptions o;
        o.quality = in.f32();
        o.smoothing = in.f32();
        o.progressive = in.u8() != 0;
        // Skips the unused end of the 12-byte record, moving only if those bytes are there.
        in.take(3);
        in.p += in.ok ? 3 : 0;
        if (!std::isfinite(o.quality) || !std::isfinite(o.smoothing)) return false;
        *cell.jpegOptions = o;
    } else if (type == kSliceGif) {
        GifSliceOptions o;
        o.bits = in.s16();
        o.diffuse = in.u8() != 0;
        o.transparent = in.u8() != 0;
        o.wwwGray = in.u8() != 0;
        o.interlace = in.u8() != 0;
        o.sharedTable = in.u8() != 0;
        in.u8();
        o.reserved = int32_t(in.u32());
        *cell.gifOptions = o;
    }
    // This is also where a record cut short is caught: once ok is cleared, reading a string fails.
    if (!in.pascal(cell.fileName, kSliceTextMax) || !in.pascal(cell.altText, kSliceTextMax) ||
        !in.pascal(cell.url, kSliceTextMax))
        return false;
    // Stored names get the same replacement that SetFileName applies, and the test for dot names
    // comes after it, on the final text.
    for (int k = 1; k <= cell.fileName[0]; ++k)
        if (cell.fileName[k] == '/' || cell.fileName[k] == 0) cell.fileName[k] = '_';
    return !is_refused_file_name(cell.fileName + 1, cell.fileName[0]);
}

}  // namespace

AIErr InstanceData::UnPackData(const UInt8* block, int32_t size) {
    // An existing grid wins over the block, which isn't even looked at; the call still reports
    // success.
    if (contentReady) return kNoErr;
    if (!block || size < 12) return kBadParameterErr;
    reader in{block, block + size};
    in.u8();
    const bool stored_rollovers = in.u8() != 0;
    const int16_t state = in.s16();
    const bool stored_capitals = in.u8() != 0;
    const bool stored_shared = in.u8() != 0;
    const int16_t columns = in.s16(), rows = in.s16(), count = in.s16();
    // The product is formed in 32 bits, so large counts can't wrap round to match the stored
    // 16-bit one.
    if (columns < 1 || rows < 1 || int32_t(columns) * rows != count || state < 0 || state > 2)
        return kBadParameterErr;
    horizontalPoints = new shortArray;
    verticalPoints = new shortArray;
    slices = new SliceDataList;
    // Every failure after the lists are created must leave through here, so that no partial grid
    // stays behind.
    const auto refuse = [this](AIErr e) {
        FreeGrid();
        return e;
    };
    unsigned char folder[256], page[256];
    if (!in.pascal(folder, kPathMax) || !in.pascal(page, kPathMax)) return refuse(kBadParameterErr);
    // The same rule as for paths set by the caller: a NUL would end the path early wherever it is
    // used as a C string.
    if (std::memchr(folder + 1, 0, folder[0]) || std::memchr(page + 1, 0, page[0]))
        return refuse(kBadParameterErr);
    if (!read_lines(in, rows - 1, attributesReady ? layerHeight : 0, horizontalPoints) ||
        !read_lines(in, columns - 1, attributesReady ? layerWidth : 0, verticalPoints))
        return refuse(kBadParameterErr);
    if (!slices->PreAllocate(count)) return refuse(kOutOfMemoryErr);
    for (int32_t i = 1; i <= count; ++i) {
        auto* cell = new SliceData;
        if (!read_slice(in, i, *slices, *cell)) {
            delete cell;
            return refuse(kBadParameterErr);
        }
        slices->InsertLast(cell);
    }
    // The settings are taken over only now, after every cell has passed, so a refused block leaves
    // the paths and flags as they were.
    std::memcpy(imagesFolderPath, folder, sizeof folder);
    std::memcpy(htmlFilePath, page, sizeof page);
    rollovers = stored_rollovers;
    exportCurrentState = state;
    capitals = stored_capitals;
    sharedGifPalette = stored_shared;
    contentReady = true;
    return kNoErr;
}

}  // namespace ImageSlicer
