#include "editing/text/CText.h"

void install_text_document_services(DocumentServices& s) {
    s.destroy_text = [](CText* t) { delete t; };
}
