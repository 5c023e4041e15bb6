// Annotations wired into the program: the menu's commands and the toggle's state by name, the
// colour set naming their colours, their drawing in the document redraw and token 87.
#pragma once

struct CompositeServices;

void install_annotation_host();
void install_annotation_composite_services(CompositeServices& s);
