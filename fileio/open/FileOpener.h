// Opening or printing a document file the program was handed (by an open or print event).
#pragma once

#include "platform/files/Files.h"

// Opens (or prints) the file. launch: it is the document the program was started with. ask is
// shared by the files of one request; the opener may clear it to ask the user no more.
typedef OSErr (*DocumentFileOpener)(const FSRef& file, bool print, bool launch, bool* ask);
// The document layer installs the real opener at start-up; without one nothing is opened.
void install_document_file_opener(DocumentFileOpener opener);
OSErr open_document_file(const FSRef& file, bool print, bool launch, bool* ask);
