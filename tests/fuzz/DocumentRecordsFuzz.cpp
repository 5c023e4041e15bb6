// Hostile document blocks: the record readers must skip every damaged record without touching
// memory outside it, and what they kept must be written and read back the same; the preview
// scan must end on every input and give only a thumbnail whose pixels its rectangle covers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "app/resources/ResourceFlippers.h"
#include "color/management/CMDocument.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PackedFrisket.h"
#include "fileio/native/DocumentRecords.h"
#include "fileio/native/EmbeddedPreview.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/MacMemory.h"

namespace {

std::stringstream stream_of(const std::string& bytes) {
    return std::stringstream(bytes, std::ios::in | std::ios::out | std::ios::binary);
}

// A document with the records' owners present and nothing else.
canvas* new_document() {
    canvas* c = new canvas;
    c->is_document = 1;
    c->height = 300;
    c->width = 200;
    c->ruler_info = new ruler_info_record;
    c->guide_info = new guide_info_record;
    initqueue(&c->guide_info->horizontal);
    initqueue(&c->guide_info->vertical);
    c->cm_document = new CMDocument;
    return c;
}

void dispose(canvas* c) {
    free_frisket_queue(&c->friskets);  // no document services free them here
    delete c->cm_document;
    c->cm_document = nullptr;
    c->Dispose();
}

bool read_into(canvas* c, const std::string& bytes) {
    auto in = stream_of(bytes);
    RIFF_IO_Block* b = ri_open(in, 256, 0);
    if (!b) return false;
    read_resources(c, b, false, false, false);
    read_document_flags(c, b);
    read_embedded_profile(c, b);
    ri_close(b);
    return true;
}

std::string rewrite(canvas* c) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    RIFF_IO_Block* b = ro_open(out, 0, 0, 0, 0, false, -1);
    if (!b) std::abort();
    ro_write_header(b);
    write_resources(c, b, false);
    ro_EndResources(b);
    ro_close(b, true);
    return out.str();
}

// The document's paths as the writer packs them.
std::string packed_paths(canvas* c) {
    if (!c->friskets.next || emptyqueue(&c->friskets)) return {};
    Handle h = pack_frisket_queue(&c->friskets, 0, true);
    if (!h) return {};
    std::string out(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return out;
}

bool same_records(canvas* a, canvas* b) {
    return a->paper_color == b->paper_color && pack_annotations(a->annotations) == pack_annotations(b->annotations) &&
           pack_guides(a) == pack_guides(b) && pack_ruler_guide_prefs(a) == pack_ruler_guide_prefs(b) &&
           a->kept_impasto_lighting == b->kept_impasto_lighting &&
           a->autopainting_settings == b->autopainting_settings &&
           packed_paths(a) == packed_paths(b) &&
           a->wrap_mode == b->wrap_mode && a->wrap_around == b->wrap_around;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InstallFlippers();
        return riff_init();
    }();
    if (!ready) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    auto in = stream_of(bytes);
    FSSpec spec{};
    Handle preview = nullptr;
    read_RIFF_preview(in, spec, preview);
    if (preview) {
        SInt16 r[4];
        std::memcpy(r, *preview, 8);
        if (r[0] != 0 || r[1] != 0 || GetHandleSize(preview) != 8 + 4 * Size(r[2]) * r[3])
            std::abort();
        DisposeHandle(preview);
    }

    // A note read as Mac Roman grows as UTF-8 and may be cut when written again: it is left out.
    canvas* first = new_document();
    canvas* second = new_document();
    if (read_into(first, bytes) &&
        (!read_into(second, rewrite(first)) || !same_records(first, second)))
        std::abort();
    dispose(first);
    dispose(second);
    return 0;
}
