// The counted handle through which every other subsystem holds a raster plane: copies share one
// database and the last one to go disposes it.
#pragma once

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"

class picture;

// Shared by every handle of one database; the database becomes null once disposed.
struct PDBCountedPointer {
    explicit PDBCountedPointer(IPictureDatabase* db) : database(db), count(1) {}
    IPictureDatabase* database;
    SInt32 count;
};

class picture_database {
public:
    picture_database() = default;
    picture_database(const picture_database& other);
    ~picture_database() { release(); }
    picture_database& operator=(const picture_database& other);

    // Shares h without releasing the holder this handle had (callers release first).
    void assign(PDBCountedPointer* h);
    // A new holder for db, with its own count of 1; the previous holder is not released.
    void set(IPictureDatabase* db);
    // Drops this handle's share; the last share disposes the database and frees the holder.
    void release();
    // Ends a valid database for every sharer at once.
    void dispose();
    bool valid() const;

    operator IPictureDatabase*() const { return get(); }
    IPictureDatabase* operator->() const { return get(); }
    IPictureDatabase* get() const { return holder ? holder->database : nullptr; }

    // Always true: test valid() for whether the database could be made.
    static bool new_database(picture_database& h, picture* owner, short width, short height,
                             UInt32 constValue, tile_data_type type, bool flag, double min,
                             double max);
    static bool new_database(picture_database& h, picture* owner, short width, short height,
                             picture_database& like);

    PDBCountedPointer* holder = nullptr;
    UInt8 flag = 0;  // stored for the caller, never interpreted
    picture* owner = nullptr;
};
