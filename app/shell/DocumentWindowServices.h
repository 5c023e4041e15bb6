// What the document windows and document creation ask of the shell, the menus and the files,
// with the tools' share: start-up installs them all at once.
#pragma once

void install_document_window_services();
// The document windows' zoom slider: the classic slider with the shell's number texts.
void install_zoom_slider_services();
// The Place dialog's share of the shell, the tools and the menus.
void install_place_image_services();
