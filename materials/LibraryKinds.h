// Art-material library files of every kind: the table of kinds with their file and record
// types, opening a resource library, and which open libraries belong to the rest of the program
// (global: never closed here).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

struct scr_file;

// 1 papers, 2 selection paths, 3 brush looks, 4 scripts, 5 image portfolio, 6 gradients,
// 7 weaves, 8 lightings, 9 patterns, 10 nozzles; 11 and 12 (brush variants) only name lost items.
enum : short {
    kPaperLibrary = 1, kPathLibrary = 2, kLooksLibrary = 3, kScriptLibrary = 4,
    kImagePortfolioLibrary = 5, kGradientLibrary = 6, kWeaveLibrary = 7, kLightingLibrary = 8,
    kPatternLibrary = 9, kNozzleLibrary = 10,
};

// Stop alert: a library that cannot be written (its file name ^0); nothing in it was changed.
constexpr short kLibraryReadOnlyAlert = 15902;

// How a kind keeps its items.
enum class LibraryForm : short { Resource, Script, Portfolio };

struct LibraryKindRow {
    short kind;
    LibraryForm form;
    OSType file_type;       // of a new library
    OSType other_type;      // also accepted by the browser (0: none)
    OSType mover_item;      // the record an item is (resource form)
    OSType browser_item;    // the record the browser lists
    bool new_allowed;       // the browser's new-library button
};

// The kind's row; null for an unknown kind.
const LibraryKindRow* library_kind(short kind);
// The library file type of the kind; 0 for an unknown kind.
OSType get_library_ostype(short kind);
// The record type the browser lists ("PICT" for an unknown kind).
OSType get_library_item_icon_ostype(short kind);
OSType get_library_mover_ostype(short kind);
// The kind's noun for messages; unchanged for kind 8 and unknown kinds.
void get_library_item_str(short kind, Str255 out);

// What the program above installs at start-up.
struct LibraryServices {
    // The resource files the program keeps open for its current materials and content.
    std::function<std::vector<short>()> global_resource_files;
    // The program's own resource file; a library opened for writing is searched right below it.
    std::function<short()> program_file;
    // Searched after a library opened for writing, in order (presets, gradients, looks,
    // weaves, the program's own resources).
    std::function<std::vector<short>()> chain_files;
    // The settings content file, whose default gradient may not be removed.
    std::function<short()> settings_file;
    std::function<short(short alert)> stop_alert;
    // The name shown for an item's key.
    std::function<std::string(const std::string& key)> display_name;
    // The file-type table: a type's two extensions, and the type a name's extension gives.
    std::function<bool(OSType type, std::string& first, std::string& second)> type_extensions;
    std::function<OSType(const std::string& name)> type_from_extension;
};
void install_library_services(const LibraryServices* services);
const LibraryServices& library_services();

// Helpers of the resource-file libraries, on the current resource file. A handle's bytes in a new
// handle (null without memory); whether a resource of the type and id is there (nothing loaded);
// the id and name of the type's resource at the index (false when there is none); and an id
// free among the records and their icons alike, so that no orphan icon is taken for a new
// record's, from `first` up when it is positive (0 when none is free).
Handle duplicate_handle(Handle h);
// What a capture takes: the current document and the rectangle its effects would act in, held
// to the document; false without a document or a rectangle of pixels.
bool capture_rectangle(class canvas*& doc, Rect& r);
// The same for a capture of the document's own picture only: false too when the selection is
// not a rectangle (its bounds would take in what is not selected) or a layer is the target.
bool capture_canvas_rectangle(class canvas*& doc, Rect& r);
bool library_resource_exists(OSType type, short id);
bool indexed_resource_info(OSType type, SInt16 i, SInt16& id, Str255 name);
short free_library_id(OSType record, OSType icon, short first);
// A 64 x 64 picture block scaled to side x side by averaging the pixels each one covers.
Handle shrink_picture_square(Handle big, short side);
// The icon of that index in the current resource file, detached (a copy of one not yet written),
// its name into `name`; null when it is not a whole picture block.
Handle detached_picture_at(OSType icon, SInt16 index, Str255 name);
// In the current resource file: an icon made (by `make`, null to skip) for every record that has
// none, then every icon whose record is gone removed, and the file updated (a fresh install's
// over the first frame, see UpdateResFileUnlessFresh).
void rebuild_library_icons(OSType record, OSType icon, Handle (*make)(SInt16 id, ConstStr255Param name, void* context),
                           void* context);

// Makes a library file current, with resource loading on or off, for its scope; the file and
// the loading state before come back when it ends.
class InLibraryFile {
public:
    InLibraryFile(short file, bool load);
    ~InLibraryFile();
    InLibraryFile(const InLibraryFile&) = delete;
    InLibraryFile& operator=(const InLibraryFile&) = delete;

private:
    short saved_;
    Boolean loading_;
};

// Opens a resource library read and write (the existing reference when it is open already),
// else read only; -1 after stop alert 19 when neither works. The current resource file is
// kept. Opened for writing, the file is searched right below the program's own resources,
// with the content files after it.
short open_library_rsrc_file(const std::string& path);
// The same with another stop alert for a file that cannot be opened.
short open_library_rsrc_file(const std::string& path, short alert);
// Opens the resource library at the path read and write for a lookup (the current resource
// file kept); when it is missing and make is set, it is created first with the creator and type.
// -1 when it cannot be had.
short open_or_make_library_file(const std::string& path, OSType creator, OSType type, bool make);
// The file name of a library's path, cut to 63 bytes, into a 64-byte Pascal string.
void library_file_name(const std::string& path, unsigned char* name);
// Closes a library opened here unless it is global (or -1).
void close_library_rsrc_file(short file);
bool is_global_rsrcid(short file);
// 6 for a script file that is open already (its record in `open_file`), 0 otherwise; the
// portfolio classes 1-5 come with portfolio containers.
short is_global_port_file(const std::string& path, scr_file** open_file);
