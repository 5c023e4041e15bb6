#include "app/shell/DocumentWindowServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "app/shell/Alerts.h"
#include "app/shell/FileCommands.h"
#include "app/shell/FileDialogs.h"
#include "app/shell/MaterialsHost.h"
#include "app/shell/NumericFields.h"
#include "app/shell/PreferenceRecords.h"
#include "app/shell/DialogPlacement.h"
#include "app/shell/ToolboxUtilities.h"
#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/RecentDocuments.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/transform/PlaceImage.h"
#include "core/Queue.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/open/FileOpener.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolWindowServices.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocSlider.h"
#include "window/frame/DocWindow.h"
#include "palettes/classic/ClassicSlider.h"
#include "tools/cursor/CCursor.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr short kSaveChangesAlert = 10;
constexpr size_t kAlertNameLength = 25;

// The save caution: Save writes the document (closing stops when that fails), Cancel stops,
// Don't Save lets it go.
bool test_changes(canvas* doc) {
    if (!doc->changed || doc->brush_lab_canvas) return true;
    std::string name = doc->getFileName().StrGet();
    if (name.size() > kAlertNameLength) name.resize(kAlertNameLength);
    Str255 text;
    text[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), text + 1);
    ParamText(text, nullptr, nullptr, nullptr);
    switch (CautionAlert(kSaveChangesAlert, nullptr)) {
        case 1: {
            const FileCommandServices& files = file_command_services();
            if (!files.write_file || !files.write_file(doc, false, false, false)) return false;
            add_file_to_recent_documents_list(doc->getFullPathPOSIX(), doc->getFileName(),
                                              doc->getFrame(), false);
            return true;
        }
        case 2:
            return false;
        default:
            return true;
    }
}

// Messages of the one-message alert.
constexpr short kMessageCannotOpen = 2, kMessageUnreadable = 4;
constexpr OSType kTypeNative = FOUR_CHAR_CODE("RIFF"), kTypeJPEG = FOUR_CHAR_CODE("JPEG"),
                 kTypePNG = FOUR_CHAR_CODE("PNGf");
// The picture types Place reads, and the kinds of document Open reads.
const OSType kReadableTypes[] = {kTypeJPEG, kTypePNG};
const OSType kDocumentTypes[] = {kTypeNative, kTypeJPEG, kTypePNG};
constexpr SInt16 kFileTypeNative = 1, kFileTypeJPEG = 9, kFileTypePNG = 3;

std::string path_of(const FSSpec& spec) {
    FSRef ref;
    UInt8 path[kFSRefPathCapacity];
    if (FSpMakeFSRef(&spec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr)
        return {};
    return reinterpret_cast<const char*>(path);
}

canvas* open_document_of(const std::string& path) {
    for (canvas* c : buffers)
        if (std::string(c->getFullPathPOSIX().StrGet()) == path) return c;
    return nullptr;
}

// The Open dialog over the picture types it can read.
bool choose_picture_file(FSSpec* spec) {
    OSType type = 0;
    return POpenFileDialog(spec, &type, nullptr, 2, kReadableTypes, nullptr, nullptr, nullptr);
}

// A JPEG or PNG picture file into a document without a window, or none (after the alert when
// told to report).
canvas* read_picture(const std::string& path, bool report_errors) {
    // Rows go straight into the document: the picture is never held whole a second time.
    canvas* doc = nullptr;
    const short err = read_image_rows(
        path, kMaxPictureSide,
        [&](short width, short height) {
            doc = new_canvas(width, height, 72.0, 1, 1, 1, 0xFFFFFF, TKVStringUTF8(path.c_str()), true);
            return doc != nullptr;
        },
        [&](short row, const UInt32* pixels) { RIP_pb_put(doc->pd, row, 0, doc->width, pixels); });
    if (err != kImageReadNoErr) {
        if (doc) dispose_picture(doc);
        if (report_errors) stop_alert(err == kImageCannotOpen ? kMessageCannotOpen : kMessageUnreadable);
        return nullptr;
    }
    return doc;
}

// A name's extension in lower case, without its dot.
std::string extension_of(const std::string& name) {
    std::string ext;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) ext = name.substr(dot + 1);
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

bool named_as_picture(const std::string& path) {
    const std::string ext = extension_of(path);
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

// A native document file into a document without a window, or none after the reader's alert.
// Only a regular file is opened: a FIFO would hold the program, a folder has nothing to read.
canvas* read_native_document(const std::string& path, bool report_errors) {
    std::ifstream in;
    const int fd = FSOpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Read through the descriptor checked, not the name again.
        in.open("/proc/self/fd/" + std::to_string(fd), std::ios::binary);
        close(fd);
    }
    if (!in.is_open()) {
        if (report_errors) stop_alert(kMessageCannotOpen);
        return nullptr;
    }
    canvas* doc = open_RIFF(in, TKVStringUTF8(path.c_str()), false, true, false, false, false,
                            false, report_errors);
    if (doc) doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
    return doc;
}

// A document file into a new document in its window, read by what its first bytes are: JPEG
// and PNG pictures, native documents otherwise. A file that is open already has its window
// brought forward instead.
void open_document(const TKVStringUTF8* file, bool add_to_recent, const TKVStringUTF8* frame,
                   const TKVStringUTF8* name, bool report_errors) {
    std::string path = file ? std::string(file->StrGet()) : std::string();
    if (path.empty()) {
        FSSpec spec{};
        OSType type = 0;
        if (!POpenFileDialog(&spec, &type, nullptr, 3, kDocumentTypes, nullptr, nullptr, nullptr))
            return;
        path = path_of(spec);
        if (path.empty()) return;
    }
    if (canvas* open = open_document_of(path)) {
        if (open->window) SelectWindow(open->window);
        make_buffer_active(open);
        return;
    }
    // A file that is no picture but named as one gets the picture reader's alert.
    const ImageFileFormat format = image_file_format(path);
    const bool native = format == ImageFileFormat::Unknown && !named_as_picture(path);
    canvas* doc = native ? read_native_document(path, report_errors) : read_picture(path, report_errors);
    if (!doc) return;
    const FileCommandServices& files = file_command_services();
    if (files.set_save_format)
        files.set_save_format(doc,
                              native                             ? kFileTypeNative
                              : format == ImageFileFormat::PNG   ? kFileTypePNG
                                                                 : kFileTypeJPEG,
                              false);
    if (name && name->Length() > 0) doc->setFileName(*name);
    if (!make_edit_window(doc, false, frame)) return;
    doc->changed = false;
    if (add_to_recent)
        add_file_to_recent_documents_list(doc->getFullPathPOSIX(), doc->getFileName(), doc->getFrame(), false);
}

OSErr open_document_file_ref(const FSRef& ref, bool print, bool, bool*) {
    if (print) return noErr;
    UInt8 path[kFSRefPathCapacity];
    if (const OSErr e = FSRefMakePath(&ref, path, sizeof path)) return e;
    const TKVStringUTF8 file(reinterpret_cast<const char*>(path));
    open_document(&file, true, nullptr, nullptr, true);
    return noErr;
}

constexpr short kMessageCannotSave = 3;

// The save type a file is written as: its name's extension, else the kind chosen or kept.
SInt16 save_type_of_name(const std::string& name, OSType type) {
    const std::string ext = extension_of(name);
    if (ext == "png") return kFileTypePNG;
    if (ext == "jpg" || ext == "jpeg") return kFileTypeJPEG;
    if (ext == "rif") return kFileTypeNative;
    if (type == kTypeJPEG) return kFileTypeJPEG;
    if (type == kTypeNative) return kFileTypeNative;
    return kFileTypePNG;
}

// The name the replaced file is kept under: "study backup.rif" for "study.rif".
std::string backup_name(const std::string& path) {
    const size_t slash = path.rfind('/'), dot = path.rfind('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return has_ext ? path.substr(0, dot) + " backup" + path.substr(dot) : path + " backup";
}

// The whole layered document through the native writer, which replaces the file only once
// everything is written and shows its own alert when it cannot; the document keeps its old
// name when the write fails.
bool write_native_document(canvas* doc, const std::string& path) {
    const TKVStringUTF8 folder = doc->getPathPOSIX(), name = doc->getFileName();
    doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
    if (write_RIFF(nullptr, doc, true, false) == 0) return true;
    doc->setPathPOSIX(folder);
    doc->setFileName(name);
    return false;
}

// Writes the document in the native kind (every layer) or as the picture it shows (its layers
// composited) in PNG or JPEG, by the name's extension or the document's save type; asks for a
// name first when told to or when the document has no file yet.
bool write_document(canvas* doc, bool ask, bool, bool) {
    if (!doc) return false;
    std::string path = doc->getFullPathPOSIX().StrGet();
    const short save_type = doc->file_type ? doc->file_type->GetFileType() : -1;
    OSType type = save_type == kFileTypeJPEG || save_type == kFileTypePNG ||
                          save_type == kFileTypeNative
                      ? LmvrFileType::sot2type(save_type)
                      : 0;
    if (ask || doc->getPathPOSIX().Length() == 0) {
        FSSpec spec{};
        Str255 name;
        const std::string current = doc->getFileName().StrGet();
        name[0] = UInt8(std::min<size_t>(current.size(), 255));
        std::copy(current.begin(), current.begin() + name[0], name + 1);
        // The kinds the program writes are offered; a name without an extension takes the
        // chosen kind's.
        const OSType kinds[] = {kTypeNative, kTypePNG, kTypeJPEG};
        OSType chosen = 0;
        if (!PSaveFileDialog(&spec, nullptr, name, nullptr, nullptr, type ? type : kTypePNG, nullptr,
                             kinds, 3, &chosen))
            return false;
        if (chosen) type = chosen;
        std::string folder = spec.parentPath;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        path = folder + std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    }
    const SInt16 kind = save_type_of_name(path, type);
    // With backups on, the file about to be replaced is kept first under its backup name; a
    // backup that cannot be made stops the save, the old file untouched.
    struct stat old;
    if (prefs.keep_backup && stat(path.c_str(), &old) == 0 &&
        FSKeepBackup(path, backup_name(path)) != noErr) {
        stop_alert(kMessageCannotSave);
        return false;
    }
    if (kind == kFileTypeNative) {
        if (!write_native_document(doc, path)) return false;
        if (doc->file_type) doc->file_type->SetFileType(kFileTypeNative);
        return true;
    }
    const ImageFileFormat format = kind == kFileTypeJPEG ? ImageFileFormat::JPEG : ImageFileFormat::PNG;
    const short width = doc->width, height = doc->height;
    std::vector<UInt32> pixels(size_t(width) * size_t(height));
    for (short row = 0; row < height; ++row)
        pb_get_composited(doc, row, 0, width, pixels.data() + size_t(row) * size_t(width), false,
                          false, true);
    if (write_image_file(path, format, width, height, pixels, doc->resolution) != kImageReadNoErr) {
        stop_alert(kMessageCannotSave);
        return false;
    }
    doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
    if (doc->file_type)
        doc->file_type->SetFileType(format == ImageFileFormat::JPEG ? kFileTypeJPEG : kFileTypePNG);
    return true;
}

void set_save_format(canvas* doc, SInt16 type, bool) {
    if (doc && doc->file_type)
        doc->file_type->SetFileType(
            type == kFileTypeJPEG || type == kFileTypePNG || type == kFileTypeNative ? type : -1);
}

// Revert reads the file before the document is emptied: a file that cannot be read at the
// document's size leaves the document as it is.
struct RevertRead {
    canvas* doc = nullptr;
    std::vector<UInt32> pixels;
} g_revert;

void empty_document(canvas* doc) {
    g_revert = {};
    short width = 0, height = 0;
    std::vector<UInt32> pixels;
    const std::string path = doc->getFullPathPOSIX().StrGet();
    if (read_image_file(path, kMaxPictureSide, width, height, pixels) != kImageReadNoErr ||
        width != doc->width || height != doc->height)
        return;
    while (doc->children.next && doc->children.next != &doc->children) {
        cruiser* c = cruiser::FromLink(doc->children.next);
        remqueue(&c->link);
        dispose_cruiser(c);
    }
    if (doc == canvas::main_buffer) reset_active_cruiser();
    if (document_services().do_selection_none) document_services().do_selection_none(doc);
    g_revert = {doc, std::move(pixels)};
}

bool read_file_again(canvas* doc) {
    if (g_revert.doc != doc) {
        g_revert = {};
        stop_alert(kMessageUnreadable);
        return false;
    }
    for (short row = 0; row < doc->height; ++row)
        RIP_pb_put(doc->pd, row, 0, doc->width, g_revert.pixels.data() + size_t(row) * size_t(doc->width));
    g_revert = {};
    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_queue(&doc->redo_queue);
    doc->changed = false;
    doc->Invalidate();
    return true;
}

canvas* make_new_document(const new_picture_request& r, const TKVStringUTF8* name) {
    const size_t before = buffers.size();
    if (!new_file(r.width, r.height, r.dpu, r.width_unit, r.height_unit, r.resol_unit,
                  r.paper_color, r.kind, name) ||
        buffers.size() <= before)
        return nullptr;
    return buffers.back();
}

}  // namespace

void install_place_image_services() {
    PlaceServices p{};
    p.centered_dialog = [](short id) {
        return GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1));
    };
    p.get_dialog_position = GetDialogPosition;
    p.set_dialog_position = SetDialogPosition;
    p.read_number = [](DialogRef d, short item, double* value, double low, double high) {
        return GetDoubleIText(d, item, value, low, high, true);
    };
    p.put_number = PutDoubleIText;
    p.frame_titled_box = [](DialogRef d, Rect box, short item) {
        frame_the_titled_box(d, box, item, true);
    };
    p.short_file_name = shortened_file_name;
    p.modal_menus = modal_menu_state;
    p.set_tool = set_tool;
    p.layers_changed = [] {
        if (undo_services().layers_changed) undo_services().layers_changed();
        menu_update();
    };
    install_place_services(&p);
}

void install_zoom_slider_services() {
    DocSliderServices z{};
    fill_doc_slider_services(z);
    z.percent_text = float_percent_to_cstring_trimmed;
    // Any number reads; other characters are refused, without an alert.
    z.read_number = [](unsigned char* text, double* value) {
        return GetDoubleFromString(text, value, -1e300, 1e300, false);
    };
    z.remove_blanks = remove_blanks;
    z.set_cursor = [](int id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
    install_doc_slider_services(&z);
}

void install_document_window_services() {
    DocWindowServices w{};
    install_tool_doc_window_services(w);
    w.in_modal_menu_state = [] { return in_modal_menu_state; };
    w.add_to_window_menu = [](LmvrEditArea* area) { windows_on_menu.push_back(area); };
    w.remove_from_window_menu = [](LmvrEditArea* area) { std::erase(windows_on_menu, area); };
    w.menu_update = menu_update;
    w.rebuild_window_menu = redo_windows_menu;
    w.test_changes = test_changes;
    install_doc_window_services(&w);
    install_operation("close_file", +[](bool ask) { return close_file(ask); });

    install_tool_window_object_services();
    install_zoom_slider_services();

    DocumentCreationServices c{};
    c.stop_alert = [](short n) { return stop_alert(n); };
    c.current_paper = current_paper_copy;
    c.current_document_changed = [](canvas* doc) {
        follow_document_paper(doc);
        menu_update();
    };
    install_document_creation_services(&c);

    FileCommandServices f = file_command_services();
    f.new_file = make_new_document;
    f.new_picture_size = new_picture_size;
    f.open_document = open_document;
    f.write_file = write_document;
    f.update_window_title = [](canvas* doc) {
        if (!doc->window) return;
        if (LmvrEditArea* area = LmvrEditArea::GetFromWindow(doc->window)) area->UpdateWindowTitle();
        if (!doc->brush_lab_canvas) SetWindowModified(doc->window, bool(doc->changed));
    };
    f.set_save_format = set_save_format;
    f.empty_document = empty_document;
    f.read_file_again = read_file_again;
    f.choose_picture_file = choose_picture_file;
    f.read_picture = read_picture;
    f.place_image_reference = place_image_reference;
    install_file_command_services(&f);
    install_place_image_services();
    install_document_file_opener(open_document_file_ref);
}
