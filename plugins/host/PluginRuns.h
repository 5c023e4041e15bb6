// Running a picked Acquire, Export or filter entry: the dispatcher, the file-format plug-ins'
// acquire (a file read into a new document sized by its bounding box) and export (the current
// document written), the bounding-box reader, and the script command that records and replays
// filters with their parameter data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"
#include "plugins/host/PluginInterface.h"

struct AI_plugin_instance;
struct session_channel;
struct token_header;

// The file-format message, cleared before use: the head, the entry's plug-in reference, the file
// and the option (1 read, 2 write, 8 read the pasted data), and for a paste the data's handle.
struct AIFileFormatMessage {
    AIPluginMessage d;
    void* file_format;
    FSSpec file;
    int32_t option;
    void* data;
};
// The filter message of file-format plug-ins' filters.
struct AIFilterMessage {
    AIPluginMessage d;
    void* filter;
    int32_t parameters;
};

// The last files acquired and exported.
extern FSSpec gFileSpec, gSaveAsSpec;

// type 0 acquire, 1 export, 2 filter (else 1, nothing done); item counts the list's in-menu
// entries from 1; menu is a filter submenu's id. The parameters of a filter are taken over.
int16_t invoke_plugin(int16_t type, int16_t item, int16_t menu, void* parameters);
// The item-th entry (from 1) of the whole list; -1 when the list is empty.
AIErr invoke_AIacquire(int16_t item, int16_t menu);
AIErr invoke_AIexport(int16_t item, int16_t menu);
AIErr invoke_AIplugin_filter(int16_t item, int16_t menu);
// Pasted data of the file type read by the reader entry of the paste kind that holds the type
// (option 8, the data in a handle of its own); -1 when no entry reads the type.
AIErr invoke_AIpaste(OSType type, const UInt8* data, size_t size);
// The same entry's text of the document's selected art for the clipboard (option 16, written
// into a handle of the host's); data empty when nothing is selected, -1 when no entry holds the
// type.
AIErr invoke_AIcopy(OSType type, std::vector<UInt8>& data);

// 0 read, 1 the file cannot be opened, 10 no PostScript or no readable bounding box. The box is
// left, bottom, right, top in 16.16.
int16_t getBoundingBox(const FSSpec* file, Fixed box[4]);
int16_t bounding_box_of_stream(std::FILE* stream, Fixed box[4]);
// The number at the cursor in 16.16: an optional minus, at most five integer digits (the
// program's own PostScript writes sizes of 10,000 points and more) that 16.16 holds, an
// optional point and fraction of which four digits count. The cursor stops after it.
bool getfixed(const char** cursor, Fixed* out);
void skwhit_plugin(const char** cursor);
int cmpstrn(const char* a, const char* b, int n);
// The rounding of a bounding-box coordinate: half up, towards minus infinity.
int32_t round_box(Fixed value);

void* my_NewHandle(long size);
void* my_HLock(void* handle);
void my_HUnlock(void* handle);
void my_DisposeHandle(void* handle);
// How many handles my_DisposeHandle freed so far.
long my_handles_disposed();

constexpr short kPluginFilterToken = 77;
bool proc_plugin(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
// Records a filter that ran (data may be null for none).
void rec_plugin(const unsigned char* submenu, const unsigned char* item, const void* data, long n);

// What running entries needs of the program, installed at start-up. Null: a dialog counts as
// cancelled, no document is made, no window is in front, no other host's filter runs.
struct plugin_run_services {
    // The open dialog titled with the entry's text (a Pascal string) offering the types (0
    // ends them); false when cancelled.
    bool (*choose_file_to_open)(const unsigned char* title, const OSType* types, FSSpec* out) = nullptr;
    // The save dialog with the prompt, default name and type; false when cancelled.
    bool (*choose_file_to_save)(const std::string& prompt, const unsigned char* name, OSType type,
                                FSSpec* out) = nullptr;
    // A new document with the preferences for new documents; false when none was made.
    bool (*new_document)(int32_t width, int32_t height) = nullptr;
    // The front editing window: 0 none, 1 the current edit area's, 2 another kind, 3 one
    // without a current edit area; and the current document's file name.
    int (*front_window)() = nullptr;
    void (*document_name)(unsigned char* name) = nullptr;
    // A note alert (id) with one text, and a stop alert (id) with the two parameter texts.
    void (*note_alert)(short id, const std::string& text) = nullptr;
    void (*stop_alert)(short id, const unsigned char* first, const unsigned char* second) = nullptr;
    // The filters of the other plug-in host: a filter submenu's title, the text of one of its
    // items (false past the end), and the run of a pick.
    bool (*filter_menu_title)(int16_t index, unsigned char* title) = nullptr;
    bool (*filter_item_text)(int16_t index, int16_t item, unsigned char* text) = nullptr;
    int16_t (*run_filter)(int16_t item, int16_t menu, void* parameters) = nullptr;
    // The index-th (from 1) Acquire (type 0) or Export (type 1) item after this host's own.
    int16_t (*run_other_entry)(int16_t type, int16_t index) = nullptr;
};
plugin_run_services& run_services();
