// The plug-in brush check of the running program, started from a test installation whose list
// names the test brush module: it makes a document, opens the General section, takes the brush,
// picks the Plug-in method category and its "Test Dab" method from the section's pop-ups, which
// locks the module; paints a pen stroke, which the module's dab procedure paints green (grabbed,
// its pixels read); then takes a shipped variant, which unlocks the module. It says what it saw
// and quits.
#pragma once

#include <string>

void prepare_plugin_brush_check(const std::string& installation);
void start_plugin_brush_check(const std::string& folder);
bool plugin_brush_check_passed();
