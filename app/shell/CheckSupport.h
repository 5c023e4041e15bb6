// What the program's own start-up checks share: their report lines, the document they work on,
// menu picks made as clicks in the menu bar, and the Edit menu's undo item.
#pragma once

#include <memory>
#include <string>

#include "platform/core/MacTypes.h"
#include "platform/testing/Answerer.h"

class canvas;

// One line of a check's report on the standard output.
void check_say(const std::string& line);

// The current document, once it has its window's edit area.
canvas* check_document();

// A menu pick as the user makes it: fresh answers that pick item from the menu (and accept the
// New dialog), then a click on the menu's title. False when the menu bar has no such menu.
bool check_pick_menu(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
                     const std::string& item);

// The Edit menu's item that starts with "Undo", as it is named now.
std::string check_undo_item();

// The global screen point of a picture point of the document.
Point check_global_point(canvas* doc, int x, int y);

// The end of a check: no more waits watched, the answers let go, the document counted as
// unchanged, "<name> check passed." or "failed." said, and the program asked to quit.
void check_finish(const std::string& name, bool passed, std::unique_ptr<DialogAnswerer>& answers);
