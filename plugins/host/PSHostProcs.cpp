/*
 * Implements the callbacks a plug-in reaches through its parameter block, and the housekeeping
 * around them. The New functions hand out plain function pointers and the Prep functions fill the
 * handle and buffer tables. Abort and progress share one owner record: NewProgressProc claims it,
 * my_RealProgressProc opens the meter on its first call, and ProgressMeterCleanup and
 * ReleaseOwnershipOfProgressMeter undo those two steps. Buffers are checked against a set of live
 * handles, while plain handles get little more than a null check. What the program supplies comes
 * from service tables whose entries are tested before use, so an empty entry means a default or no
 * action.
 */
#include "plugins/host/PSHostProcs.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "platform/color/ColorConversions.h"
#include "platform/color/ColorPicker.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/files/Volumes.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PSAcquireExportRunner.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PluginHost.h"

sPluginInfo* gProgressMeterOwners_PluginInfo = nullptr;
int16_t progress_kind = 61;

namespace {
// String list 400 item: the colour picker's prompt when a plug-in gives none.
constexpr short kDocumentNames = 400, kColourPrompt = 132;
}  // namespace

namespace {

// The buffers handed out and not freed: a handle the plug-in passes that is none of them is
// never touched.
std::set<Handle>& live_buffers() {
    // Built on first use and shared by the buffer procedures below: allocate_buffer inserts,
    // free_buffer erases, and lock and unlock look a handle up before they read through it.
    static std::set<Handle> buffers;
    return buffers;
}

// The inverse of widen for components of 0 to 255: widen(128) is 32896, and 32896 >> 8 is 128
// again.
int16_t high_byte(unsigned short v) { return int16_t(v >> 8); }
unsigned short widen(int16_t c) {
    // Clamping comes first, so -5 counts as 0 and 300 as 255. The factor 257 repeats the byte in
    // both halves, which makes 255 exactly 65535, where a shift by 8 would stop at 65280.
    return (unsigned short)(uint8_t(std::clamp<int>(c, 0, 255)) * 257);
}

// The components of the source space as a 16-bit RGB colour; a Lab source gives black.
RGBColor to_rgb(const PSColorServicesInfo& info) {
    const int16_t* c = info.components;
    RGBColor rgb{0, 0, 0};
    switch (info.source_space) {
        case kPSSpaceRGB:
            rgb = {widen(c[0]), widen(c[1]), widen(c[2])};
            break;
        case kPSSpaceGray:
            rgb = {widen(c[0]), widen(c[0]), widen(c[0])};
            break;
        case kPSSpaceHSB: {
            const HSVColor hsv{widen(c[0]), widen(c[1]), widen(c[2])};
            HSV2RGB(&hsv, &rgb);
            break;
        }
        case kPSSpaceHSL: {
            const HSLColor hsl{widen(c[0]), widen(c[1]), widen(c[2])};
            HSL2RGB(&hsl, &rgb);
            break;
        }
        case kPSSpaceCMYK: {
            const CMYColor cmy{widen(c[0]), widen(c[1]), widen(c[2])};
            CMY2RGB(&cmy, &rgb);
            break;
        }
        default:
            break;
    }
    return rgb;
}

void set_components(PSColorServicesInfo& info, int16_t a, int16_t b, int16_t c, int16_t d) {
    info.components[0] = a;
    info.components[1] = b;
    info.components[2] = c;
    info.components[3] = d;
}

// Converts the components in place and leaves source_space and result_space alone. A pair without
// a branch, such as HSB to CMYK, keeps its components unchanged, and so does a source space
// outside the known range.
void convert(PSColorServicesInfo& info) {
    const int16_t from = info.source_space, to = info.result_space;
    if (from == to || from < 0 || from > kPSSpaceHSL) return;
    int16_t* c = info.components;
    switch (from) {
        case kPSSpaceRGB: {
            const RGBColor rgb = to_rgb(info);
            if (to == kPSSpaceCMYK) {
                CMYColor cmy;
                RGB2CMY(&rgb, &cmy);
                set_components(info, high_byte(cmy.cyan), high_byte(cmy.magenta),
                               high_byte(cmy.yellow), 0);
            } else if (to == kPSSpaceHSB) {
                HSVColor hsv;
                RGB2HSV(&rgb, &hsv);
                set_components(info, high_byte(hsv.hue), high_byte(hsv.saturation),
                               high_byte(hsv.value), 0);
            } else if (to == kPSSpaceHSL) {
                HSLColor hsl;
                RGB2HSL(&rgb, &hsl);
                set_components(info, high_byte(hsl.hue), high_byte(hsl.saturation),
                               high_byte(hsl.lightness), 0);
            } else if (to == kPSSpaceGray) {
                // Weighted in integers and truncated: red 200, green 100, blue 50 gives (5900 +
                // 6000 + 550) / 100 = 124.
                set_components(info, int16_t((c[1] * 59 + c[0] * 30 + c[2] * 11) / 100), 0, 0, 0);
            }
            break;
        }
        case kPSSpaceHSB:
        case kPSSpaceHSL:
            if (to == kPSSpaceRGB) {
                const RGBColor rgb = to_rgb(info);
                set_components(info, high_byte(rgb.red), high_byte(rgb.green), high_byte(rgb.blue),
                               0);
            }
            break;
        case kPSSpaceCMYK:
            if (to == kPSSpaceRGB) {
                const RGBColor rgb = to_rgb(info);
                set_components(info, high_byte(rgb.red), high_byte(rgb.green), high_byte(rgb.blue),
                               0);
            } else if (to == kPSSpaceGray) {
                // With no cyan, magenta or yellow, black alone decides: black 55 gives gray 200.
                // Otherwise the three inks are complemented and weighted like red, green and blue:
                // cyan 255 alone gives (0 + 15045 + 2805) / 100 = 178.
                const int16_t gray =
                    c[0] == 0 && c[1] == 0 && c[2] == 0
                        ? int16_t(255 - c[3])
                        : int16_t(((255 - c[0]) * 30 + (255 - c[1]) * 59 + (255 - c[2]) * 11) /
                                  100);
                set_components(info, gray, 0, 0, 0);
            }
            break;
        case kPSSpaceGray: {
            // Copied before set_components overwrites the array. For HSB and HSL the gray becomes
            // the third component at zero saturation, and for CMYK its complement becomes black,
            // so gray 200 gives black 55.
            const int16_t gray = c[0];
            if (to == kPSSpaceRGB)
                set_components(info, gray, gray, gray, 0);
            else if (to == kPSSpaceHSB || to == kPSSpaceHSL)
                set_components(info, 0, 0, gray, 0);
            else if (to == kPSSpaceCMYK)
                set_components(info, 0, 0, 0, int16_t(255 - gray));
            break;
        }
        default:
            break;  // Lab stays as it is
    }
}

Handle new_handle(int32_t size) {
    if (size < 0) return nullptr;
    Handle h = NewHandle(size);
    if (!h) {
        OSErr err = noErr;
        // A second try in temporary memory when the application heap is short. The error code is
        // not passed on; a null handle is what tells the plug-in of the failure.
        h = TempNewHandle(size, &err);
    }
    return h;
}
void dispose_handle(Handle h) {
    if (h) DisposeHandle(h);
}
int32_t get_handle_size(Handle h) { return h ? int32_t(GetHandleSize(h)) : 0; }
OSErr set_handle_size(Handle h, int32_t size) {
    if (!h || size < 0) return -1;
    SetHandleSize(h, size);
    // MemError reports on the latest Memory Manager call, so nothing may come between
    // SetHandleSize and this line.
    return MemError();
}
// Gives the master pointer without recording a lock, which is why unlock_handle has nothing to
// undo. Buffers, further down, do count their locks.
Ptr lock_handle(Handle h, Boolean move_high) {
    if (!h) return nullptr;
    if (move_high) MoveHHi(h);
    return *h;
}
void unlock_handle(Handle) {}
void recover_space(int32_t) {}

// A buffer is a handle with four extra bytes in front that hold its lock count. A request for 100
// bytes allocates 104, and lock_buffer gives the plug-in the address 4 bytes in. The output is
// cleared before the size is checked, so a refused size leaves null there.
OSErr allocate_buffer(int32_t size, PSBufferID* out) {
    if (!out) return -1;
    *out = nullptr;
    // The upper limit keeps size + 4 from overflowing 32 bits.
    if (size < 0 || size > INT32_MAX - 4) return -1;
    Handle h = NewHandleClear(size + 4);
    if (!h) {
        OSErr err = noErr;
        h = TempNewHandle(size + 4, &err);
        // NewHandleClear has zeroed its block, but temporary memory has to be cleared here, or the
        // lock count would start at a random value.
        if (h) std::memset(*h, 0, size_t(size) + 4);
    }
    if (!h) return -1;
    live_buffers().insert(h);
    *out = h;
    return 0;
}
Ptr lock_buffer(PSBufferID b, Boolean move_high) {
    if (!b || !live_buffers().count(b)) return nullptr;
    // The block is moved before HLock, since a locked block cannot move, and before the address is
    // taken, since moving changes it.
    if (move_high) MoveHHi(b);
    int32_t count;
    std::memcpy(&count, *b, 4);
    ++count;
    std::memcpy(*b, &count, 4);
    HLock(b);
    return *b + 4;
}
void unlock_buffer(PSBufferID b) {
    if (!b || !live_buffers().count(b)) return;
    int32_t count;
    std::memcpy(&count, *b, 4);
    // Locks nest: after two locks the first unlock leaves the count at 1 and the block locked, and
    // the second lets it go. An unlock too many stops at 0 rather than going negative.
    if (count > 0) --count;
    std::memcpy(*b, &count, 4);
    if (count == 0) HUnlock(b);
}
void free_buffer(PSBufferID b) {
    // Erasing doubles as the membership test, so a second free of the same buffer finds nothing
    // and returns. The lock count is not consulted; a locked buffer is freed too.
    if (!b || !live_buffers().erase(b)) return;
    DisposeHandle(b);
}
int32_t buffer_space() { return GetAmountOfMemoryAvailableForPluginToUse(); }

}  // namespace

ps_host_services& ps_services() {
    static ps_host_services services;
    return services;
}

// Gives 0 for each way of not knowing the volume: no service installed, an empty folder name, or a
// failed lookup.
int16_t ps_install_volume() {
    if (!ps_services().install_folder) return 0;
    const std::string folder = ps_services().install_folder();
    FSVolumeRefNum volume = 0;
    return !folder.empty() && FSVolumeOfPath(folder.c_str(), &volume) == noErr ? volume : 0;
}

Boolean my_TestAbortProc() {
    if (plugin_services().test_abort && plugin_services().test_abort()) {
        // The cancel is also noted on the progress owner's record, so it can be seen there after
        // the plug-in has returned.
        if (gProgressMeterOwners_PluginInfo) gProgressMeterOwners_PluginInfo->cancelled = 1;
        return 255;
    }
    return 0;
}

uint16_t ps_progress_fraction(int32_t done, int32_t total) {
    // A total of 0 is a full bar whatever the plug-in counts as done (never a division by 0).
    if (done >= total || total == 0) return 0xFFFF;
    int64_t f;
    // Below this limit the fraction is computed directly: 1 of 4 gives 65536 / 4 = 16384.
    if (total <= 32766)
        f = int64_t(done) * 65536 / total;
    else if (total <= 8388606)
        f = int64_t(done) * 256 / (total >> 8);
    else
        f = int64_t(done) * 16 / (total >> 12);
    return uint16_t(f);
}

void my_RealProgressProc(int32_t done, int32_t total) {
    sPluginInfo* owner = gProgressMeterOwners_PluginInfo;
    if (!owner) return;
    plugin_host_services& s = plugin_services();
    // The meter opens at the first progress report, so a plug-in that reports none shows no meter.
    // ProgressMeterCleanup clears the flag again.
    if (!owner->meter_shown) {
        owner->meter_shown = 1;
        std::string title = s.index_string ? s.index_string(1, progress_kind) : std::string();
        if (title.empty()) title = owner->name;
        Str255 p{};
        // A Pascal string has its length in byte 0, which limits the text to 255 bytes; longer
        // titles are cut.
        p[0] = uint8_t(std::min<size_t>(title.size(), 255));
        std::memcpy(p + 1, title.data(), p[0]);
        if (s.start_progress) s.start_progress(p);
    }
    // The abort test is the plug-in's own: the bar does not stop it.
    if (s.progress_fraction) s.progress_fraction(ps_progress_fraction(done, total), false);
}

int32_t my_SpaceProc() {
    // The image the running acquire module has told in its block.
    const PSAcquireRecord& b = ps_acquire_block();
    // Four more rows and columns and at least four planes are counted: 100 rows of 200 columns in
    // 3 planes give 104 * 204 * 4 = 84864 bytes. The product is formed in 64 bits so that a result
    // too large for the return type is caught below and reported as -1.
    const int64_t v =
        int64_t(b.image_rows + 4) * (b.image_columns + 4) * std::max<int16_t>(b.planes, 4);
    if (v <= 0 || v > INT32_MAX) return -1;
    return int32_t(v);
}

void my_HostProc(int16_t, intptr_t* data) {
    if (data) gFailedHostProc = true;  // no host-specific request is answered
}

void my_ProcessEventProc(EventRecord* event) {
    if (!event || (event->what != updateEvt && event->what != activateEvt)) return;
    // For update and activate events the message field carries the window, which is why other
    // kinds of event are turned away first.
    WindowRef window = reinterpret_cast<WindowRef>(uintptr_t(event->message));
    if (!window) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // BeginUpdate and EndUpdate bracket the drawing even when no window service is installed.
    // Without them the window's update region would stay set and the same update event would keep
    // coming back. The previous port is put back last.
    BeginUpdate(window);
    SetPort(GetWindowPort(window));
    if (ps_services().window_event) ps_services().window_event(event);
    EndUpdate(window);
    SetPort(saved);
}

OSErr my_ColorServicesProc(PSColorServicesInfo* info) {
    if (!info) return 0;
    switch (info->selector) {
        case kPSChooseColor: {
            const RGBColor start = to_rgb(*info);
            const RGBColor in{uint16_t(start.red / 257), uint16_t(start.green / 257),
                              uint16_t(start.blue / 257)};
            // The picker works in 16-bit colour; the start colour is widened again for it.
            const RGBColor wide{uint16_t(in.red * 257), uint16_t(in.green * 257),
                                uint16_t(in.blue * 257)};
            RGBColor out{};
            // The plug-in's own prompt, else the program's.
            const auto* prompt = static_cast<const unsigned char*>(info->parameter);
            Str255 own{};
            if (!prompt || !prompt[0]) {
                plugin_host_services& s = plugin_services();
                std::string text = s.index_string ? s.index_string(kDocumentNames, kColourPrompt) : std::string();
                if (text.empty()) text = "Pick a colour:";
                own[0] = uint8_t(std::min<size_t>(text.size(), 255));
                std::memcpy(own + 1, text.data(), own[0]);
                prompt = own;
            }
            // A cancelled picker leaves here with the components and the result space as the
            // plug-in passed them.
            if (!GetColor(Point{-1, -1}, prompt, &wide, &out)) return 0;
            set_components(*info, high_byte(out.red), high_byte(out.green), high_byte(out.blue), 0);
            // The picker answers in RGB whatever the source space was, so the record has to say
            // so.
            info->result_space = kPSSpaceRGB;
            break;
        }
        case kPSConvertColor:
            convert(*info);
            break;
        case kPSSamplePoint:
            set_components(*info, 255, 255, 255, 255);
            break;
        case kPSSpecialColor: {
            // A missing parameter becomes -1, which matches neither identifier and leaves the
            // components untouched.
            const int16_t id = info->parameter ? *static_cast<const int16_t*>(info->parameter) : -1;
            if (id == 0) set_components(*info, 255, 255, 255, 255);
            if (id == 1) set_components(*info, 0, 0, 0, 0);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Draws part of the plug-in's pixels into the current port at the given row and column, unscaled.
// The pixels are first gathered into a temporary 32-bit block, because CopyBits needs them in one
// interleaved layout while the plug-in may use others. An empty rectangle succeeds without
// drawing.
OSErr my_DisplayPixelsProc(const PSPixelMap* map, const PSRect* rect, int32_t row, int32_t column,
                           void*) {
    if (!map || !rect || !map->base) return paramErr;
    if (map->image_mode != 3) return -4;
    const int32_t rows = rect->bottom - rect->top, columns = rect->right - rect->left;
    if (rows <= 0 || columns <= 0) return 0;
    // The rectangle must lie inside the plug-in's pixels.
    if (rect->top < map->bounds.top || rect->left < map->bounds.left ||
        rect->bottom > map->bounds.bottom || rect->right > map->bounds.right || rows > SHRT_MAX ||
        columns > SHRT_MAX || int64_t(rows) * columns > (1 << 26))
        return paramErr;
    if (!RIP_memory_prep(UInt64(rows) * UInt64(columns) * 4 + 32768)) return memFullErr;
    // One pixel map is made on the first call and kept for later ones; each call only lends it a
    // block of pixels.
    static PixMapHandle pmh = nullptr;
    if (!pmh) pmh = NewPixMap();
    if (!pmh) return memFullErr;
    const SInt32 row_bytes = columns * 4;
    Ptr pixels = NewPtr(Size(row_bytes) * rows);
    if (!pixels) return memFullErr;
    SetPixMapBounds(pmh, pixels, short(rows), short(columns), row_bytes);
    // Addresses the rectangle's first pixel relative to the map's bounds: with bounds.top 10,
    // rect.top 12 and 300 bytes a row, it starts 600 bytes in.
    const uint8_t* base = static_cast<const uint8_t*>(map->base) +
                          int64_t(rect->top - map->bounds.top) * map->row_bytes +
                          int64_t(rect->left - map->bounds.left) * map->column_bytes;
    const int64_t plane = map->plane_bytes == 1 ? 1 : map->plane_bytes;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* from = base + int64_t(y) * map->row_bytes;
        UInt32* to = reinterpret_cast<UInt32*>(pixels + int64_t(y) * row_bytes);
        // Each pixel becomes 0x00RRGGBB. Interleaved pixels (column step 3, plane step 1) and
        // separate planes (column step 1, plane step of a whole plane) both work, as the offsets
        // come from the map.
        for (int32_t x = 0; x < columns; ++x, from += map->column_bytes)
            to[x] = UInt32(from[0]) << 16 | UInt32(from[plane]) << 8 | from[2 * plane];
    }
    GrafPtr port = CurrentPort();
    if (port) {
        const Rect src{0, 0, short(rows), short(columns)};
        const Rect dst{short(row), short(column), short(row + rows), short(column + columns)};
        CopyBits(*pmh, GetPortBitMapForCopyBits(port), &src, &dst, 0 /* srcCopy */, nullptr);
    }
    // The pixel map outlives this call, so it must let go of the block before that is freed.
    SetPixMapBounds(pmh, nullptr, 0, 0, 0);
    DisposePtr(pixels);
    return 0;
}

PSTestAbortProc NewAbortProc() { return my_TestAbortProc; }
PSProgressProc NewProgressProc(sPluginInfo* record) {
    // The first claimant keeps the meter: a plug-in started while another owns it reports to the
    // owner's meter, and its own release does nothing.
    if (!gProgressMeterOwners_PluginInfo) gProgressMeterOwners_PluginInfo = record;
    return my_RealProgressProc;
}
PSSpaceProc NewSpaceProc() { return my_SpaceProc; }
PSHostProc NewHostProc() { return my_HostProc; }
PSProcessEventProc NewProcessEventProc() { return my_ProcessEventProc; }
PSDisplayPixelsProc NewDisplayPixelsProc() { return my_DisplayPixelsProc; }
PSColorServicesProc NewColorServicesProc() { return my_ColorServicesProc; }

// The 7 is the number of procedures that follow in the table and has to change with them.
void Prep_HandleProcS(sPluginInfo*, PSHandleProcs* p) {
    if (!p) return;
    *p = PSHandleProcs{1,
                       7,
                       new_handle,
                       dispose_handle,
                       get_handle_size,
                       set_handle_size,
                       lock_handle,
                       unlock_handle,
                       recover_space};
}

// Version 2 with five procedures; the count must match the pointers listed after it.
void Prep_bufferProcS(sPluginInfo*, PSBufferProcs* p) {
    if (!p) return;
    *p =
        PSBufferProcs{2, 5, allocate_buffer, lock_buffer, unlock_buffer, free_buffer, buffer_space};
}

void DisposeRoutineDescriptors_HandleProcS(PSHandleProcs* p) {
    if (!p) return;
    p->version = 0;
    p->count = 0;
}

void ReleaseOwnershipOfProgressMeter(sPluginInfo* record) {
    if (gProgressMeterOwners_PluginInfo == record) gProgressMeterOwners_PluginInfo = nullptr;
}

void ProgressMeterCleanup(sPluginInfo* record) {
    // The flag makes a second cleanup harmless and skips the end call for a meter that was not
    // opened.
    if (!record || !record->meter_shown) return;
    if (plugin_services().end_progress) plugin_services().end_progress();
    record->meter_shown = 0;
}

bool FreeMemoryForPluginToUse(int64_t bytes) {
    // The 0 in the list keeps a negative amount from turning into a huge unsigned request.
    return RIP_memory_prep(
        UInt64(std::max<int64_t>({bytes, int64_t(RIP_GetDesiredFreeMem()) * 4, 0})));
}

int32_t GetAmountOfMemoryAvailableForPluginToUse() {
    // The tile pool's size, which is what the program can give a plug-in.
    const UInt64 total = RIP_instance()->GetTotalMemForApp();
    // Capped because the plug-in's interface takes a signed 32-bit number; a pool of 3 GB is
    // reported as 2147483647.
    return int32_t(std::min<UInt64>(total, INT32_MAX));
}

// A rectangle with swapped edges counts as empty too, not just one of zero width or height.
bool EmptyRect_piPB(const PSRect& r) { return !(r.left < r.right && r.top < r.bottom); }

void DisposeHandle_piPB(Handle* handle) {
    if (!handle || !*handle) return;
    DisposeHandle(*handle);
    *handle = nullptr;
}
