// The current colour set: one block of records of 28 bytes (the colour, 0x00RRGGBB, in bytes 4
// to 7, which the brush engine's colour variability reads as well) followed by a pool of the
// entries' NUL-terminated names; its swatch layout; and the colour-set text file.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

constexpr long kColorSetRecordSize = 28;

// One entry as the block holds it.
struct set_color {
    SInt32 order;       // position in the file it was read from, else 0
    UInt32 color;       // 0x00RRGGBB
    UInt32 alt_color;   // the replacement colour
    UInt32 name;        // byte offset of the name from the start of the block
    SInt32 hue_var;     // colour variability, 16.16
    SInt32 sat_var;
    SInt32 val_var;
};
static_assert(sizeof(set_color) == kColorSetRecordSize);

struct ColorSetLayout {
    SInt16 rows = 1, cols = 1;
    SInt16 width = 32, height = 32;
    SInt16 textheight = 0;
    SInt16 spacing = 1;
};

// The palette update categories that show the set: the swatches, the columns, the grid and names
// switches, the lock, the rows, the sort order and the swatch height and width.
constexpr short kColorSetListCategory = 112, kColorSetColumnsCategory = 115, kColorSetGridCategory = 116,
                kColorSetTextCategory = 117, kColorSetLockCategory = 118, kColorSetRowsCategory = 120,
                kColorSetSortCategory = 121, kColorSetHeightCategory = 122, kColorSetWidthCategory = 123;

// Limits a set and a file keep to.
constexpr long kMaxColorSetSwatches = 16000;
constexpr SInt16 kMaxColorSetRowsOrColumns = 1024;
constexpr SInt16 kMaxColorSetSwatchSize = 256;
constexpr size_t kMaxColorSetLine = 255;
constexpr size_t kMaxColorSetName = 63;

// The current set's block and its count, null and 0 while no set exists.
Handle& current_color_set();
SInt16& colors_in_current_set();
// The set has changes that were not saved.
bool color_set_changed();
UInt32 color_set_color(SInt16 index);
// The entry and its name; a zeroed entry and an empty name beyond the set.
set_color color_set_entry(SInt16 index);
std::string color_set_name(SInt16 index);
const ColorSetLayout& color_set_layout();
bool color_set_locked();
// Sets the lock and tells the palette (the layout's controls are disabled while it holds).
void set_color_set_locked(bool locked);
void toggle_color_set_lock();
// The lock sent to its category, the layout's controls enabled exactly while unlocked.
void update_color_set_lock();
// Every category of the set told, the lock's update, the swatches scrolled to the top.
void append_color_set_updatedispatchers();
// The sort order last applied; 0 after a read or a save.
SInt16 color_set_sort_type();

// What the editing operations and the palette change in place: the layout, the changes flag,
// the sort order, the first swatch row the palette shows, and one category told.
void set_color_set_layout(const ColorSetLayout& layout);
void set_color_set_changed();
void set_color_set_sort_type(SInt16 type);
SInt16& color_set_row_scroll();
void notify_color_set(short category);
// Told after every notice of the swatches' category: the other views of the set follow it.
void set_color_set_list_observer(void (*observer)());
// The alert that the set is locked, that memory ran out, and that it holds no colours.
void color_set_locked_alert();
void color_set_memory_alert();
void color_set_empty_alert();
// Whether the user lets a swatch be deleted (yes without services that ask).
bool color_set_delete_confirmed();

// Adds the colour (its top byte cleared) unless the set already holds it (a beep then); false
// without a set, when it is full or memory runs out, and for a locked set outside full playback
// (the lock's alert told). The layout grows so that every entry shows; "add_color" is recorded.
bool add_color_to_color_set(UInt32 colour);
// The same with the current (primary) colour.
bool add_current_color_to_color_set();
// Adds count colours in turn, each unless present.
void add_colors_to_set(const UInt32* colours, long count);
// No set at all (its changes dropped with it).
void clear_color_set();

// The swatch layout after entries were added, n the new count: a one-row or one-column set
// grows along its line, any other grows by rows; rows x columns >= n always holds afterwards.
ColorSetLayout grown_color_set_layout(ColorSetLayout layout, long n);

// A set read from text, built apart from the current one.
struct ParsedColorSet {
    struct Entry {
        UInt32 color = 0, alt_color = 0;
        SInt32 hue_var = 0, sat_var = 0, val_var = 0;
        std::string name;
    };
    ColorSetLayout layout;
    bool modified = false;
    std::vector<Entry> entries;
};

enum class ColorSetTextError { None, Syntax, TooLarge };
struct ColorSetTextResult {
    ColorSetTextError error = ColorSetTextError::None;
    long line = 0;  // the line at fault, from 1
};

// The file's text as the writer makes it.
std::string color_set_text();
// Reads a whole file into *out (the header defaults where it says nothing). A line of bad
// syntax or with a value outside the limits is refused by its number; a layout of more than
// 16000 swatches, or more than 16000 colours, as TooLarge. `rename` (when given) maps every name
// read.
ColorSetTextResult parse_color_set_text(const char* data, size_t size, ParsedColorSet* out,
                                        std::string (*rename)(const std::string&) = nullptr);
// The append reader: header lines are skipped, every other line must be a colour record; the
// entries read have replacement 0 when the line gives none.
ColorSetTextResult parse_appended_color_set_text(const char* data, size_t size,
                                                 std::vector<ParsedColorSet::Entry>* out);
// The entries with their names, and the set rebuilt from entries in that order with their
// orders (the layout and the flags kept); false, nothing changed, when memory runs out.
std::vector<ParsedColorSet::Entry> color_set_entries();
bool rebuild_color_set(const std::vector<ParsedColorSet::Entry>& entries, const std::vector<SInt32>& orders);
// The parsed set becomes the current one (order by position, changes as its file said, unlocked).
bool replace_color_set(const ParsedColorSet& set);
// Entries added at the end; the layout grows once after them. False (nothing changed) when the
// result would be too large or memory runs out.
bool append_to_color_set(const std::vector<ParsedColorSet::Entry>& entries);
// An empty set with the new-set layout, its changes set.
bool make_empty_color_set();

// What the file operations ask of the program above.
struct ColorSetServices {
    // The folder of the user's colour sets (made when missing) and the default file's name.
    std::string (*folder)() = nullptr;
    std::string (*default_name)() = nullptr;
    // The set shipped with the program, that a first start copies; empty when none.
    std::string (*shipped_file)() = nullptr;
    // The open and save dialogs; false when cancelled.
    bool (*choose_file)(std::string* path) = nullptr;
    bool (*choose_save_file)(const std::string& default_name, std::string* path) = nullptr;
    // Alerts: 294 with the line number, 605 with the file's name, 545 (the answer) with the
    // set's name, 11, and 287 (the set is locked).
    void (*syntax_alert)(long line) = nullptr;
    void (*file_alert)(const std::string& name) = nullptr;
    short (*replace_alert)() = nullptr;
    void (*memory_alert)() = nullptr;
    void (*locked_alert)() = nullptr;
    // The display name of a name read from a file.
    std::string (*display_name)(const std::string& name) = nullptr;
    // The set changed: the palette redraws.
    void (*changed)() = nullptr;
    // Alert 183, asking before a swatch is deleted: true to delete.
    bool (*delete_alert)() = nullptr;
    // Alert 457: the set holds no colours to posterize with.
    void (*empty_alert)() = nullptr;
};
void install_color_set_services(const ColorSetServices* services);
// The default file's path; empty while no services say it.
std::string color_set_default_path();

// The set read from the file at path, or (empty path) from a file the user chooses, which
// then becomes the default file too; true when the set was replaced or appended to.
bool read_color_set(const std::string& path);
bool open_existing_color_set();
bool append_color_set(const std::string& path);
bool append_existing_color_set();
// Writes the set to the default file, or to a file the user names; true when written.
bool save_color_set(bool to_default);
// A changed set is saved to the default file; false when that fails.
bool test_color_set_changes();
bool new_color_set();
// Start-up: the default file read, copied first from the shipped set when the user has none.
bool load_default_color_set();
// The commands' operations by name, and the script commands "open_color_set" (token 122, the
// file's name; a played one reads that file of the colour-set folder) and "new_color_set" (118).
void install_color_set_operations();
struct session_channel;
struct token_header;
bool proc_color_set_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_new_color_set(short mode, session_channel* c, token_header* h, char** text, bool alternate);
// "add_color" (token 119): adds the current colour when played.
bool proc_add_color_to_color_set(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_color_set_scripts();
