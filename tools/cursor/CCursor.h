// The one cursor manager: every cursor is shown by number (-1 the arrow, 4 the busy cursor,
// 155 the brush ghost's). Cursor images are the program's 'CURS' and 'crsr' resources, loaded on
// first use and kept; a number without an image shows the arrow for good. Any cursor but the
// ghost's first has the current tool erase its brush ghost.
#pragma once

#include <map>
#include <vector>

#include "document/DocumentServices.h"
#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar {

class CCursor {
public:
    enum : int { kArrow = -1, kBusy = 4, kGhost = 155 };

    static CCursor* set_default();
    static void set_cursor(int id, bool color = false, unsigned long* tint = nullptr);
    static void set_supress_cursor_change(bool on) { set_default()->suppressChange = on; }
    // Keeps the cursor asked for now; the pop shows it again (the arrow when nothing is kept),
    // so that a long run's busy cursor gives way to whatever showed before it.
    static void push_cursor();
    static void pop_cursor();

    // The image shown for an id: the id itself when it has one, else the arrow (-1).
    static int find_cursor(int id);
    // Whether a colour image exists for the id; a missing one is looked for again next time.
    static bool find_color_cursor(int id);

    // The id last asked for, and what is on screen: the id whose image shows (the arrow for
    // an id without one), whether it is the colour one and its tint.
    static int current() { return set_default()->asked; }
    static int current_image() { return set_default()->shown; }
    static bool current_is_color() { return set_default()->shownColor; }
    static unsigned long current_tint() { return set_default()->shownTint; }

    // Shows an image on screen (the platform's cursors; installed at start-up).
    typedef void (*ShowProc)(int id, bool color, unsigned long tint);
    static void SetShowProc(ShowProc proc) { set_default()->show = proc; }

private:
    bool suppressChange = false;
    std::map<int, int> cursorCache;
    std::map<int, unsigned long> colorCursorCache;  // id to its last tint
    int asked = kArrow;
    int shown = kArrow;
    bool shownColor = false;
    unsigned long shownTint = 0;
    ShowProc show = nullptr;
    struct Kept {
        int id;
        bool color;
        unsigned long tint;
    };
    std::vector<Kept> kept;
};

inline void set_wait_cursor() { CCursor::set_cursor(CCursor::kBusy, false, nullptr); }
inline void set_arrow_cursor() { CCursor::set_cursor(CCursor::kArrow, false, nullptr); }

}  // namespace Vexlo::Lumivar

// Fills the document services that the tools answer.
void install_tool_document_services(DocumentServices& s);
// Installs what the edit area's redraw asks of the current tool.
void install_tool_edit_window_services();
