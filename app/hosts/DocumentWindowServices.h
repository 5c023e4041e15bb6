// What the document windows and document creation ask of the shell, the menus and the files,
// with the tools' share: start-up installs them all at once.
#pragma once

#include <string>

void install_document_window_services();
// The reading and writing of document files by their kind, with the shell's alerts and its
// picture reader and writer behind the PNG and JPEG kinds (install_document_window_services
// installs it too).
void install_document_file_kinds();
// The document windows' zoom slider: the classic slider with the shell's number texts.
void install_zoom_slider_services();
// The Place dialog's share of the shell, the tools and the menus.
void install_place_image_services();

class canvas;
class TKVStringUTF8;
class IFileDialogLocations;

// A document file read by its kind into a document without a window; with an empty path the
// Open dialog asks for it. Null when nothing was read (after the reader's alert when told to
// report) or when the file is open already, its window then brought forward. reverting reads
// the file again into the current document.
canvas* read_file(const TKVStringUTF8& path, bool reverting, bool report_errors,
                  const TKVStringUTF8* name, const unsigned char* prompt = nullptr);
// The document file the user picks in the Open dialog, which starts where `where` says and
// remembers the folder chosen there; over native files alone when told. Empty when none.
std::string chosen_document_path(const unsigned char* prompt, IFileDialogLocations& where, bool native_only);
// The file at path read into a new document without a window, also when it is open in one;
// none when it cannot be read.
canvas* read_path_copy(const std::string& path, bool report_errors);
// The file the user picks read into a new document without a window, also when the file is open
// in a window (what is saved in it is read); none when nothing was picked or it cannot be read.
canvas* read_file_copy(const unsigned char* prompt);
// The Open dialog with the prompt, then the chosen document opened in its window.
void open_document_asking(const unsigned char* prompt);
// The Save dialog, then the document written in the kind chosen; a write that fails (after its
// alert) asks again, a cancel leaves the document as it was. True when written.
bool save_as(canvas* doc);
// The document to its own file (Save As when it has none or when told to, or when writing
// fails). True when written.
bool write_file(canvas* doc, bool force_dialog, bool save_alpha, bool interactive);
