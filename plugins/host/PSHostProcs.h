// The procedures that a property-list plug-in calls back into the host, as plain function
// pointers of its parameter block: abort test, progress, space, host requests, window events,
// drawing pixels into its dialog, colour services, handles and buffers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/MacTypes.h"
#include "plugins/host/PSPluginRegistry.h"

struct EventRecord;

struct PSRect {
    int32_t top, left, bottom, right;
};

// Pixels the plug-in asks the host to draw: image mode 3 (RGB) only; the steps between
// neighbouring pixels, rows and planes are the plug-in's.
struct PSPixelMap {
    int32_t version;
    PSRect bounds;
    int32_t image_mode;
    int32_t row_bytes;
    int32_t column_bytes;
    int32_t plane_bytes;
    void* base;
};

// Colour spaces and selectors of colour services.
enum : int16_t {
    kPSSpaceRGB = 0,
    kPSSpaceHSB = 1,
    kPSSpaceCMYK = 2,
    kPSSpaceLab = 3,
    kPSSpaceGray = 4,
    kPSSpaceHSL = 5
};
enum : int16_t { kPSChooseColor = 0, kPSConvertColor = 1, kPSSamplePoint = 2, kPSSpecialColor = 3 };

struct PSColorServicesInfo {
    int16_t selector;
    int16_t source_space;
    int16_t result_space;
    int16_t components[4];  // 0 to 255
    // Choose colour: the prompt (a Pascal string) or null; special colour: points to the
    // identifier (int16, 0 white, 1 black).
    void* parameter;
};

typedef Boolean (*PSTestAbortProc)();
typedef void (*PSProgressProc)(int32_t done, int32_t total);
typedef int32_t (*PSSpaceProc)();
typedef void (*PSHostProc)(int16_t selector, intptr_t* data);
typedef void (*PSProcessEventProc)(EventRecord* event);
typedef OSErr (*PSDisplayPixelsProc)(const PSPixelMap* map, const PSRect* rect, int32_t row,
                                     int32_t column, void* context);
typedef OSErr (*PSColorServicesProc)(PSColorServicesInfo* info);

struct PSHandleProcs {
    int16_t version;
    int16_t count;
    Handle (*new_handle)(int32_t size);
    void (*dispose_handle)(Handle h);
    int32_t (*get_size)(Handle h);
    OSErr (*set_size)(Handle h, int32_t size);
    Ptr (*lock)(Handle h, Boolean move_high);
    void (*unlock)(Handle h);
    void (*recover_space)(int32_t size);
};

typedef Handle PSBufferID;
struct PSBufferProcs {
    int16_t version;
    int16_t count;
    OSErr (*allocate)(int32_t size, PSBufferID* out);
    Ptr (*lock)(PSBufferID buffer, Boolean move_high);
    void (*unlock)(PSBufferID buffer);
    void (*free)(PSBufferID buffer);
    int32_t (*space)();
};

// The plug-in that owns the progress display, or null.
extern sPluginInfo* gProgressMeterOwners_PluginInfo;
// Which progress title the next run shows: 59 acquire, 60 export, 61 filter.
extern int16_t progress_kind;

Boolean my_TestAbortProc();
void my_RealProgressProc(int32_t done, int32_t total);
// The bar's fraction of 65535 for done of total.
uint16_t ps_progress_fraction(int32_t done, int32_t total);
// The bytes of the image the running acquire module announced in its block, with a margin.
int32_t my_SpaceProc();
void my_HostProc(int16_t selector, intptr_t* data);
void my_ProcessEventProc(EventRecord* event);
OSErr my_ColorServicesProc(PSColorServicesInfo* info);
OSErr my_DisplayPixelsProc(const PSPixelMap* map, const PSRect* rect, int32_t row, int32_t column,
                           void* context);

PSTestAbortProc NewAbortProc();
PSProgressProc NewProgressProc(sPluginInfo* record);
PSSpaceProc NewSpaceProc();
PSHostProc NewHostProc();
PSProcessEventProc NewProcessEventProc();
PSDisplayPixelsProc NewDisplayPixelsProc();
PSColorServicesProc NewColorServicesProc();
void Prep_HandleProcS(sPluginInfo* record, PSHandleProcs* procs);
void Prep_bufferProcS(sPluginInfo* record, PSBufferProcs* procs);
void DisposeRoutineDescriptors_HandleProcS(PSHandleProcs* procs);

void ReleaseOwnershipOfProgressMeter(sPluginInfo* record);
void ProgressMeterCleanup(sPluginInfo* record);

// The tile pool's size; and room made in it for bytes (or four times its desired free memory).
int32_t GetAmountOfMemoryAvailableForPluginToUse();
bool FreeMemoryForPluginToUse(int64_t bytes);
bool EmptyRect_piPB(const PSRect& rect);
void DisposeHandle_piPB(Handle* handle);

// What the procedures need of the program, installed at start-up; each may be left empty.
struct ps_host_services {
    // The program's window object for an update or activate event of its window.
    void (*window_event)(EventRecord* event) = nullptr;
    // The program's install folder.
    std::string (*install_folder)() = nullptr;
};
ps_host_services& ps_services();
// The volume of the program's install folder, where plug-ins start; 0 when it is not known.
int16_t ps_install_volume();
