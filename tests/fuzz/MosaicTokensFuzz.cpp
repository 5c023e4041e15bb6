// Hostile mosaic script input: after a selector byte, the text up to a zero byte is read as a
// "lay_tiles", "erase_tiles" or "color_tiles" line with its continuation lines and made a token;
// the bytes after it are a stream chunk read token by token. Every token is written as text,
// listed and played on a document without pixels: point counts no outline holds are refused
// before anything is made, no read passes a token's end, and every tile played has a closed
// outline and outset of a count it can hold.
#include <cstdlib>
#include <string>

#include "TokenHandlerFuzz.h"
#include "document/canvas/Canvas.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "effects/mosaic/TileBoundary.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

const FuzzedHandler kHandlers[3] = {{kMosaicLaidToken, proc_lay_tiles},
                                    {kMosaicRemovedToken, proc_erase_tiles},
                                    {kMosaicRecolouredToken, proc_color_tiles}};

script_handler handler_of(short token) {
    for (const FuzzedHandler& e : kHandlers)
        if (e.token == token) return e.handler;
    return kHandlers[UInt16(token) % 3].handler;
}

void handle(session_channel* c, token_header* h, long start) {
    script_handler handler = handler_of(h->token);
    handler(kScriptTokenToText, c, h, nullptr, false);
    session_address(c, start);
    handler(kScriptListElements, c, h, nullptr, false);
    session_address(c, start);
    handler(kScriptPlay, c, h, nullptr, false);
}

void check_and_clear(canvas* doc) {
    while (!emptyqueue(&doc->mosaic_tiles)) {
        auto* t = reinterpret_cast<mosaic_tile*>(doc->mosaic_tiles.next);
        if (!t->outline || !t->outset) std::abort();
        for (const tile_boundary* o : {t->outline, t->outset}) {
            if (o->count < 1 || o->count > kTileBoundaryMaxPoints) std::abort();
            const tb_point* p = tb_points(o);
            if (p[o->count].x != p[0].x || p[o->count].y != p[0].y) std::abort();
        }
        if (t->outline->count < 2) std::abort();
        remqueue(&t->link);
        free_mosaic_tile(t);
    }
    while (!emptyqueue(&doc->mosaic_attributes)) {
        queue* q = doc->mosaic_attributes.next;
        remqueue(q);
        free_mosaic_attributes(reinterpret_cast<mosaic_attributes*>(q));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    static canvas* doc = [] {
        init_mosaic_allocation();
        canvas* c = new canvas;
        c->is_document = 1;
        c->height = 300;
        c->width = 200;
        c->undo_off = 1;  // plays without undo records: the document has no pixels to save
        initqueue(&c->mosaic_tiles);
        initqueue(&c->mosaic_attributes);
        return c;
    }();
    canvas::main_buffer = doc;
    static char text[1 << 16];
    ochan = fmemopen(text, sizeof text, "w");

    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t zero = input.find('\0');
    fuzz_text_to_tokens(input.substr(0, zero), kHandlers[data[0] % 3].handler, handle);
    check_and_clear(doc);
    if (zero != std::string::npos)
        fuzz_read_tokens(reinterpret_cast<const uint8_t*>(input.data()) + zero + 1, input.size() - zero - 1, handle);
    check_and_clear(doc);
    std::fclose(ochan);
    ochan = nullptr;
    return 0;
}
