/*
 * Keeps a library of named looks in one resource file and joins three things that share a name:
 * the recording that is played back, a 'PICT' and a 'PIKT'. Opening a library sets the reference
 * that every resource access here goes through LooksCurrent to reach, and the selectors build
 * their cells from it. Picking a cell turns index into id, id into name, and name into a recording
 * that is played. Saving runs the other way: record or import first, then cut the preview from the
 * selected area, store both pictures under one id and reload the lists. Code that switches
 * libraries must reload the selectors afterwards.
 */
#include "brushes/library/BrushLooks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushFileServices.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushDocumentArea.h"
#include "core/files/KVFile.h"
#include "document/canvas/Canvas.h"
#include "editing/resample/ResampleKernels.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/files/TemporaryItems.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/LookSessions.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptTextOutput.h"

namespace fs = std::filesystem;

namespace {

// Held by value, so the caller's structure may go away after installing. Each entry is tested
// before it is called.
BrushLookHooks gHooks;
constexpr OSType kPIKT = FOUR_CHAR_CODE("PIKT"), kPICT = FOUR_CHAR_CODE("PICT");
enum : short {
    kNoSelectionAlert = 622,
    kUnreadableAlert = 117,
    kEndEditAlert = 501,
    kEmptyLookAlert = 621,
};
// A small picture larger than this each way is not believed.
constexpr short kLargestLookSide = 1024;
// List icons are square whatever the shape of the preview: 64 x 65 becomes 30 x 30, slightly
// squeezed.
constexpr short kIconSide = 30;

// Set by a successful open and cleared on closing; a failed open leaves it naming the library that
// is still open.
std::string gLooksPath;
// The name of the look last chosen, as a Pascal string; length 0 means none, and then export and
// edit do nothing. It is the name that ties a look to its recording, so this is enough to find it
// again.
Str255 gCurrentLook = {0};

short Stop(short alert) {
    auto stop = brush_file_services().stop_alrt;
    return stop ? stop(alert) : short(1);
}

// Without an alert service the answer is 1, which edit_look takes as leave to import the edited
// text.
short Caution(short alert) {
    auto caution = brush_content_services().caution_alrt;
    return caution ? caution(alert) : short(1);
}

// While it lives, the looks library is the current resource file.
class LooksCurrent {
public:
    // With no library open the current file is left alone, so callers must test open() first: the
    // one-file resource calls would otherwise read or change whatever file happens to be current.
    LooksCurrent() : saved_(CurResFile()), open_(GetBrushLooksRsrcid() >= 0) {
        if (open_) UseResFile(GetBrushLooksRsrcid());
    }
    ~LooksCurrent() { UseResFile(saved_); }
    LooksCurrent(const LooksCurrent&) = delete;
    LooksCurrent& operator=(const LooksCurrent&) = delete;
    bool open() const { return open_; }

private:
    short saved_;
    bool open_;
};

// Writes the library's pending changes to disk. The commands that add or change a look call it
// last, once recording and previews are both in.
void Flush() {
    if (GetBrushLooksRsrcid() >= 0) UpdateResFile(GetBrushLooksRsrcid());
}

// Writes a resource, replacing one of the same type and id.
bool AddLookResource(OSType type, short id, ConstStr255Param name, const void* bytes, size_t size) {
    LooksCurrent current;
    if (!current.open()) return false;
    // The old resource is only to be removed, so its data need not be read. The setting holds for
    // the whole Resource Manager and must be switched back on before anything else loads.
    SetResLoad(false);
    Handle old = Get1Resource(type, id);
    SetResLoad(true);
    if (old) {
        // Removing takes the resource out of the file's map but does not free its handle, which is
        // then ours to dispose of.
        RemoveResource(old);
        DisposeHandle(old);
    }
    Handle h = NewHandle(Size(size));
    if (!h) return false;
    std::memcpy(*h, bytes, size);
    AddResource(h, type, id, name);
    // When adding fails the handle never became a resource, so it is still a plain handle to free
    // here.
    if (ResError() != noErr) {
        DisposeHandle(h);
        return false;
    }
    // The handle has to be detached before it is disposed of; freeing one that the resource map
    // still points at would leave the map with a dangling entry.
    const bool ok = WriteAndDetachResource(h) == noErr;
    DisposeHandle(h);
    return ok;
}

// Averages the square of side 2 * radius + 1 around a point, counting just the pixels inside the
// canvas. With radius 2 at h = 1 the run is columns 0 to 3, four pixels instead of five. The
// 32-bit sums suffice: the one caller's radius is at most 170, so a channel reaches at most 341 *
// 341 * 255, about 30 million.
UInt32 AveragedPixel(canvas* doc, short h, short v, long radius) {
    const long r = radius > 0 ? radius : 0;
    UInt32 sum[3] = {0, 0, 0}, n = 0;
    std::vector<UInt32> row(size_t(2 * r + 1));
    for (long y = v - r; y <= v + r; ++y) {
        if (y < 0 || y >= doc->height) continue;
        const long left = h - r < 0 ? 0 : h - r;
        const long right = h + r >= doc->width ? doc->width - 1 : h + r;
        // The whole run lies left or right of the canvas; reading it would ask for a zero or
        // negative number of pixels.
        if (right < left) continue;
        RIP_pb_get(doc->pd, short(y), short(left), short(right - left + 1), row.data());
        for (long i = 0; i <= right - left; ++i) {
            sum[0] += (row[size_t(i)] >> 16) & 0xFF;
            sum[1] += (row[size_t(i)] >> 8) & 0xFF;
            sum[2] += row[size_t(i)] & 0xFF;
            ++n;
        }
    }
    // Nothing of the square was on the canvas: the preview shows white there, and the division
    // below is kept from a zero count.
    if (!n) return 0x00FFFFFF;
    return ((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n);
}

bool LookPictureFromPICT(PicHandle pict, LookPicture& out) {
    return PixelsOfPicture(pict, kLargestLookSide, long(kLargestLookSide) * kLargestLookSide, 0x00FFFFFF,
                           out.pixels, &out.rows, &out.columns);
}

// Refreshes the workspace list after the library has changed. Unlike update_looks_selector it does
// not play the selected look.
void ReloadWorkspaceSelector() {
    if (CLookSelector* w = CLookSelector::getWorkspaceInstance()) {
        w->ResetData();
        w->ApplyFilter();
    }
}

// Whether a look's text was taken; a text that records nothing is refused aloud (one that does
// not read was reported by its reader).
bool Imported(LookImport result) {
    if (result == kLookNothingRecorded) Stop(kEmptyLookAlert);
    return result == kLookImported;
}

bool LookTempFile(std::string& path) {
    std::string folder;
    if (FindTemporaryItemsFolder(folder) != noErr || folder.empty()) return false;
    std::string pattern = folder + "/EditLook-XXXXXX.txt";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemps fills in the X's in place, so it needs a writable buffer ending in zero; its second
    // argument, 4, is the length of ".txt".
    name.push_back(0);
    // Made exclusively, so nothing another user left or linked there is written through.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) return false;
    // Just the name is wanted: the export opens the file again by its path. The caller has to
    // remove the file.
    close(fd);
    path = name.data();
    return true;
}

}  // namespace

void install_brush_look_hooks(const BrushLookHooks* hooks) {
    gHooks = hooks ? *hooks : BrushLookHooks{};
}

// The frame starts at 0, 0, so its bottom and right are simply the rows and columns. A 64 x 65
// preview takes 8 + 4160 * 4 = 16648 bytes.
std::vector<UInt8> pikt_bytes(const LookPicture& p) {
    std::vector<UInt8> out(8 + p.pixels.size() * 4);
    WriteBigEndian16(out.data(), 0);
    WriteBigEndian16(out.data() + 2, 0);
    WriteBigEndian16(out.data() + 4, UInt16(p.rows));
    WriteBigEndian16(out.data() + 6, UInt16(p.columns));
    for (size_t i = 0; i < p.pixels.size(); ++i) WriteBigEndian32(out.data() + 8 + 4 * i, p.pixels[i]);
    return out;
}

// The frame need not start at 0: top 10, left 10, bottom 74, right 75 also gives 64 x 65. The
// output is not touched unless everything fits.
bool pikt_picture(const UInt8* bytes, size_t size, LookPicture& out) {
    if (!bytes || size < 8) return false;
    // Widened before subtracting, so a frame from -32768 to 32767 comes out as 65535 and is
    // refused below instead of wrapping round in 16 bits.
    const long rows = long(SInt16(ReadBigEndian16(bytes + 4))) - SInt16(ReadBigEndian16(bytes));
    const long columns =
        long(SInt16(ReadBigEndian16(bytes + 6))) - SInt16(ReadBigEndian16(bytes + 2));
    if (rows <= 0 || columns <= 0 || rows > kLargestLookSide || columns > kLargestLookSide)
        return false;
    const size_t count = size_t(rows) * size_t(columns);
    // Compares pixel counts, not byte counts; size is at least 8 here, so the subtraction cannot
    // wrap. Bytes after the last pixel are ignored.
    if (count > (size - 8) / 4) return false;
    out.rows = short(rows);
    out.columns = short(columns);
    out.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) out.pixels[i] = ReadBigEndian32(bytes + 8 + 4 * i);
    return true;
}

// Gives an empty picture (0 rows) for sizes that are not positive, for too few pixels and when
// resizing fails; callers test rows rather than a result code.
LookPicture scale_look_picture(const LookPicture& p, short rows, short columns) {
    LookPicture out;
    if (p.rows <= 0 || p.columns <= 0 || rows <= 0 || columns <= 0 ||
        p.pixels.size() < size_t(p.rows) * size_t(p.columns))
        return out;
    out.rows = rows;
    out.columns = columns;
    if (rows == p.rows && columns == p.columns) {
        out.pixels = p.pixels;
        return out;
    }
    out.pixels.assign(size_t(rows) * size_t(columns), 0);
    struct Src {
        const LookPicture* p;
        short next;
    } src{&p, 0};
    struct Dst {
        UInt32* out;
        short columns;
    } dst{out.pixels.data(), columns};
    // Hands the resizer one source row per call, from the top. Asked for more rows than there are,
    // it repeats the last one instead of reading past the pixels.
    auto get = [](void* c, UInt32* row) -> short {
        auto* s = static_cast<Src*>(c);
        const short y = s->next < s->p->rows ? s->next++ : short(s->p->rows - 1);
        std::memcpy(row, s->p->pixels.data() + size_t(y) * size_t(s->p->columns),
                    size_t(s->p->columns) * 4);
        return 0;
    };
    // Each finished row goes straight after the one before; the buffer has room for exactly the
    // rows and columns asked for.
    auto put = [](void* c, UInt32* row) -> short {
        auto* d = static_cast<Dst*>(c);
        std::memcpy(d->out, row, size_t(d->columns) * 4);
        d->out += d->columns;
        return 0;
    };
    // A resize that stops early may have filled some of the rows, so the partial picture is
    // dropped and an empty one returned.
    if (resizepic(false, p.rows, p.columns, rows, columns, get, &src, put, &dst, false,
                  kResizeColour, 0.0, 0.0) != kResizeDone)
        return LookPicture{};
    return out;
}

bool PICT_to_PIKT(PicHandle pict, LookPicture& out) { return pict && LookPictureFromPICT(pict, out); }

bool PICT_to_icon_pic(PicHandle pict, short rows, short columns, LookPicture& out) {
    LookPicture own;
    if (!PICT_to_PIKT(pict, own)) return false;
    out = scale_look_picture(own, rows, columns);
    // Scaling reports failure by an empty picture, hence the test on rows.
    return out.rows > 0;
}

// ---- the selector

std::unique_ptr<CLookSelector> CLookSelector::s_lookSelector;
// A second list over the same library, with cells and a selection of its own, so each of the two
// must be reloaded when the library changes.
std::unique_ptr<CLookSelector> CLookSelector::s_workspaceInstance;

// Copies the whole derived cell; a copy of the base part would lose the look's id and preview
// size.
std::unique_ptr<CBrushCellInfo> CLookSelector::CLookCellInfo::clone() const {
    return std::make_unique<CLookCellInfo>(*this);
}

// Made and filled on first use. The pointer dies in finalize(), which closing the library calls,
// so it should be fetched anew rather than kept.
CLookSelector* CLookSelector::getInstance() {
    if (!s_lookSelector) {
        s_lookSelector.reset(new CLookSelector);
        s_lookSelector->ResetData();
        s_lookSelector->ApplyFilter();
    }
    return s_lookSelector.get();
}

CLookSelector* CLookSelector::getWorkspaceInstance() {
    if (!s_workspaceInstance) {
        s_workspaceInstance.reset(new CLookSelector);
        s_workspaceInstance->ResetData();
    }
    return s_workspaceInstance.get();
}

void CLookSelector::finalize() {
    s_lookSelector.reset();
    s_workspaceInstance.reset();
}

// Rebuilds the cells from the open library. The selection is kept by position, not by look, so
// after an addition the same index can mean another look; update_looks_selector puts it back by
// id.
void CLookSelector::ResetData() {
    fCells.clear();
    LooksCurrent current;
    if (!current.open()) {
        fSelected = -1;
        return;
    }
    // One type is listed for the whole library: a single 'PIKT' is enough for looks that have just
    // a 'PICT' to be left out. Listing both types would show each look twice.
    const bool pikts = Count1Resources(kPIKT) > 0;
    const ResourceCount count = pikts ? Count1Resources(kPIKT) : Count1Resources(kPICT);
    for (int i = 1; i <= count; ++i) {
        Handle h = Get1IndResource(pikts ? kPIKT : kPICT, ResourceIndex(i));
        if (!h) continue;
        ResID id;
        ResType type;
        Str255 name;
        GetResInfo(h, &id, &type, name);
        LookPicture preview;
        bool ok;
        if (pikts)
            ok = pikt_picture(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), preview);
        else
            ok = PICT_to_PIKT(reinterpret_cast<PicHandle>(h), preview);
        // The pixels and the name have been copied out by now, so the resource can go before the
        // next one is loaded.
        ReleaseResource(h);
        auto cell = std::make_unique<CLookCellInfo>();
        // A look whose preview cannot be read is still listed, without an icon, so it can be
        // chosen and played. The icon is scaled before the pixels are moved into the cell.
        if (ok) {
            cell->icon = scale_look_picture(preview, kIconSide, kIconSide).pixels;
            cell->preview_rows = preview.rows;
            cell->preview_columns = preview.columns;
            cell->preview_icon = std::move(preview.pixels);
        }
        std::memcpy(cell->key, name, size_t(name[0]) + 1);
        cell->look_id = id;
        fCells.push_back(std::move(cell));
    }
    if (!fCells.empty() && (fSelected < 0 || fSelected >= GetCount())) fSelected = 0;
    if (fCells.empty()) fSelected = -1;
}

// 0 when there is no such cell. As a resource may itself have the id 0, set_brush_look_by_index
// also checks the cell.
short CLookSelector::GetRsrcid(short index) const {
    const auto* cell = dynamic_cast<const CLookCellInfo*>(GetCell(index));
    return cell ? cell->look_id : short(0);
}

// Takes the first match; with none the selection stays as it was.
void CLookSelector::SelectByRsrcid(short id) {
    for (short i = 0; i < GetCount(); ++i)
        if (GetRsrcid(i) == id) {
            fSelected = i;
            return;
        }
}

void CLookSelector::OnSelectionChanged() { set_brush_look_by_index(fSelected); }

// ---- the library

const std::string& GetBrushLooksFilePath() { return gLooksPath; }
ConstStringPtr current_brush_look_name() { return gCurrentLook; }

// The new file is opened before the old one is closed, so a failure leaves the previous library,
// its path and the lists in use. The selectors are not reloaded here.
bool open_brush_looks_file(const std::string& path) {
    const short saved = CurResFile();
    const short previous = GetBrushLooksRsrcid();
    FSRef ref;
    short file = kResFileNotOpened;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr) {
        file = FSOpenResFile(&ref, fsRdWrPerm);
        // A library that cannot be written, such as an installed one, can still be listed and
        // played.
        if (file == kResFileNotOpened) file = FSOpenResFile(&ref, fsRdPerm);
    }
    if (file == kResFileNotOpened) {
        UseResFile(saved);
        // The alert's text takes the file name from here, so this has to come before Stop.
        if (auto set = brush_file_services().param_text) {
            Str255 name;
            static const unsigned char kEmpty[1] = {0};
            CopyCStringToPascal(fs::path(path).filename().c_str(), name, sizeof name);
            set(kEmpty, name, kEmpty, kEmpty);
        }
        Stop(kUnreadableAlert);
        return false;
    }
    // The library open already comes back with its own reference, which stays open.
    if (previous >= 0 && previous != file) CloseResFile(previous);
    // Opening made the new file current, so the earlier one is put back, unless that was the
    // library just closed. With saved 5, previous 5 and file 7, 7 becomes current; with saved 3 it
    // is 3 again.
    UseResFile(saved == previous && previous != file ? file : saved);
    SetBrushLooksRsrcid(file);
    gLooksPath = path;
    return true;
}

// Once the reference is -1, LooksCurrent reports no open library and resource work stops there.
// Both selectors are destroyed; the next getInstance makes an empty one until a library is opened
// and the list reloaded.
void close_brush_looks_library() {
    if (GetBrushLooksRsrcid() >= 0) CloseResFile(GetBrushLooksRsrcid());
    SetBrushLooksRsrcid(-1);
    gLooksPath.clear();
    gCurrentLook[0] = 0;
    CLookSelector::finalize();
}

namespace {

// The default library: the user's copy, else the installed one, else a new empty one in the
// user's folder.
std::string DefaultLibrary() {
    if (!gHooks.default_library_path) return {};
    const std::string user = gHooks.default_library_path(3);
    std::error_code ec;
    FSForgetLostInstall(user);
    if (fs::exists(user, ec)) return user;
    const std::string installed = gHooks.default_library_path(0);
    if (!installed.empty() && fs::exists(installed, ec)) return installed;
    // Whether the folders could be made is not tested here; the write below decides.
    fs::create_directories(fs::path(user).parent_path(), ec);
    const std::vector<UInt8> empty = ResForkEmptyFile();
    FSBeginFreshInstall(user);
    if (FSReplaceFileContents(user, empty.data(), empty.size()) != noErr) return {};
    return user;
}

}  // namespace

// A remembered library that has gone is passed over silently. One that exists but does not open
// raises the alert, and then the default is tried.
bool open_start_up_looks_library(const std::string& remembered) {
    std::error_code ec;
    if (!remembered.empty() && fs::exists(remembered, ec) && open_brush_looks_file(remembered))
        return true;
    const std::string path = DefaultLibrary();
    return !path.empty() && open_brush_looks_file(path);
}

// Finds the name stored with the id, then plays the recording kept under that name. True only when
// a recording was found and its playback succeeded.
bool set_brush_looks(short lookId) {
    Str255 name = {0};
    {
        // The inner block puts the previous resource file back before the recording is played.
        LooksCurrent current;
        if (current.open()) {
            // Just the name is needed, so the picture's data stays on disk.
            SetResLoad(false);
            Handle h = Get1Resource(kPIKT, lookId);
            if (!h) h = Get1Resource(kPICT, lookId);
            SetResLoad(true);
            if (h) {
                ResID id;
                ResType type;
                GetResInfo(h, &id, &type, name);
                ReleaseResource(h);
            }
        }
    }
    if (!name[0]) {
        record_state_stuff_direct(nullptr);
        return false;
    }
    // Made current before the recording is looked up, so a look without one still becomes the
    // current look.
    std::memcpy(gCurrentLook, name, size_t(name[0]) + 1);
    const short session = find_brush_look(name);
    bool played = false;
    if (session >= 0) {
        // A look sets the brush: it saves no frames even while scripts do.
        const bool frames = save_frames_on_playback;
        save_frames_on_playback = false;
        // Playback runs with storage type 0, as the export does; the caller's value is put back
        // afterwards.
        const short storage = session_storage_type;
        session_storage_type = 0;
        played = playback_session(session, 2);
        session_storage_type = storage;
        save_frames_on_playback = frames;
    }
    record_state_stuff_direct(nullptr);
    return played;
}

void set_brush_look_by_index(short index) {
    CLookSelector* s = CLookSelector::getInstance();
    const short id = s->GetRsrcid(index);
    if (id == 0 && !s->GetCell(index)) return;
    set_brush_looks(id);
}

// True means that a name was given, not that the look was found or played.
bool goto_brush_look_by_key(ConstStr255Param name) {
    if (!name || !name[0]) return false;
    CLookSelector* s = CLookSelector::getInstance();
    s->SelectByKey(name);
    s->OnSelectionChanged();
    return true;
}

// The selected id is read first because ResetData throws the cells away. If the new list lacks
// that id, the position kept by ResetData stands. The selected look is then played again, so a
// reload can change the brush.
void update_looks_selector() {
    CLookSelector* s = CLookSelector::getInstance();
    const short id = s->GetSelectedRsrcid();
    s->ResetData();
    s->ApplyFilter();
    if (id) s->SelectByRsrcid(id);
    if (s->GetSelectedIndex() >= 0) s->OnSelectionChanged();
}

// Samples the area on a 64 x 65 grid in 16.16 fixed point. An area 640 high gives a step of 10 and
// a radius of 3, so grid row 2 averages rows 17 to 23 below the top. At 64 high the step is 1 and
// the radius 0: single pixels. The radius comes from the height alone. On true the caller owns
// pict.
bool make_brush_look_preview_of(canvas* doc, const Rect& area, PicHandle& pict, LookPicture& pikt) {
    pict = nullptr;
    pikt = LookPicture{};
    if (!doc || !doc->pd.valid() || area.bottom <= area.top || area.right <= area.left) return false;
    const Fixed sv = FixRatio(short(area.bottom - area.top), kLookRows);
    const Fixed sh = FixRatio(short(area.right - area.left), kLookColumns);
    const long radius = (sv / 3) >> 16;
    std::vector<UInt32> pixels(size_t(kLookRows) * kLookColumns);
    for (long r = 0; r < kLookRows; ++r)
        for (long c = 0; c < kLookColumns; ++c) {
            // Adding 32768, half a pixel in 16.16, rounds to the nearest pixel: a step of 2.5 puts
            // grid row 1 at 3.
            const long y = ((long(area.top) << 16) + r * sv + 32768) >> 16;
            const long x = ((long(area.left) << 16) + c * sh + 32768) >> 16;
            pixels[size_t(r * kLookColumns + c)] = AveragedPixel(doc, short(x), short(y), radius);
        }
    pikt.rows = kLookRows;
    pikt.columns = kLookColumns;
    pikt.pixels = pixels;
    pict = PictureOfPixels(pixels.data(), kLookRows, kLookColumns);
    return true;
}

bool make_brush_look_preview(PicHandle& pict, LookPicture& pikt) {
    pict = nullptr;
    pikt = LookPicture{};
    Rect area;
    canvas* doc = canvas::main_buffer;
    if (!brush_selection_area(doc, area)) return false;
    return make_brush_look_preview_of(doc, area, pict, pikt);
}

bool save_brush_look_pictures(ConstStr255Param name, PicHandle pict, const LookPicture& pikt) {
    short id = 0;
    {
        LooksCurrent current;
        // The id is unique among the 'PICT' resources; a 'PIKT' that already has it is replaced.
        // An id still 0 means no library is open, and nothing is stored.
        if (current.open()) id = Unique1ID(kPICT);
    }
    bool ok = false;
    if (pict && id) {
        ok = AddLookResource(kPICT, id, name, *pict,
                             size_t(GetHandleSize(reinterpret_cast<Handle>(pict))));
        const std::vector<UInt8> bytes = pikt_bytes(pikt);
        // The call stands before "&& ok" so that the 'PIKT' is written even when the 'PICT'
        // failed.
        ok = AddLookResource(kPIKT, id, name, bytes.data(), bytes.size()) && ok;
    }
    update_looks_selector();
    ReloadWorkspaceSelector();
    return ok;
}

bool save_brush_look(ConstStr255Param name) {
    PicHandle pict = nullptr;
    LookPicture pikt;
    if (!make_brush_look_preview(pict, pikt)) return false;
    const bool ok = save_brush_look_pictures(name, pict, pikt);
    // Storing copied the picture's bytes, so the picture is still ours to free.
    KillPicture(pict);
    return ok;
}

void new_look() {
    Rect area;
    // Checked before a name is asked for, since a recording kept without a readable area would
    // have no preview.
    if (!brush_selection_area(canvas::main_buffer, area)) {
        Stop(kNoSelectionAlert);
        return;
    }
    Str255 name = {0};
    short id = 0;
    if (!record_brush_look(name, id, gHooks.ask_look_name)) return;
    save_brush_look(name);
    Flush();
}

void import_look() {
    Rect area;
    if (!brush_selection_area(canvas::main_buffer, area)) {
        Stop(kNoSelectionAlert);
        return;
    }
    std::string path;
    if (!gHooks.choose_text_file || !gHooks.choose_text_file(path)) return;
    std::string base = fs::path(path).filename().string();
    // A Pascal string holds at most 255 bytes.
    if (base.size() > 255) base.resize(255);
    Str255 name;
    CopyCStringToPascal(base.c_str(), name, sizeof name);
    // The previews go with the name the look was kept under, not the file's.
    Str255 kept;
    if (!Imported(import_brush_look(name, path.c_str(), false, kept))) return;
    save_brush_look(kept);
    Flush();
}

// Writes the current look's recording as text; false when it has none or the file cannot be made
// or finished.
bool export_look_to_file(const std::string& path) {
    const short id = find_brush_look(gCurrentLook);
    if (id < 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const short storage = session_storage_type;
    session_storage_type = 0;
    session_to_text_file(id, 2, f, false);
    session_storage_type = storage;
    // Buffered text may reach the disk only on closing, so a full disk can show up here first.
    const bool ok = std::fclose(f) == 0;
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file, FOUR_CHAR_CODE("ttxt"), FOUR_CHAR_CODE("TEXT"));
    // Marks the file as plain text; failing to do so does not change the result.
    if (file->SetWithFullPathName(TKVStringUTF8(path), false) == kKVNoErr)
        file->SetPlatformFileType(FOUR_CHAR_CODE("TEXT"));
    return ok;
}

void export_look() {
    if (!gCurrentLook[0] || !gHooks.choose_export_file) return;
    std::string path;
    if (!gHooks.choose_export_file(gCurrentLook, path)) return;
    export_look_to_file(path);
}

// Sends the look through a temporary text file. The alert holds the command while the user edits
// elsewhere, and the text is read back only on answer 1, so the edits must be saved before that.
// The stored preview stays as it was.
void edit_look() {
    if (!gCurrentLook[0]) return;
    std::string path;
    if (!LookTempFile(path)) return;
    if (export_look_to_file(path) && gHooks.open_in_default_application &&
        gHooks.open_in_default_application(path)) {
        if (Caution(kEndEditAlert) == 1 &&
            Imported(import_brush_look(gCurrentLook, path.c_str(), true)))
            Flush();
    }
    // Reached whether or not the export, the editing or the import worked, so no temporary file is
    // left behind by a failure.
    std::error_code ec;
    fs::remove(path, ec);
}

bool brush_looks_library_btn_proc() {
    std::string path;
    if (!gHooks.choose_looks_library || !gHooks.choose_looks_library(path)) return false;
    const bool opened = open_brush_looks_file(path);
    // A failed open is remembered as "", so the next start takes the default library, while the
    // library open until now stays in use. The result is true once a file was chosen, even if it
    // did not open.
    if (gHooks.remember_library) gHooks.remember_library(opened ? path.c_str() : "");
    update_looks_selector();
    ReloadWorkspaceSelector();
    return true;
}

// Deletes the user's own default library, with the looks in it, and opens the installed one or a
// new empty one. False also when there was no user's file to delete, even though the default
// opened.
bool brush_looks_library_default_proc() {
    bool removed = false;
    if (gHooks.default_library_path) {
        const std::string user = gHooks.default_library_path(3);
        // Closed first, so the file is not deleted while the Resource Manager still has it open.
        if (GetBrushLooksFilePath() == user) close_brush_looks_library();
        std::error_code ec;
        removed = fs::remove(user, ec) && !ec;
    }
    const std::string path = DefaultLibrary();
    const bool opened = !path.empty() && open_brush_looks_file(path);
    if (opened && gHooks.remember_library) gHooks.remember_library("");
    update_looks_selector();
    ReloadWorkspaceSelector();
    return removed && opened;
}
