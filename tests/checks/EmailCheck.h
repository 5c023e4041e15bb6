// The running program on the desktop: File > Email Image... opens the "Send Email Dialog" in
// the screen window; a name holding "/" is refused with its message and the dialog comes back;
// a good name with JPEG chosen writes a JPEG copy that a recording "xdg-email", put first on the
// PATH, is handed. Then a reported change of the displays recomputes the monitors and rebuilds
// the framework's interface, and a desktop quit while a movie plays is refused. The grabs go
// to the folder.
#pragma once

#include <string>

void start_email_check(const std::string& folder);
bool email_check_passed();
