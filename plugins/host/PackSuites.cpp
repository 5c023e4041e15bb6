/*
 * Gives plug-ins two tables of calls: one for output-preview entries and the install folder, one
 * for exporting a part of the composite. The picture calls of the second go through
 * zvtCreatePictureFromFloaterPart, which renders a rectangle into a new picture, and then hand it
 * to an entry of the shared pack_services record. The picture is disposed here afterwards, unless
 * a preview control has taken it. Entries are looked up at the time of the call, so a service
 * installed after a table was built is still found.
 */
#include "plugins/host/PackSuites.h"

#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "plugins/host/PictureSuite.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"

namespace {

constexpr UInt32 kClearMask = 0x40000000u;
constexpr short kGIFResolution = 5;

struct export_kind {
    PPFileType type;
    const char* extension;
    short file_type;
};
// A type has to be listed here to be rendered at all: kind_of answers null for others, which ends
// in kNotImplementedErr. The lookup compares types, so the order of the rows is free.
constexpr export_kind kKinds[] = {{kPackJPEG, ".jpg", 9}, {kPackGIF, ".gif", 8}, {kPackTIFF, ".tif", 2}};

const export_kind* kind_of(PPFileType type) {
    for (const export_kind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

pack_services& svc() { return pack_services_installed(); }

AIErr add_output_preview(void* plugin_ref, const AddOutputPreviewData* data) {
    if (!data || !data->name) return kBadParameterErr;
    add_AIplugin(gPluginID, gPluginType, kEntryOutputPreview, L"", data->name, nullptr, 8, 0, plugin_ref, 0);
    return kNoErr;
}

// The service fills a 16-bit volume while the suite answers in 32 bits, so both numbers pass
// through locals. These start at 0, which is the answer, with kNoErr, when no install_folder entry
// is set. Either output may be null, and base_volume and base_directory rely on that.
AIErr base_folder(int32_t* volume_out, int32_t* directory_out) {
    int16_t volume = 0;
    int32_t directory = 0;
    if (svc().install_folder) svc().install_folder(&volume, &directory);
    if (volume_out) *volume_out = volume;
    if (directory_out) *directory_out = directory;
    return kNoErr;
}
AIErr base_volume(int32_t* out) { return base_folder(out, nullptr); }
AIErr base_directory(int32_t* out) { return base_folder(nullptr, out); }

// The temporary pictures of the previews and the colour table, named "Tmp" in no folder.
const unsigned char kTmpName[] = "\003Tmp";

// The empty folder adds no slash, so a GIF part gets the path "Tmp.gif".
AIErr part(void* layer, const PackRect* rect, PPFileType type, canvas** out) {
    return zvtCreatePictureFromFloaterPart(layer, "", kTmpName, type, rect, out);
}

// The untyped options are read as the struct that belongs to type, so the caller must pass a
// matching pair. Null is refused for JPEG and GIF even when no service is installed; TIFF takes no
// options and accepts it.
AIErr set_export_options(PPFileType type, const void* options) {
    switch (type) {
        case kPackJPEG:
            if (!options) return kBadParameterErr;
            if (svc().set_jpeg_options) {
                const auto* o = static_cast<const JPEGPackOptions*>(options);
                svc().set_jpeg_options(o->quality, o->smoothing, o->progressive != 0);
            }
            return kNoErr;
        case kPackGIF:
            if (!options) return kBadParameterErr;
            if (svc().set_gif_options) {
                const auto* o = static_cast<const GifOptions*>(options);
                svc().set_gif_options(o->bits, o->interlace != 0, o->dither != 0, o->transparent != 0,
                                      o->web_background != 0, o->global_table != 0);
            }
            return kNoErr;
        case kPackTIFF:
            return kNoErr;
        default:
            return kNotImplementedErr;
    }
}

AIErr export_picture(void* layer, const char* folder, const unsigned char* name, PPFileType type,
                     const PackRect* rect) {
    // The empty folder that part() uses is refused here, because this picture is really written to
    // its path.
    if (!folder || !*folder) return kBadParameterErr;
    canvas* picture = nullptr;
    if (AIErr e = zvtCreatePictureFromFloaterPart(layer, folder, name, type, rect, &picture)) return e;
    // Only 0 counts as written, so the -1 used without a writer becomes kCantErr. The picture is
    // disposed on both outcomes.
    const short written = svc().write_picture ? svc().write_picture(picture) : short(-1);
    dispose_picture(picture);
    return written == 0 ? kNoErr : kCantErr;
}

AIErr preview_gif(void* layer, const PackRect* rect, const GifOptions* options) {
    if (!options) return kBadParameterErr;
    canvas* picture = nullptr;
    if (AIErr e = part(layer, rect, kPackGIF, &picture)) return e;
    // The bits value is passed on as it is, and a value of 9 also turns on the use_color_set
    // argument.
    if (svc().gif_preview)
        svc().gif_preview(picture, options->bits, options->bits == 9, kGIFResolution, options->dither != 0,
                          options->transparent != 0, options->web_background != 0, kClearMask);
    dispose_picture(picture);
    return kNoErr;
}

// Begins a colour table shared by several parts: this call comes first, then add_to_popularity for
// each part, then clear_color_table.
AIErr init_color_table() {
    if (svc().start_color_table) svc().start_color_table();
    return kNoErr;
}

AIErr add_to_popularity(void* layer, const PackRect* rect) {
    canvas* picture = nullptr;
    if (AIErr e = part(layer, rect, kPackGIF, &picture)) return e;
    const int result = svc().add_to_color_table ? svc().add_to_color_table(picture) : 0;
    dispose_picture(picture);
    return AIErr(result);
}

AIErr clear_color_table() {
    if (svc().end_color_table) svc().end_color_table();
    return kNoErr;
}

// On success the picture belongs to the control that make returned and must not be disposed here.
// When make returns null the picture is still ours and is disposed, so a make that fails has to
// leave it alone.
AIErr preview_control(void* layer, const PackRect* rect, void* dialog, int16_t item, void** out,
                      void* (*make)(canvas*, void*, short), PPFileType type) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    if (!make) return kNotImplementedErr;
    canvas* picture = nullptr;
    if (AIErr e = part(layer, rect, type, &picture)) return e;
    *out = make(picture, dialog, item);
    if (!*out) {
        dispose_picture(picture);
        return kOutOfMemoryErr;
    }
    return kNoErr;
}

AIErr jpeg_control(void* layer, const PackRect* rect, void* dialog, int16_t item, void** out) {
    return preview_control(layer, rect, dialog, item, out, svc().jpeg_preview_control, kPackJPEG);
}
AIErr gif_control(void* layer, const PackRect* rect, void* dialog, int16_t item, void** out) {
    return preview_control(layer, rect, dialog, item, out, svc().gif_preview_control, kPackGIF);
}

void* contents_manager() { return svc().contents_manager ? svc().contents_manager() : nullptr; }

ZVTOutputPreviewSuite* g_output_preview = nullptr;
ZVTLumivarPackSuite* g_pack = nullptr;

}  // namespace

// The record is built on the first call with its entries null. Start-up fills it through the
// returned reference, and svc() reads the same object.
pack_services& pack_services_installed() {
    static pack_services s;
    return s;
}

bool is_plain_export_name(const unsigned char* name) {
    if (!name || name[0] == 0) return false;
    // The first byte is the length, so only that many bytes are searched and no closing NUL is
    // needed. The dot names are matched by exact length: ".." is refused, while "..a" with length
    // 3 passes.
    const size_t n = name[0];
    const char* text = reinterpret_cast<const char*>(name + 1);
    if (std::memchr(text, '/', n) || std::memchr(text, '\0', n)) return false;
    return !((n == 1 && text[0] == '.') || (n == 2 && text[0] == '.' && text[1] == '.'));
}

AIErr zvtCreatePictureFromFloaterPart(void* layer, const std::string& folder, const unsigned char* name,
                                      PPFileType type, const PackRect* rect, canvas** out) {
    // Cleared before the other checks, so a failing call leaves null in the caller's pointer.
    if (out) *out = nullptr;
    if (!layer || !rect || !out) return kBadParameterErr;
    const export_kind* kind = kind_of(type);
    if (!kind) return kNotImplementedErr;
    // A name taken from a document never leads out of the folder.
    if (!is_plain_export_name(name)) return kBadParameterErr;
    // The rectangle includes its last row and column: top 0 and bottom 99 make 100 rows. The sizes
    // are worked out in 32 bits and checked against the limit before they are narrowed to short
    // below.
    const int32_t rows = int32_t(rect->bottom) - rect->top + 1, columns = int32_t(rect->right) - rect->left + 1;
    if (rows < 1 || columns < 1 || rows > kMaxPictureSide || columns > kMaxPictureSide) return kBadParameterErr;
    // Folder "out" with the name "a" and the JPEG type gives "out/a.jpg"; a folder already ending
    // in a slash gets no second one.
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path.append(reinterpret_cast<const char*>(name + 1), name[0]);
    path += kind->extension;
    canvas* picture = make_picture(short(rows), short(columns), TKVStringUTF8(path), 0x00FFFFFF, false);
    // A picture can exist without a usable pixel plane, and then it still has to be disposed.
    if (!picture || !picture->pd.valid()) {
        if (picture) dispose_picture(picture);
        return kOutOfMemoryErr;
    }
    // Rows are asked in the layer's own coordinates: the composite suite adds its origin.
    // The document itself stands for all of its layers.
    const bool document = layer == static_cast<void*>(canvas::main_buffer);
    const auto* l = document ? nullptr : static_cast<cruiser*>(layer);
    const int32_t dv = l ? l->origin_v : 0, dh = l ? l->origin_h : 0;
    // The result of each row request is not looked at. A row outside the document comes back as
    // 0xFFFFFFFF, and the same starting value stands when the request is refused before the buffer
    // is filled.
    std::vector<uint32_t> row(size_t(columns), 0xFFFFFFFFu);
    for (int32_t i = 0; i < rows; ++i) {
        // The rectangle is in document coordinates. With top 120 and a layer origin_v of 100 the
        // first request is for row 20, and the composite call adds the 100 back.
        zvtGetCompositeRow(document ? nullptr : layer, int16_t(rect->top + i - dv), int16_t(rect->left - dh),
                           int16_t(columns), row.data());
        RIP_pb_put(picture->pd.get(), short(i), 0, short(columns), row.data());
    }
    picture->file_type->SetFileType(kind->file_type);
    *out = picture;
    return kNoErr;
}

const ZVTOutputPreviewSuite* zvtOutputPreviewInit() {
    if (!g_output_preview)
        g_output_preview = new (std::nothrow) ZVTOutputPreviewSuite{add_output_preview, base_volume, base_directory};
    return g_output_preview;
}

const ZVTLumivarPackSuite* zvtLumivarPackInit() {
    // The table is made on the first request and kept. If the allocation fails the answer is null,
    // and the next request tries again.
    if (!g_pack)
        g_pack = new (std::nothrow) ZVTLumivarPackSuite{
            // The entries are matched to the struct's members by position. jpeg_control and
            // gif_control have the same signature, so swapping them would still compile.
            set_export_options, export_picture, preview_gif, init_color_table, add_to_popularity,
            clear_color_table,  jpeg_control,   gif_control, contents_manager};
    return g_pack;
}
