// The ChromaScript editor's line and its history, kept apart from the dialog so that the
// editing rules (insertion, moving, deleting, the eight-line history and the quick syntax
// hints) can be exercised without a window, and the stored form of a program ('FSCM' data)
// that the presets file holds.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "color/chroma/ChromaCompiler.h"

enum : short {
    kChromaHistorySlots = 8,
    kChromaLineInset = 4,   // the first element box starts this far right of the line box's left
    kChromaRecordSize = 46, // one element of a stored program
};

// Width in pixels of an element's label as the line draws it.
using chroma_label_width = std::function<short(const element&)>;

// The line being edited.
class ChromaLine {
public:
    std::vector<element> elts;

    // Inserts a copy at position `at` (0 = first, size = end), deselecting the rest and
    // selecting the copy.
    void insert(const element& e, size_t at);
    void append(const element& e) { insert(e, elts.size()); }
    // Removes every selected element; true when any went.
    bool delete_selected();
    void deselect_all();
    // Moves element `from` to insertion point `to` (as insertion_point counts); nothing happens
    // when `to` is directly before or after it. True when the line changed.
    bool move(size_t from, size_t to);
    // Appends the end element unless the line already ends with one.
    void end_line();

    // The insertion point for a mouse at x (line-box coordinates relative to the box's left)
    // and the x of the mark, both as the line is laid out.
    size_t insertion_point(short x, const chroma_label_width& width, short* mark_x) const;
    // The element whose box holds x, or -1.
    int pick(short x, const chroma_label_width& width) const;
    // The left of element i's box (i == size: the end of the line).
    short left_of(size_t i, const chroma_label_width& width) const;
};

// The quick hint of the line: the message (an item of the editor's string list) and the x at
// which to draw it; 0 when there is nothing to say.
struct chroma_hint {
    short message = 0;
    short x = 0;
};
chroma_hint line_syntax_check(const ChromaLine& line, const chroma_label_width& width);

// The eight most recent lines, recalled newest first with Tab.
class ChromaHistory {
public:
    // Copies the line (deselected) into the next slot; an empty line is not saved.
    void save(const std::vector<element>& line);
    // Sets the recall to the newest saved line.
    void init_recall();
    // Exchanges the line with the saved line at the recall position and steps back; a
    // trailing end element is dropped and every element deselected. False with no saved line.
    bool next(std::vector<element>* line);
    short count() const { return n_; }

private:
    std::vector<element> slots_[kChromaHistorySlots];
    short cur_ = 0, n_ = 0, trav_ = 0, first_ = 0, last_ = 0;
};
ChromaHistory& chroma_line_history();

// A stored program: the element count (2 bytes) then 46 bytes an element, in memory order
// (the resource flipper turns it to and from the file's big-endian order).
std::vector<unsigned char> encode_chroma_program(const std::vector<element>& line);
// False (and the line untouched) when the count is negative or the data too short for it;
// labels are cut to 31 characters and list numbers out of 0..4 taken as 0.
bool decode_chroma_program(const unsigned char* data, size_t size, std::vector<element>* line);

// Programs stored by name as 'FSCM' resources of a resource file (the presets file); every
// call makes that file current and puts the current one back. Names are Pascal strings.
constexpr UInt32 kChromaProgramType = 0x4653434Du;  // 'FSCM'
bool chroma_program_exists(short file, const unsigned char* name);
// Replaces a program of that name; false when it could not be written.
bool store_chroma_program(short file, const unsigned char* name, const std::vector<element>& line);
// False when there is none of that name or its data does not hold the count it states.
bool fetch_chroma_program(short file, const unsigned char* name, std::vector<element>* line);
bool remove_chroma_program(short file, const unsigned char* name);
// The stored names (Pascal strings), in the file's order, read without loading any data.
std::vector<std::vector<unsigned char>> chroma_program_names(short file);
