// The current document a benchmark works on: a fresh tile pool, the selection's document
// services installed, a view of the whole picture, no undo.
#pragma once

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"

// A fresh tile pool and the selection's document services (and those more adds), before a
// benchmark makes its pictures.
inline void start_bench_tiles_and_services(void (*more)(DocumentServices&) = nullptr) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    ITileManager::instance()->SetPhysicalMemoryUsage(80);
    DocumentServices services{};
    install_selection_document_services(services);
    if (more) more(services);
    install_document_services(&services);
}

inline canvas* make_bench_document(short height, short width,
                                   void (*more)(DocumentServices&) = nullptr) {
    static char edit_area;
    start_bench_tiles_and_services(more);
    canvas* doc = make_picture(height, width, "", 0x00FFFFFF, false);
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&edit_area);
    doc->view_rect = {0, 0, height, width};
    doc->undo_off = 1;
    canvas::main_buffer = doc;
    return doc;
}
