// The text object of a text layer, as far as the layer that owns it needs: it is destroyed
// with the layer.
#pragma once

#include "document/DocumentServices.h"

class CText {
public:
    virtual ~CText() = default;
};

void install_text_document_services(DocumentServices& s);
