// The cursor the program shows: a number, 4 the busy cursor and -1 the ordinary arrow. Until a
// window system draws cursors, the number is only kept.
#pragma once

#include "document/DocumentServices.h"

namespace Vexlo::Lumivar {

class CCursor {
public:
    enum : int { kArrow = -1, kBusy = 4 };

    static void set_cursor(int id, bool = false, unsigned long* = nullptr) { current_ = id; }
    static int current() { return current_; }

private:
    inline static int current_ = kArrow;
};

}  // namespace Vexlo::Lumivar

// Fills the document services that the tools answer.
void install_tool_document_services(DocumentServices& s);
