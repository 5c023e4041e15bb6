// The start-up hook check: once start-up is done, whether the service records it names were
// filled in by the program's own set-up (each row one member), said per missing member.
#pragma once

void hook_check();
bool hook_check_passed();
