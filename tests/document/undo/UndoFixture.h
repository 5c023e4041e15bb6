// Documents on a fresh tile pool with a fresh pool of undo records.
#pragma once

#include <vector>

#include "document/DocumentFixture.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"

// Takes care of the lifetime of documents made through Doc: they are noted in docs and disposed in
// TearDown while the undo records and the tile pool still exist. SetUp sets max_undo_vector before
// init_undo_vector, which makes the record pool.
class UndoTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
    }
    void TearDown() override {
        // Cleared before the loop, so that the current document does not point at a canvas already
        // disposed.
        canvas::main_buffer = nullptr;
        for (canvas* c : docs) dispose_picture(c);
        docs.clear();
        install_undo_services(nullptr);
        dispose_undo_vector();
        max_undo_vector = 5;
        DocumentTest::TearDown();
    }
    canvas* Doc(short h = 240, short w = 240, UInt32 fill = 0) {
        canvas* c = Current(h, w, fill);
        docs.push_back(c);
        return c;
    }
    layer* Layer(canvas* c, short h, short w, UInt32 fill) {
        layer* l = make_picture_scrap(h, w, fill);
        c->AppendChild(l);
        return l;
    }
    static int Count(queue* list) { return countqueue(list); }
    static undo_stack_entry* Newest(canvas* c) { return newest_entry(&c->undo_queue); }

    std::vector<canvas*> docs;
};
