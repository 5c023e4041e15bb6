// Host answers about real document pictures, for engine tests that paint into a document: the
// pictures' sizes, planes, patterns, origins, the program's own pixel and row access (which
// samples through the picture access the test installs) and the undo copies the tests make.
#pragma once

class IPictureDatabase;

struct DocumentUndoCopies {
    IPictureDatabase* planes[5] = {};  // numbered as the planes of a picture; null: none
};

// Installs the answers into the engine's host table; the copies stay the caller's.
void use_document_pictures(DocumentUndoCopies* undo);
