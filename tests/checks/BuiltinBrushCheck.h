// The built-in brush plug-ins in the running program, started from the build's own plug-in
// folder: it makes a document, fills it grey with the paint bucket, opens the General section,
// takes the brush in red, picks the Plug-in method category (whose varieties are the built-in
// plug-in brushes) and Glow, which locks its module; paints a pen stroke with pressure that the
// glow lightens towards red (grabbed, pixels read) and takes Undo back to grey; picks Hue and
// Saturation (the glow module is unlocked, the hue module locked), paints and undoes again, and
// takes a shipped variant, which unlocks the hue module. It says what it saw and quits.
#pragma once

#include <string>

// The build's folder is named to the program by prepare_plugin_brush_check.
void start_builtin_brush_check(const std::string& folder);
bool builtin_brush_check_passed();
