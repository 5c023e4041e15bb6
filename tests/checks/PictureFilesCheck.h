// The picture files check of the running program: from the main loop's waits it makes a
// document through File > New, lays colour stripes on it and saves it through File > Save As as
// TIFF, BMP, PCX and Targa files (each read back: its size probed and its pixels as the
// document's), opens a damaged BMP through File > Open (its alert read), closes the document
// and opens a BMP another writer made, whose pixels the screen shows. Each step's screen grab
// goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_picture_files_check(const std::string& folder);
bool picture_files_check_passed();
