/*
 * Forwards each open or print request to the one installed opener, answering noErr while none is
 * set.
 */
#include "fileio/open/FileOpener.h"

namespace {
DocumentFileOpener gOpener = nullptr;
}  // namespace

void install_document_file_opener(DocumentFileOpener opener) { gOpener = opener; }

OSErr open_document_file(const FSRef& file, bool print, bool launch, bool* ask) {
    return gOpener ? gOpener(file, print, launch, ask) : OSErr(noErr);
}
