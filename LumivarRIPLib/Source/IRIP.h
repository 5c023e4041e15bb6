// The raster image processor as the host sees it: one object without data of its own through
// which the host configures the processor, picture databases are created and the tile pool,
// the airbrush random data and the combine procedure of the moment are reached.
#pragma once

#include "LumivarRIPLib/Source/Blend/CombineSelection.h"
#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "platform/core/MacTypes.h"

class ITileManager;

struct RIPInfo {
    SInt32 tiles;
    SInt32 lockedTiles;
    SInt32 freeTiles;
};

class IRIP {
public:
    // Random data, transfer tables, then the pool and its slot map; false when the application
    // cannot start.
    static bool init();

    // Never null; the database is invalid when its creation failed.
    IPictureDatabase* CreatePictureDatabase(short width, short height, UInt32 constValue,
                                            tile_data_type type, double min, double max);
    IPictureDatabase* CreatePictureDatabase(short width, short height, IPictureDatabase* like);

    static ITileManager* GetTileManager();
    static IRandomData* GetRandomData();
    UInt64 GetTotalMemForApp();
    RIPInfo GetRIPInfo();

    // Host settings; the volume and file name take effect when the paging file is next opened.
    void SetSystemPreferences(const char* volumeName);
    void SetPhysicalMemoryUsage(int percent);
    void SetTempFileName(const unsigned char* name);
    void SetFreeMemoryRequestCallback(bool (*callback)());
    void SetReportRipErrorCallback(void (*callback)(short, unsigned char*));
    void SetAbsorbtionDensityTables(short* absorption, unsigned char* density);

    // The combine procedure of the moment, its opacity and its position hook: the process-wide
    // combine selection.
    static void float_combine_setup(unsigned short opacity, bool viewMask, short method,
                                    bool masked, bool invertMask, bool useDestMask,
                                    bool invertDestMask, bool withAlpha) {
        CombineSelection::Setup(opacity, viewMask, method, masked, invertMask, useDestMask,
                                invertDestMask, withAlpha);
    }
    static void float_combine_setup_shapes(unsigned short opacity, short method) {
        CombineSelection::SetupShapes(opacity, method);
    }
    static void SetFloatCombineProc(FloatCombineProc proc) { CombineSelection::SetProc(proc); }
    static FloatCombineProc GetFloatCombineProc() { return CombineSelection::GetProc(); }
    static void SetFloatCombineOpacity(unsigned short op) { CombineSelection::SetOpacity(op); }
    static unsigned short GetFloatCombineOpacity() { return CombineSelection::GetOpacity(); }
    static void SetCombineCoordinates(int x, int y) { CombineSelection::SetCoordinates(x, y); }

    // The tracing-paper view procedure for 2 to 5 tiles; null for any other count.
    TileToViewProc get_view_tracing(short mode);
};

IRIP* RIP_instance();
