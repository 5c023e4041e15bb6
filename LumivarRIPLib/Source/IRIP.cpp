/*
 * Carries the host's requests to the parts that do the work: the tile pool, the random data and
 * the static fields of HostInfoStorage. Settings therefore hold for the whole process, whichever
 * pointer they are made through. init brings up the tables and the pool and then hooks the pool
 * into the core library's allocations, while the two creation calls hand out new picture databases
 * that the caller keeps.
 */
#include "LumivarRIPLib/Source/IRIP.h"

#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "core/SMMemory.h"

IRIP* RIP_instance() {
    static IRIP theProcessor;
    return &theProcessor;
}

bool IRIP::init() {
    RIP::RRandomData::instance();
    if (!RIP_setup_transfer_tables()) return false;
    // A failure here or above returns before the memory hook is installed, so the core library is
    // not sent to a pool that did not start.
    if (!GetTileManager()->init_tiles()) return false;
    // The core library's large allocations ask the pool for room from now on.
    SetMemoryPrepProc(&RIP_memory_prep);
    return true;
}

IPictureDatabase* IRIP::CreatePictureDatabase(short width, short height, UInt32 constValue,
                                              tile_data_type type, double min, double max) {
    auto* db = new IPictureDatabase();
    // The result is dropped, so a caller learns of a failure by asking the returned object
    // IsValid().
    db->new_database(width, height, constValue, type, min, max);
    return db;
}

IPictureDatabase* IRIP::CreatePictureDatabase(short width, short height, IPictureDatabase* like) {
    auto* db = new IPictureDatabase();
    db->new_database(width, height, like);
    return db;
}

ITileManager* IRIP::GetTileManager() { return ITileManager::instance(); }

IRandomData* IRIP::GetRandomData() { return RIP::RRandomData::instance(); }

UInt64 IRIP::GetTotalMemForApp() { return GetTileManager()->GetTotalMemForApp(); }

RIPInfo IRIP::GetRIPInfo() {
    ITileManager* pool = GetTileManager();
    return RIPInfo{pool->get_n_tiles(), pool->locked_tiles(), pool->free_tiles()};
}

void IRIP::SetSystemPreferences(const char* volumeName) {
    unsigned char* field = HostInfoStorage::tempFileLocation;
    // One byte is held back so that the field ends in a zero even when the name is cut to fit.
    const size_t room = sizeof(HostInfoStorage::tempFileLocation) - 1;
    size_t n = 0;
    // A null or empty name leaves n at 0, which clears the field.
    if (volumeName)
        while (n < room && volumeName[n] != 0) ++n;
    // Clearing the whole field first keeps the tail of a longer earlier name from showing after a
    // shorter one.
    std::memset(field, 0, sizeof(HostInfoStorage::tempFileLocation));
    if (n) std::memcpy(field, volumeName, n);
}

void IRIP::SetPhysicalMemoryUsage(int percent) {
    GetTileManager()->SetPhysicalMemoryUsage(percent);
}

void IRIP::SetTempFileName(const unsigned char* name) { GetTileManager()->SetTempFileName(name); }

void IRIP::SetFreeMemoryRequestCallback(bool (*callback)()) {
    HostInfoStorage::pfnAppFreeMemCallback = callback;
}

void IRIP::SetReportRipErrorCallback(void (*callback)(short, unsigned char*)) {
    HostInfoStorage::pfnAppStopAlertCallback = callback;
}

void IRIP::SetAbsorbtionDensityTables(short* absorption, unsigned char* density) {
    // Only the pointers are kept, so the caller's tables must stay in place while they are set
    // here.
    HostInfoStorage::absorption_table = absorption;
    HostInfoStorage::density_table = density;
}

TileToViewProc IRIP::get_view_tracing(short mode) {
    switch (mode) {
        case 2:
            return tile_to_view_tracing;
        case 3:
            return tile_to_view_tracing3;
        case 4:
            return tile_to_view_tracing4;
        case 5:
            return tile_to_view_tracing5;
        default:
            // Callers must test for null before calling through the result.
            return nullptr;
    }
}
