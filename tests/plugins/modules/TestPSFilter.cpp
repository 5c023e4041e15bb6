// The test filter of the property-list interface, a shared object with its list in the resource
// file beside it. It calls back into the host only through its block's procedures, and reads
// the current resource file through the program's resource calls.
#include <unistd.h>

#include <cstring>

#include "platform/resources/Resources.h"
#include "tests/plugins/modules/TestPSFilterBlock.h"

namespace {

void count(test_filter_block& b, intptr_t* data) {
    b.calls_seen = data ? ++*data : -1;
    if (!getcwd(b.folder, sizeof b.folder)) b.folder[0] = 0;
    b.resource_file = CurResFile();
    b.name_found = Get1Resource('PiPL', 16000) != nullptr;
    if (b.go_to_folder && chdir(b.go_to_folder) != 0) b.folder[0] = 0;
    if (b.use_resource_file) UseResFile(b.use_resource_file);
}

void callbacks(test_filter_block& b) {
    if (b.progress) b.progress(1, 4);
    if (b.abort) b.aborted = b.abort();
    if (b.space) b.space_answer = b.space();
    intptr_t word = 0;
    if (b.host) b.host(7, &word);
    if (b.handles) {
        Handle h = b.handles->new_handle(16);
        b.handles->set_size(h, 32);
        b.handle_size = b.handles->get_size(h);
        Ptr p = b.handles->lock(h, true);
        std::memset(p, 0x5A, 32);
        b.handle_kept = uint8_t(p[31]);
        b.handles->unlock(h);
        b.handles->dispose_handle(h);
    }
    if (b.buffers) {
        PSBufferID buffer = nullptr;
        b.buffer_error = b.buffers->allocate(8, &buffer);
        Ptr p = b.buffers->lock(buffer, false);
        if (p) {
            std::memset(p, 0x33, 8);
            b.buffer_kept = uint8_t(p[7]);
        }
        b.buffers->unlock(buffer);
        b.buffers->free(buffer);
        // A handle that is no buffer is refused.
        Handle other = b.handles ? b.handles->new_handle(8) : nullptr;
        b.foreign_lock = b.buffers->lock(other, false);
        if (b.handles) b.handles->dispose_handle(other);
    }
    if (b.colors) {
        b.converted =
            PSColorServicesInfo{kPSConvertColor, kPSSpaceRGB, kPSSpaceHSB, {255, 0, 0, 0}, nullptr};
        b.colors(&b.converted);
    }
    if (b.display) {
        // Two by two planar pixels: red, green and blue planes of four bytes each.
        uint8_t planes[12] = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30};
        const PSPixelMap map{1, {0, 0, 2, 2}, 3, 2, 1, 4, planes};
        const PSRect rect{0, 0, 2, 2};
        b.display_error = b.display(&map, &rect, 1, 1, nullptr);
    }
}

void invert(test_filter_block& b) {
    for (int32_t y = 0; y < b.rows; ++y)
        for (int32_t x = 0; x < b.columns; ++x)
            for (int32_t p = 0; p < b.planes; ++p) {
                uint8_t& v = b.strip[y * b.row_bytes + x * b.column_bytes + p * b.plane_bytes];
                v = uint8_t(255 - v);
            }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void TestFilterMain(int16_t selector, void* block,
                                                                      intptr_t* data,
                                                                      int16_t* result) {
    test_filter_block* b = static_cast<test_filter_block*>(block);
    *result = 0;
    if (!b) return;
    switch (selector) {
        case kTestFilterCount:
            count(*b, data);
            break;
        case kTestFilterCallbacks:
            callbacks(*b);
            break;
        case kTestFilterCannotRun:
            *result = -30900;
            break;
        case kTestFilterInvert:
            invert(*b);
            break;
        default:
            *result = -1;
            break;
    }
}
