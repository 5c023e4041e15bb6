/*
 * Builds, names, places, copies and tears down the open document and gathers its selected layers.
 * Work owned by other subsystems goes through the table from document_services(), whose entries
 * are tested before use, so an unset one drops that step or gives a null or default result. The
 * constructor readies the queue heads that later code links into, and the destructor undoes this
 * in a fixed order, starting with the outside references to the document. The grid methods pass
 * the document's current width and height to the free grid functions, so the canvas must already
 * have its new size when they are called.
 */
#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/files/KVFile.h"
#include "document/DocumentServices.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/MacWindows.h"

canvas* canvas::main_buffer = nullptr;
void (*canvas::release_selection_records)(canvas*) = nullptr;
void (*canvas::document_destroyed)(canvas*) = nullptr;
canvas* main_drawing_buffer = nullptr;

namespace {

const DocumentServices& svc() { return document_services(); }

// An empty group is still a container and so yields no members, while a picture counts as one only
// when it has children. The kind is tested first because the cast to cruiser_group is valid only
// for those kinds.
bool is_container(cruiser* c) {
    return c->kind == kCruiserGroup ||
           (c->kind == kCruiserPicture && static_cast<cruiser_group*>(c)->HasChildren());
}

// A selected object: a container gives its members instead of itself; a group among them
// comes right after its own members.
void add_selected(TKVPtrArray<cruiser>& out, cruiser* c) {
    if (!is_container(c)) {
        out.AddElem(c);
        return;
    }
    // The children form a ring through the head inside the group itself, so the walk ends on
    // coming back to the head, not on null.
    queue* head = &static_cast<cruiser_group*>(c)->children;
    for (queue* q = head->next; q != head; q = q->next) {
        cruiser* child = cruiser::FromLink(q);
        // Only groups are opened here; a child picture is added as one entry even if it has
        // children. For a group G holding A and a group H with B, the result is A, B, H, and G
        // itself is left out when it is the selected object.
        if (child->kind == kCruiserGroup) add_selected(out, child);
        out.AddElem(child);
    }
}

void collect_selected(TKVPtrArray<cruiser>& out, cruiser_group* g) {
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        // A selected container is not searched again for selected members, since add_selected has
        // already taken them; searching it too would list them twice. Only unselected containers
        // are descended into.
        if (c->selected)
            add_selected(out, c);
        else if (is_container(c))
            collect_selected(out, static_cast<cruiser_group*>(c));
    }
}

void free_records(queue* head) {
    while (!emptyqueue(head)) {
        queue* q = head->next;
        // The record must leave the queue before it is freed, because unlinking uses its own
        // links. The loop then reads head->next afresh.
        remqueue(q);
        if (svc().free_mosaic_record) svc().free_mosaic_record(q);
    }
}

}  // namespace

namespace {

struct SaveType {
    OSType type;
    const char* extension;
};
// The position in this table is the save type less one, so entries may not be reordered: GIFf at
// index 7 is save type 8. type2sot searches the same table, which keeps both directions in
// agreement.
constexpr SaveType kSaveTypes[] = {
    {FOUR_CHAR_CODE("RIFF"), ".rif"}, {FOUR_CHAR_CODE("TIFF"), ".tif"},
    {FOUR_CHAR_CODE("PNGf"), ".png"}, {FOUR_CHAR_CODE("8BPS"), ".psd"},
    {FOUR_CHAR_CODE("BMP "), ".bmp"}, {FOUR_CHAR_CODE("PCX "), ".pcx"},
    {FOUR_CHAR_CODE("TPIC"), ".tga"}, {FOUR_CHAR_CODE("GIFf"), ".gif"},
    {FOUR_CHAR_CODE("JPEG"), ".jpg"}, {FOUR_CHAR_CODE("EPSF"), ".eps"},
    {FOUR_CHAR_CODE("PICT"), ".pct"},
};
constexpr short kSaveTypeCount = short(sizeof kSaveTypes / sizeof kSaveTypes[0]);

}  // namespace

OSType LmvrFileType::sot2type(short save_type) {
    return save_type >= 1 && save_type <= kSaveTypeCount ? kSaveTypes[save_type - 1].type
                                                         : FOUR_CHAR_CODE("????");
}

short LmvrFileType::type2sot(unsigned long type) {
    for (short i = 0; i < kSaveTypeCount; ++i)
        if (kSaveTypes[i].type == type) return short(i + 1);
    return -1;
}

void LmvrFileType::SetFileType(short type) {
    save_type = type;
    // The program's own creator code; the types are the user's domain.
    constexpr SInt16 kUserDomain = -32768;
    // The LmvrFileType constructor also comes through here, before any window is set, and then
    // only the number is stored.
    if (use_proxy && window)
        SetWindowProxyCreatorAndType(window, FOUR_CHAR_CODE("DED1"), sot2type(type), kUserDomain);
}

void LmvrFileType::SetWindow(OpaqueWindowPtr* w, bool proxy) {
    window = w;
    // Without a window the proxy flag is forced off. Setting the current type again afterwards
    // gives a newly attached window its creator and type at once.
    use_proxy = w && proxy;
    SetFileType(save_type);
}

const char* LmvrFileType::sot2ext(short save_type) {
    return save_type >= 1 && save_type <= kSaveTypeCount ? kSaveTypes[save_type - 1].extension : "";
}

canvas::canvas() {
    // These heads must be initialised before anything is linked or walked, since an empty queue is
    // a head linked to itself. marquee_edges is not among them and keeps the null links of its
    // declaration.
    initqueue(&undo_queue);
    initqueue(&redo_queue);
    initqueue(&mosaic_tiles);
    initqueue(&mosaic_attributes);
    initqueue(&mask_list);
    initqueue(&edges);
    initqueue(&free_edges);
    file_type = new LmvrFileType;
    if (svc().create_cm_document) cm_document = svc().create_cm_document();
}

bool canvas::SaveGoldenGridSettings(RIFF_Golden_Grid* out) const {
    if (!golden_grid.shown || !out) return false;
    *out = golden_grid_record(golden_grid);
    return true;
}

void canvas::RestoreGoldenGridSettings(const RIFF_Golden_Grid* in) {
    // The conversion also brings the values into range, so a record read from a file cannot leave
    // an out-of-range setting in the document. A null record keeps the present grid.
    if (in) golden_grid = golden_grid_from_record(*in);
}

bool canvas::SaveLayoutGridSettings(RIFF_Layout_Grid* out) const {
    if (!layout_grid.shown || !out) return false;
    *out = layout_grid_record(layout_grid);
    return true;
}

void canvas::RestoreLayoutGridSettings(const RIFF_Layout_Grid* in) {
    if (in) layout_grid = layout_grid_from_record(*in);
}

void (*canvas::grid_controls_changed)() = nullptr;

namespace {
// The hook is optional; the pad, flip and rotate methods call it after the change so that it sees
// the new values.
void grids_followed() {
    if (canvas::grid_controls_changed) canvas::grid_controls_changed();
}
}  // namespace

void canvas::ResizeGoldenGrid(short top, short left, short bottom, short right) {
    resize_golden_grid(golden_grid, width, height, top, left, bottom, right);
}
void canvas::ResizeLayoutGrid(short top, short left, short bottom, short right) {
    resize_layout_grid(layout_grid, width, height, top, left, bottom, right);
}
void canvas::PadGoldenGrid(short top, short left, short bottom, short right) {
    pad_golden_grid(golden_grid, width, height, top, left, bottom, right);
    grids_followed();
}
void canvas::PadLayoutGrid(short top, short left, short bottom, short right) {
    pad_layout_grid(layout_grid, width, height, top, left, bottom, right);
    grids_followed();
}
void canvas::FlipGoldenGrid(bool horizontal) {
    flip_golden_grid(golden_grid, horizontal);
    grids_followed();
}
void canvas::FlipLayoutGrid(bool horizontal) {
    flip_layout_grid(layout_grid, horizontal);
    grids_followed();
}
void canvas::RotateGoldenGrid(double angle, short old_width, short old_height) {
    rotate_golden_grid(golden_grid, angle, width, height, old_width, old_height);
    grids_followed();
}
void canvas::RotateLayoutGrid(double angle, short old_width, short old_height) {
    rotate_layout_grid(layout_grid, angle, width, height, old_width, old_height);
    grids_followed();
}

canvas::~canvas() {
    // This runs before any member is released, so the listener still sees a whole document. The
    // two global pointers are cleared next, so that code called by the later steps cannot reach
    // the dying document through them.
    if (document_destroyed) document_destroyed(this);
    if (main_drawing_buffer == this) main_drawing_buffer = nullptr;
    if (main_buffer == this) main_buffer = nullptr;
    // The frame on show goes back into its frame stack while the document is still whole.
    if (is_document && frame_stack && svc().end_frame_access) svc().end_frame_access(this);
    if (is_document) {
        DeleteEmbeddedCloneSource();
        if (impasto_map && svc().destroy_impasto_map) svc().destroy_impasto_map(this);
        impasto_map = nullptr;
        if (ghost_info && svc().destroy_ghost_info) svc().destroy_ghost_info(this);
        if (wand_info && svc().destroy_wand_info) svc().destroy_wand_info(this);
        if (crop_info && svc().destroy_crop_info) svc().destroy_crop_info(this);
        dispose_undo_queue(&undo_queue);
        dispose_undo_queue(&redo_queue);
        free_records(&mosaic_tiles);
        free_records(&mosaic_attributes);
        if (svc().cleanup_edges) svc().cleanup_edges(this);
        // The mask list's entries are the document's own; nothing else frees them.
        if (svc().free_mask_list) svc().free_mask_list(this);
        if (thumbnails && svc().destroy_thumbnail_container)
            svc().destroy_thumbnail_container(thumbnails);
        thumbnails = nullptr;
        if (frisket_backup_record && svc().destroy_frisket_backup)
            svc().destroy_frisket_backup(this);
        if (release_selection_records) release_selection_records(this);
        frisket_backup_record = nullptr;
        delete file_type;
        file_type = nullptr;
        if (paper_texture) DisposeHandle(paper_texture);
        paper_texture = nullptr;
    } else {
        // Only a document owns these; a canvas made some other way still frees its own.
        delete file_type;
        file_type = nullptr;
    }
    delete ruler_info;
    // The guides hang from queue heads inside guide_info, so they have to go before the record
    // that holds those heads.
    free_guides(guide_info);
    delete guide_info;
    ruler_info = nullptr;
    guide_info = nullptr;
    if (cm_document && svc().destroy_cm_document) svc().destroy_cm_document(cm_document);
    cm_document = nullptr;
}

// The result is a member list that is emptied and refilled on every call, so a reference kept from
// an earlier call changes with the next one. Its pointers are to objects that stay in the layer
// tree.
TKVPtrArray<cruiser>& canvas::GetSelectedLayers() {
    selected_layers.SetElemCount(0);
    collect_selected(selected_layers, this);
    return selected_layers;
}

void canvas::setFileName(const unsigned char* pascal_string) {
    if (!pascal_string) {
        file_name.Empty();
        return;
    }
    file_name.FromPPtr(pascal_string);
}

void canvas::setPathPOSIX(const TKVStringUTF8& path) {
    folder_path = path;
    if (folder_path.Length() < 2) {
        folder_path.Empty();
        return;
    }
    // getFullPathPOSIX joins folder and name with nothing between them, so the slash has to be
    // stored: "/work/art" becomes "/work/art/".
    if (!folder_path.IsCharAt(folder_path.Length() - 1, '/')) folder_path += '/';
}

void canvas::setPathHFS(const TKVString& path) {
    TKVStringUTF8 posix;
    // A failed conversion may have left something in the output; clearing it makes setPathPOSIX
    // store no folder.
    if (TKVFile::ConvertHFStoPOSIX(path, posix) != kKVNoErr) posix.Empty();
    setPathPOSIX(posix);
}

void canvas::setFullPathPOSIX(const TKVStringUTF8& full) {
    const std::string s(full);
    const size_t slash = s.rfind('/');
    if (slash == std::string::npos) {
        setPathPOSIX(TKVStringUTF8());
        setFileName(full);
        return;
    }
    // The slash stays with the folder: "/a/b/c.rif" has its last slash at index 4 and splits into
    // "/a/b/" and "c.rif". A path ending in a slash gives an empty name.
    setPathPOSIX(TKVStringUTF8(s.substr(0, slash + 1)));
    setFileName(TKVStringUTF8(s.substr(slash + 1)));
}

TKVStringUTF8 canvas::getFrame() {
    Rect r;
    if (!window || !svc().get_window_bounds || !svc().get_window_bounds(this, &r))
        return TKVStringUTF8("0,0,0,0");
    // Four 16-bit numbers take at most 6 characters each, with three spaces and the terminator 28
    // in all, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
    return TKVStringUTF8(text);
}

Rect canvas::setFrame(const TKVStringUTF8& text) {
    Rect r{0, 0, 0, 0};
    // The text comes from workspace files: four numbers, each a window coordinate.
    long v[4];
    const char* p = text.StrGet();
    for (long& n : v) {
        char* end;
        // strtol sets errno only on failure and never clears it, so a stale ERANGE would otherwise
        // reject a good number.
        errno = 0;
        n = std::strtol(p, &end, 10);
        // end == p means no number was found. The "0,0,0,0" that getFrame gives without a window
        // stops here at its first comma, and the zero rectangle is returned. Text after the fourth
        // number is ignored.
        if (end == p || errno == ERANGE || n < -32768 || n > 32767) return r;
        p = end;
    }
    const long left = v[0], top = v[1], right = v[2], bottom = v[3];
    // The text runs left, top, right, bottom, but Rect holds top, left, bottom, right.
    r = {short(top), short(left), short(bottom), short(right)};
    if (svc().ensure_visible) svc().ensure_visible(r);
    if (window) {
        // An empty or inverted rectangle is still returned but never applied to the window.
        if (r.right > r.left && r.bottom > r.top && svc().set_window_bounds)
            svc().set_window_bounds(this, r);
    } else {
        // With no window to move yet, the returned top is lowered by the height of the window's
        // top structure.
        r.top = short(r.top + window_top_structure_height);
    }
    return r;
}

void canvas::setPaperTexture(Handle texture) {
    // The document takes ownership of the handle. Setting the one it already holds must not
    // dispose of it, or the stored handle would dangle.
    if (paper_texture && paper_texture != texture) DisposeHandle(paper_texture);
    paper_texture = texture;
}

canvas* canvas::getPreview(int size) {
    return svc().make_preview ? svc().make_preview(this, size) : nullptr;
}

void canvas::Invalidate() {
    if (edit_area && svc().invalidate_view) svc().invalidate_view(this, nullptr);
}

void canvas::Invalidate(const Rect& r) {
    if (!edit_area || !svc().invalidate_view) return;
    const TKVRect area(r.left, r.top, r.right, r.bottom);
    // area is a local, so the pointer is good only for the duration of this call.
    svc().invalidate_view(this, &area);
}

canvas* canvas::duplicate() {
    // Both directions are needed, so nothing is written when the result could not be read back.
    if (!svc().write_native || !svc().read_native) return nullptr;
    std::stringstream stream;
    if (svc().write_native(stream, this) != 0) return nullptr;
    stream.seekg(0);
    return svc().read_native(stream, TKVStringUTF8());
}

void qt_set_frame_stack(multiframe_file* file) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    doc->frame_stack = file;
    // The document is marked as a frame stack before the service opens it, so the service finds
    // both fields set.
    doc->is_frame_stack = 1;
    if (svc().open_frame_stack) svc().open_frame_stack(doc);
}

picture_database qt_get_main_pd() {
    return canvas::main_buffer ? canvas::main_buffer->pd : picture_database();
}
