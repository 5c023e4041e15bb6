// The document the pack suite's tests cut parts from: grey, 60 x 100, with a red image layer
// over rows 10 to 39 and columns 20 to 59, and a clear layer above it under which the parts are
// taken. It carries its colour-management records, as the program's documents do, and the tile
// store has room for the writers' working memory.
#pragma once

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMDocument.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/support/platform/MemoryTesting.h"

struct PackDocument {
    canvas* doc = nullptr;
    layer* top = nullptr;

    // False when a part of it cannot be had; Dispose undoes what was done either way.
    bool Make() {
        if (!composite_init()) return false;
        saved_services = document_services();
        DocumentServices with_records = saved_services;
        with_records.create_cm_document = []() -> CMDocument* { return new CMDocument; };
        with_records.destroy_cm_document = [](CMDocument* d) { delete d; };
        install_document_services(&with_records);
        restore_services = true;
        TestSetPhysicalMemorySize(256L << 20);
        RIP_pool()->SetPhysicalMemoryUsage(20);
        doc = make_picture(60, 100, TKVStringUTF8(""), 0xFF808080u, false);
        if (!doc) return false;
        canvas::main_buffer = doc;
        layer* red = make_picture_scrap(30, 40, 0xFFFF0000u);
        if (!red) return false;
        red->bounds = Rect{10, 20, 40, 60};
        red->origin_v = 10;
        red->origin_h = 20;
        red->opacity = 0xFFFF;
        doc->AppendChild(red);
        top = make_picture_scrap(60, 100, 0xFF000000u);
        if (!top) return false;
        top->bounds = Rect{0, 0, 60, 100};
        top->opacity = 0xFFFF;
        doc->AppendChild(top);
        return true;
    }
    void Dispose() {
        if (doc) dispose_picture(doc);
        doc = nullptr;
        top = nullptr;
        canvas::main_buffer = nullptr;
        if (restore_services) {
            install_document_services(&saved_services);
            TestSetPhysicalMemorySize(-1);
            restore_services = false;
        }
    }

private:
    DocumentServices saved_services;
    bool restore_services = false;
};
