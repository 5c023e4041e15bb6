#include "app/hosts/DocumentWindowServices.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/MessageBox.h"
#include "app/dialogs/NumericFields.h"
#include "app/files/DocumentScripts.h"
#include "app/files/FileCommands.h"
#include "app/files/FileDialogs.h"
#include "app/files/FileScriptCommands.h"
#include "app/files/FileTypes.h"
#include "app/files/OpenFileArea.h"
#include "app/files/SaveFileDialog.h"
#include "app/hosts/MaterialsHost.h"
#include "app/hosts/MixerHost.h"
#include "app/hosts/MoviesHost.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/RecentDocuments.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushLooks.h"
#include "brushes/library/VariantScripts.h"
#include "brushes/wet/DigitalWet.h"
#include "color/management/CMDocument.h"
#include "color/management/CMOpening.h"
#include "color/management/CMProofing.h"
#include "color/management/CMQuestions.h"
#include "color/management/CMSettings.h"
#include "commands/handlers/ProfileConversion.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "core/KVCharacters.h"
#include "core/Queue.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/layers/TemporaryRasters.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathLibraryScripts.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/transform/PlaceImage.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/open/FileOpener.h"
#include "fileio/print/Printing.h"
#include "materials/GradSelector.h"
#include "materials/GradientLibrary.h"
#include "materials/ImagePortfolio.h"
#include "materials/PaperLibrary.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "materials/PortfolioScripts.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveSelector.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/InfoPalette.h"
#include "palettes/panels/LayersSection.h"
#include "palettes/panels/SelectionList.h"
#include "platform/files/Files.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"
#include "tools/clone/ClonePoints.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/selector/ToolWindowServices.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/transform/CropTool.h"
#include "tools/wand/WandTool.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/BackgroundWindowState.h"
#include "window/frame/DocButtons.h"
#include "window/frame/DocSlider.h"
#include "window/frame/DocWindow.h"
#include "window/objects/WindowObjects.h"

namespace {
// The Source Image section's tracing-paper switch.
constexpr short kTracingPaperCategory = 474;
}  // namespace

namespace {

constexpr short kSaveChangesAlert = 10;
constexpr size_t kAlertNameLength = 25;

// The save caution: Save writes the document (closing stops when that fails), Cancel (or
// Escape, Command-period) stops, Don't Save lets it go. A missing template stops too.
bool test_changes(canvas* doc) {
    if (!doc->changed || doc->brush_lab_canvas) return true;
    std::string name = doc->getFileName().StrGet();
    if (name.size() > kAlertNameLength) name.resize(kAlertNameLength);
    Str255 text;
    text[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), text + 1);
    ParamText(text, nullptr, nullptr, nullptr);
    switch (save_caution_alrt(kSaveChangesAlert)) {
        case 1: {
            const FileCommandServices& files = file_command_services();
            if (!files.write_file || !files.write_file(doc, false, false, false)) return false;
            add_file_to_recent_documents_list(doc->getFullPathPOSIX(), doc->getFileName(),
                                              doc->getFrame(), true);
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
constexpr short kGeneralMessages = 1, kMessageTooLarge = 722;

// A picture refused for its size says so, with the largest side a document can have.
void too_large_alert() {
    TKVStringUTF8 format;
    GetIndexString(format, kGeneralMessages, kMessageTooLarge);
    stop_alert_text(fill_first(format.StrGet(), "%d", std::to_string(kMaxPictureSide)));
}
constexpr OSType kTypeNative = FOUR_CHAR_CODE("RIFF"), kTypeJPEG = FOUR_CHAR_CODE("JPEG"),
                 kTypePNG = FOUR_CHAR_CODE("PNGf"), kTypeTIFF = FOUR_CHAR_CODE("TIFF"),
                 kTypeBMP = FOUR_CHAR_CODE("BMP "), kTypePCX = FOUR_CHAR_CODE("PCX "),
                 kTypeTarga = FOUR_CHAR_CODE("TPIC"), kTypePICT = FOUR_CHAR_CODE("PICT");
constexpr OSType kTypePSD = FOUR_CHAR_CODE("8BPS"), kTypeGIF = FOUR_CHAR_CODE("GIFf");
// The kinds of document Open reads, which are also the files Place reads (a native document
// is placed flattened).
const OSType kDocumentTypes[] = {kTypeNative, kTypeJPEG,  kTypePNG,  kTypeTIFF, kTypeBMP,
                                 kTypePCX,    kTypeTarga, kTypePICT, kTypePSD,  kTypeGIF};
constexpr SInt16 kFileTypeNative = 1, kFileTypeJPEG = 9, kFileTypePNG = 3, kFileTypeTIFF = 2,
                 kFileTypeBMP = 5, kFileTypePCX = 6, kFileTypeTarga = 7, kFileTypePICT = 11;
constexpr SInt16 kFileTypePSD = 4, kFileTypeGIF = 8, kFileTypeEPS = 10;
// The kinds the Open dialog lists: the program's own, and the extra formats' while there are any.
std::vector<OSType> document_types() {
    std::vector<OSType> kinds(std::begin(kDocumentTypes), std::end(kDocumentTypes));
    if (!extra_formats().empty()) kinds.push_back(kExtraFormatFiles);
    return kinds;
}
// The kinds Save As writes.
bool saved_here(SInt16 type) {
    return type == kFileTypeNative || type == kFileTypeJPEG || type == kFileTypePNG ||
           type == kFileTypeTIFF || type == kFileTypeBMP || type == kFileTypePCX ||
           type == kFileTypeTarga || type == kFileTypePICT || type == kFileTypePSD ||
           type == kFileTypeGIF || is_extra_save_type(type);
}
// Pictures read by their own kind's reader rather than as a JPEG picture.
bool read_by_kind(const std::string& path) {
    const short kind = LmvrFileType::type2sot(settled_file_type(path));
    return kind == kFileTypeNative || kind == kFileTypeTIFF || kind == kFileTypePNG ||
           kind == kFileTypeBMP || kind == kFileTypePCX || kind == kFileTypeTarga ||
           kind == kFileTypePICT || kind == kFileTypePSD || kind == kFileTypeGIF;
}

std::string path_of(const FSSpec& spec) {
    FSRef ref;
    UInt8 path[kFSRefPathCapacity];
    if (FSpMakeFSRef(&spec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr)
        return {};
    return reinterpret_cast<const char*>(path);
}

}  // namespace

std::string chosen_document_path(const unsigned char* prompt, IFileDialogLocations& where, bool native_only) {
    FSSpec spec{};
    OSType type = 0;
    const std::vector<OSType> kinds = document_types();
    if (!POpenFileDialog(&spec, &type, prompt, native_only ? short(1) : short(kinds.size()),
                         kinds.data(), where))
        return {};
    return path_of(spec);
}

namespace {

canvas* open_document_of(const std::string& path) {
    for (canvas* c : buffers)
        if (std::string(c->getFullPathPOSIX().StrGet()) == path) return c;
    return nullptr;
}

// The Open dialog over the files Place can read.
bool choose_picture_file(FSSpec* spec) {
    OSType type = 0;
    return POpenFileDialog(spec, &type, nullptr, short(std::size(kDocumentTypes)), kDocumentTypes,
                           FileLocationMgr::FileOpen());
}

// A picture file into a document without a window, or none (after the alert when
// told to report).
canvas* read_picture(const std::string& path, bool report_errors) {
    if (read_by_kind(path)) {
        canvas* doc = nullptr;
        open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &doc, nullptr, false, false,
                             false, true, report_errors);
        return doc;
    }
    // Rows go straight into the document: the picture is never held whole a second time.
    canvas* doc = nullptr;
    const short err = read_image_rows(
        path, kMaxPictureSide,
        [&](short width, short height) {
            doc = new_canvas(width, height, 72.0, 1, 1, 1, 0xFFFFFF, TKVStringUTF8(path.c_str()),
                             true);
            return doc != nullptr;
        },
        [&](short row, const UInt32* pixels) { RIP_pb_put(doc->pd, row, 0, doc->width, pixels); });
    if (err != kImageReadNoErr) {
        if (doc) dispose_picture(doc);
        if (!report_errors) return nullptr;
        if (err == kImageTooLarge)
            too_large_alert();
        else
            stop_alert(err == kImageCannotOpen ? kMessageCannotOpen : kMessageUnreadable);
        return nullptr;
    }
    return doc;
}

}  // namespace

void install_document_file_kinds() {
    FileKindServices k{};
    k.stop_message = [](short n) { return stop_alert(n); };
    k.ask = [](const char* key) { return MessageBox::Show(key, MessageBox::kOKCancel); };
    k.type_from_extension = [](const TKVStringUTF8& name, UInt32* type) {
        OSType t = *type;
        GetFileTypeFromExt(name, &t);
        *type = t;
    };
    install_file_kind_services(&k);
    JPEGFormatServices j{};
    // The message with its detail (a code, a file name) after it.
    j.message = [](const std::wstring& text, const std::wstring& detail) {
        if (detail.empty())
            MessageBox::Show(text, TKVStringUTF8());
        else
            MessageBox::Show(text + L" (%s)", TKVStringUTF8(w_to_utf8(detail).c_str()));
    };
    install_jpeg_format_services(&j);
    install_read_paper_colour([] { return new_picture_paper_color; });
}

namespace {

// The document file the user picks, or empty.
std::string chosen_document_path(const unsigned char* prompt) {
    return chosen_document_path(prompt, FileLocationMgr::FileOpen(), false);
}

// The file at path read into a new document without a window, or none.
canvas* read_path(const std::string& path, bool reverting, bool report_errors,
                  const TKVStringUTF8* name) {
    // Brush libraries and looks files are opened from their own panels.
    // Mixer colour and pad files go to the mixer.
    if (open_mixer_file(path, settled_file_type(path))) return nullptr;
    if (is_brush_library_kind(settled_file_type(path))) {
        if (report_errors) stop_alert(kLibraryKindMessage);
        return nullptr;
    }
    // A file open in a window keeps what its saving leaves beside it.
    if (reverting || !open_document_of(path)) remove_leftover_temporaries(path);
    canvas* doc = nullptr;
    // A document's saved selection paths come back as its selection: nothing asks to turn them
    // into shapes, which would drop them.
    if (!open_and_read_buffer(TKVStringUTF8(path.c_str()), reverting, true, &doc, nullptr, false,
                              false, false, false, report_errors))
        return nullptr;
    if (name && name->Length() > 0) doc->setFileName(*name);
    return doc;
}

}  // namespace

canvas* read_path_copy(const std::string& path, bool report_errors) {
    return path.empty() ? nullptr : read_path(path, false, report_errors, nullptr);
}

canvas* read_file(const TKVStringUTF8& file, bool reverting, bool report_errors,
                  const TKVStringUTF8* name, const unsigned char* prompt) {
    std::string path(file.StrGet());
    if (path.empty()) path = chosen_document_path(prompt);
    if (path.empty()) return nullptr;
    if (!reverting) {
        if (canvas* open = open_document_of(path)) {
            if (open->window) SelectWindow(open->window);
            make_buffer_active(open);
            return nullptr;
        }
    }
    return read_path(path, reverting, report_errors, name);
}

canvas* read_file_copy(const unsigned char* prompt) {
    const std::string path = chosen_document_path(prompt);
    return path.empty() ? nullptr : read_path(path, false, true, nullptr);
}

bool save_as(canvas* doc) {
    if (!doc) return false;
    // The first round starts the dialog from the document; a round after a failed write keeps
    // what the user chose in the boxes.
    bool initialise = true;
    // A Save As that ends without saving leaves the two remembered boxes as they were.
    const bool append_before = *so_appendextension(false), lower_before = *so_lowercase(false);
    const auto keep_boxes_as_before = [&] {
        *so_appendextension(false) = append_before;
        *so_lowercase(false) = lower_before;
    };
    for (;;) {
        SaveDlgOptions options(doc, "SaveOpen Dialog|Save Image Title");
        // An untitled document, or one of a kind not written here, is offered as native.
        const short current = options.initial.save_type;
        if (!saved_here(current) || current == kFileTypePICT) options.reply.save_type = kFileTypeNative;
        if (!get_save_file(initialise, options)) {
            options.applyInitial(doc);
            keep_boxes_as_before();
            return false;
        }
        initialise = false;
        so_appendextension(true);
        so_lowercase(true);
        // A name's extension of a kind written here says the kind; else the kind chosen.
        const short by_name = get_file_type(options.reply.file_name);
        if (saved_here(by_name)) options.reply.save_type = by_name;
        options.applyReply(doc);
        // A tool in the middle of its work finishes it first, or the save does not happen (the
        // document keeps the name and kind just chosen).
        Vexlo::Lumivar::Tools::CToolSelector::StateManager tool_state;
        if (!tool_state.AcceptStateChange()) return false;
        // An underpainting previewed on the document is applied first, so that the file and
        // the document saved are the same pictures (a preview reset later would part them).
        call_operation("ApplyUnderpainting");
        const SaveDialogState& chosen = save_dialog_state();
        // A TIFF or PSD file takes the first channel as its fourth sample when the box says so,
        // PNG and Targa only when the document can keep alpha; other kinds save none.
        const short save_type = options.reply.save_type;
        const bool alpha_box = chosen.savemask != 0;
        const short save_alpha = save_type == kFileTypeTIFF || save_type == kFileTypePSD
                                     ? short(alpha_box)
                                 : save_type == kFileTypeTarga || save_type == kFileTypePNG
                                     ? short(alpha_box && options.can_save_alpha)
                                     : 0;
        const short result = write_out_file(doc, save_alpha, true, prefs.keep_backup != 0, true);
        if (result == 0) {
            const std::string path(doc->getFullPathPOSIX().StrGet());
            const short flags = short((save_alpha ? kSaveAsAlpha : 0) |
                                      (options.reply.uncompressed ? kSaveAsUncompressed : 0));
            // An EPS file is recorded with the EPS options it was written with, so that a
            // played script writes it the same way.
            // A path too long for the token's name is refused by rec_save_as, which tells the
            // recording user, rather than recorded cut short.
            if (save_type == kFileTypeEPS && path.size() <= 255)
                rec_save_as_eps(path.c_str(), save_type, flags);
            else
                rec_save_as(path, save_type, flags);
            return true;
        }
        // The user stopped the writer: nothing more is asked.
        if (result == 3) {
            options.applyInitial(doc);
            keep_boxes_as_before();
            return false;
        }
        // A failed write was said by its alert; the document is offered again as it was.
        options.applyInitial(doc);
    }
}

bool write_file(canvas* doc, bool force_dialog, bool save_alpha, bool interactive) {
    if (!doc) return false;
    if (force_dialog || doc->getPathPOSIX().Length() == 0) return save_as(doc);
    const short result = write_out_file(doc, save_alpha, true, prefs.keep_backup != 0, interactive);
    // The user stopped the writer (its options dialog cancelled): nothing more is asked.
    if (result == 3) return false;
    // A playing script asks no name: the failure was said by the writer's alert and the script
    // stops there.
    if (result != 0) return global_pbs ? false : save_as(doc);
    return true;
}

namespace {

// A document file into a new document in its window. A file that is open already has its
// window brought forward instead.
void open_document(const TKVStringUTF8* file, bool add_to_recent, const TKVStringUTF8* frame,
                   const TKVStringUTF8* name, bool report_errors) {
    // The Open dialog may choose two numbered files (a range to import) or a frame stack.
    std::vector<std::string> paths;
    if (file && file->Length() > 0) {
        paths.emplace_back(file->StrGet());
    } else {
        std::vector<OSType> kinds = document_types();
        kinds.push_back(kFrameStackFileType);
        // Movie files are listed so that one picked is told what opens instead.
        kinds.push_back(FOUR_CHAR_CODE("MooV"));
        reset_open_area(true);
        if (!POpenFilesDialog(paths, nullptr, short(kinds.size()), kinds.data(),
                              FileLocationMgr::FileOpen(), open_area_events, true))
            return;
        // With numbered files on, the first picture selected and the last one chosen make the
        // sequence.
        paths = numbered_choice(paths);
    }
    if (open_movie_paths(paths, add_to_recent)) return;
    canvas* doc = read_file(TKVStringUTF8(paths[0].c_str()), false, report_errors, name);
    if (!doc) return;
    if (!make_edit_window(doc, false, frame)) return;
    doc->changed = false;
    if (add_to_recent)
        add_file_to_recent_documents_list(doc->getFullPathPOSIX(), doc->getFileName(),
                                          doc->getFrame(), true);
}

// The libraries the desktop may hand over that open in their own panel, which then shows them.
struct HandedLibrary {
    UInt32 type;
    bool (*open)(const std::string& path);
    void (*shown)();  // the panel shows the library opened
    bool shown_anyway;
};
// A brush library file handed over becomes a library folder of the user's, then the current
// library, its selectors made afresh.
bool open_handed_brush_library(const std::string& path) {
    Str255 name = {0};
    return ImportBrushLibrary(name, path.c_str()) && open_brush_library(name, true, true);
}

// The path library opened is shown and recorded by its name.
void show_handed_path_library() {
    redo_friskets();
    rec_frisket_library_change(nullptr, path_library_name(path_library_path()));
}

const HandedLibrary kHandedLibraries[] = {
    {FOUR_CHAR_CODE("FSBL"), open_brush_looks_file, update_looks_selector, false},
    {FOUR_CHAR_CODE("FSPB"), open_handed_brush_library, rec_current_variant_complete, false},
    {FOUR_CHAR_CODE("FSPF"), open_path_library, show_handed_path_library, false},
    {FOUR_CHAR_CODE("FSGZ"), open_ramp_file, update_grad_selector, false},
    {FOUR_CHAR_CODE("FSPP"), open_grain_file, change_paper_lib, false},
    {FOUR_CHAR_CODE("FSWZ"), open_weaving_file, update_weave_selector, true},
    {FOUR_CHAR_CODE("PATL"), open_pattern_library, update_pattern_selector, false},
    {FOUR_CHAR_CODE("NOZL"), open_nozzle_library, update_nozzle_selector, false},
    {FOUR_CHAR_CODE("PICD"), [](const std::string& p) { return open_portfolio(p); }, redo_portfolio, false},
    {FOUR_CHAR_CODE("FSSE"), [](const std::string& p) { return open_session_file(p.c_str(), false); }, redo_scripts, false},
    {FOUR_CHAR_CODE("L4SD"), [](const std::string& p) { return open_session_file(p.c_str(), true); }, redo_scripts, false},
};

const HandedLibrary* handed_library(UInt32 type) {
    for (const HandedLibrary& l : kHandedLibraries)
        if (l.type == type) return &l;
    return nullptr;
}

void open_handed_library(const std::string& path, const HandedLibrary& library) {
    const bool opened = library.open(path);
    // A portfolio opened is recorded by its name for scripts.
    if (opened && library.type == FOUR_CHAR_CODE("PICD")) {
        Str255 name = {0};
        const std::string leaf = path.substr(path.rfind('/') + 1);
        name[0] = UInt8(std::min<size_t>(leaf.size(), 255));
        std::memcpy(name + 1, leaf.data(), name[0]);
        rec_portfolio_change(name);
    }
    if (opened || library.shown_anyway) library.shown();
}

OSErr open_document_file_ref(const FSRef& ref, bool print, bool skip_libraries, bool* first_print) {
    UInt8 path[kFSRefPathCapacity];
    if (const OSErr e = FSRefMakePath(&ref, path, sizeof path)) return e;
    const TKVStringUTF8 file(reinterpret_cast<const char*>(path));
    // Libraries and scripts are opened, never printed; those handed over at launch wait for
    // the libraries start-up opens.
    if (const HandedLibrary* library = handed_library(settled_file_type(reinterpret_cast<const char*>(path)))) {
        if (print) stop_alert(kPrintLibraryMessage);
        else if (!skip_libraries) open_handed_library(reinterpret_cast<const char*>(path), *library);
        return noErr;
    }
    if (!print) {
        open_document(&file, true, nullptr, nullptr, true);
        return noErr;
    }
    // A print request: each document is opened, printed and closed again. Only the request's
    // first asks Page Setup and the Print dialog; the others print with what they were given.
    // A document open already is printed and left open.
    const std::string name(reinterpret_cast<const char*>(path));
    canvas* doc = open_document_of(name);
    const bool was_open = doc != nullptr;
    if (!doc) {
        open_document(&file, true, nullptr, nullptr, true);
        doc = open_document_of(name);
    }
    if (!doc) return noErr;
    goto_buffer(doc);
    const bool first = !first_print || *first_print;
    if (first) page_setup(true);
    printloop(doc, first, false, true, true);
    if (first_print) *first_print = false;
    if (!was_open && open_document_of(name) == doc) {
        goto_buffer(doc);
        close_file(true);
    }
    return noErr;
}

void set_save_format(canvas* doc, SInt16 type, bool) {
    if (doc && doc->file_type) doc->file_type->SetFileType(saved_here(type) ? type : -1);
}

// Revert reads the file before the document is emptied: a file that cannot be read leaves the
// document as it is. A picture is read at the document's size; a native document is read once
// to know it reads, then again into the document itself.
struct RevertRead {
    canvas* doc = nullptr;
    bool native = false;
    std::vector<UInt32> pixels;
    bool reported = false;  // the reader has said why it could not
} g_revert;

void empty_document(canvas* doc) {
    g_revert = {};
    const std::string path = doc->getFullPathPOSIX().StrGet();
    canvas* trial = nullptr;
    short kind = -1;
    if (!open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &trial, &kind, false, false,
                              false, false, true)) {
        g_revert.reported = true;
        return;
    }
    if (kind == kFileTypeNative) {
        dispose_picture(trial);
        g_revert = {doc, true, {}, false};
        return;
    }
    const short width = trial->width, height = trial->height;
    std::vector<UInt32> pixels(size_t(width) * size_t(height));
    for (short row = 0; row < height; ++row)
        RIP_pb_get(trial->pd, row, 0, width, pixels.data() + size_t(row) * size_t(width));
    dispose_picture(trial);
    if (width != doc->width || height != doc->height) return;
    while (doc->children.next && doc->children.next != &doc->children) {
        cruiser* c = cruiser::FromLink(doc->children.next);
        remqueue(&c->link);
        dispose_cruiser(c);
    }
    if (doc == canvas::main_buffer) reset_active_cruiser();
    if (document_services().do_selection_none) document_services().do_selection_none(doc);
    g_revert = {doc, false, std::move(pixels), false};
}

bool read_file_again(canvas* doc) {
    if (g_revert.doc != doc) {
        if (!g_revert.reported) stop_alert(kMessageUnreadable);
        g_revert = {};
        return false;
    }
    const bool native = g_revert.native;
    if (native) {
        g_revert = {};
        canvas* back = nullptr;
        if (!open_and_read_buffer(doc->getFullPathPOSIX(), true, true, &back, nullptr, false, false,
                                  false, false, true) ||
            back != doc)
            return false;
    } else {
        for (short row = 0; row < doc->height; ++row)
            RIP_pb_put(doc->pd, row, 0, doc->width,
                       g_revert.pixels.data() + size_t(row) * size_t(doc->width));
        g_revert = {};
    }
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
    p.read_image = [](const std::string& path) { return read_picture(path, false); };
    p.dry_wet_paint = [](layer* l) {
        if (!digital_wet_not_dry(canvas::main_buffer)) return true;
        bool ask = true;
        return dry_digital_wet_dialog(l, ask, true);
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
    // A click on the zoom field takes the keys from a palette field being typed into.
    z.take_focus = deactivate_obj_with_focus;
    install_doc_slider_services(&z);
}

namespace {
// The document's transform is built again with the settings as they are now and its window
// redrawn through it. Its thumbnails were drawn through the old transform, and the window's
// colour-management button still shows the old switch and names the old profile.
void color_management_changed(canvas* doc) {
    if (!doc) return;
    if (CMDocument* cm = doc->getCMDoc()) cm->rebuildTransform();
    if (document_services().empty_thumbnails) document_services().empty_thumbnails(doc);
    if (!doc->edit_area) return;
    doc->edit_area->UpdateWindowTitle();
    if (LmvrDocWindow* frame = doc->edit_area->GetDocWindow())
        if (LmvrColorManagementButton* button = frame->GetColorManagementButton())
            button->SetProperState();
    if (doc->edit_area->GetWindow()) {
        WindowRef w = doc->edit_area->GetWindow();
        Rect whole{0, 0, 0, 0};
        GetWindowPortBounds(w, &whole);
        InvalWindowRect(w, &whole);
    }
}
}  // namespace

void install_document_window_services() {
    DocWindowServices w{};
    install_tool_doc_window_services(w);
    w.in_modal_menu_state = [] { return in_modal_menu_state; };
    w.add_to_window_menu = [](LmvrEditArea* area) { windows_on_menu.push_back(area); };
    w.remove_from_window_menu = [](LmvrEditArea* area) { std::erase(windows_on_menu, area); };
    w.menu_update = menu_update;
    w.rebuild_window_menu = redo_windows_menu;
    w.apply_underpainting = [] { call_operation("ApplyUnderpainting"); };
    w.test_changes = test_changes;
    w.store_frame_stack_frame = [](canvas* doc) {
        if (!doc->frame_stack) return false;
        save_current_frame(doc->frame_stack);
        return true;
    };
    // A window closed while another is current names its document first.
    w.record_close = [](bool not_current, const TKVStringUTF8& name) {
        rec_close(not_current, std::string(name.StrGet()));
    };
    w.document_closing = close_file_recent_documents_list;
    // A stroke's buffers never outlive the document they point into.
    w.clear_drawing_buffer = clear_drawing_buffer;
    w.background_window_state = [] { return short(prefs.background_window); };
    // A palette's tool tip goes once the pointer moves over a document.
    w.remove_global_tooltip = dispose_global_tool_tip;
    install_doc_window_services(&w);
    // A change of the colour engine, intent, default or proofing profile shows every open
    // document anew, through its transform built again.
    install_color_management_changed(+[] {
        for (LmvrEditArea* area : windows_on_menu)
            if (area) color_management_changed(area->GetCanvas());
    });
    install_operation("canvas::OnColorManagementChanged", color_management_changed);
    install_current_cm_document(+[]() -> CMDocument* {
        return canvas::main_buffer ? canvas::main_buffer->getCMDoc() : nullptr;
    });
    install_operation(
        "showColorProofingSettingsDialog", +[] { showColorProofingSettingsDialog(); });
    install_profile_question_dialogs();
    // A placed image's own profile winning converts the current document into it.
    install_document_conversion(convert_current_document_into);
    install_operation(
        "close_file", +[](bool ask) { return close_file(ask); });
    // The background window follows its source, which also keeps the state in the preferences.
    install_operation(
        "toggle_background_window", +[] {
            backgroundWindowStateDS = backgroundWindowStateDS.getValue() > 0
                                          ? kBackgroundWindowFramed
                                          : kBackgroundWindowMaximized;
        });
    install_operation(
        "background_window_full", +[] { return backgroundWindowStateDS.getValue() > 0; });

    install_tool_window_object_services();
    install_zoom_slider_services();

    DocumentCreationServices c{};
    c.stop_alert = [](short n) { return stop_alert(n); };
    // New windows open clear of the property bar, the toolbox and the palettes docked at the
    // right.
    c.palette_bounds = [](short n, Rect* bounds) {
        const palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window || !IsWindowVisible(p->window) || !bounds) return false;
        GetWindowBounds(p->window, kWindowStructureRgn, bounds);
        return true;
    };
    c.last_palette = [] { return short(std::min<long>(CPaletteMgr::GetCount() - 1, 32767)); };
    c.current_paper = current_paper_copy;
    c.current_document_changed = [](canvas* doc) {
        follow_document_paper(doc);
        // The tracing paper is the document's own: its switch shows the one made current.
        tracing_paper_follows_document(doc);
        update_short_dispatcher(kTracingPaperCategory, clone_tracing ? 1 : 0, true);
        layers_section_follow_front_document();
        // An Info section already shown (as a later start brings it back) draws the new front
        // document's size and preview, not the empty ones of no document.
        UpdateInfoPalette();
        frisket_new_file();
        frame_stack_follows_document(doc);
        menu_update();
        // The crop tool's rectangle and the wand's search belong to the document they were made
        // in: the one now in front starts them afresh, its selection dropped (and, for the crop,
        // its current layer too).
        namespace T = Vexlo::Lumivar::Tools;
        const short tool = T::CToolSelector::CurrentTool();
        if (tool == T::kCropTool || tool == T::kMagicWandTool) {
            if (tool == T::kCropTool && doc) deselect_floater(doc, false);
            if (T::CTool* t = T::CToolSelector::GetCurrentTool()) t->ChangePaletteState();
        }
    };
    install_document_creation_services(&c);

    FileCommandServices f = file_command_services();
    f.new_file = make_new_document;
    f.new_picture_size = new_picture_size;
    f.open_document = open_document;
    f.write_file = write_file;
    f.update_window_title = [](canvas* doc) {
        if (!doc->window) return;
        if (LmvrEditArea* area = LmvrEditArea::GetFromWindow(doc->window))
            area->UpdateWindowTitle();
        if (!doc->brush_lab_canvas) SetWindowModified(doc->window, bool(doc->changed));
    };
    f.set_save_format = set_save_format;
    f.close_document = close_file;
    f.empty_document = empty_document;
    f.read_file_again = read_file_again;
    f.choose_picture_file = choose_picture_file;
    f.read_picture = read_picture;
    f.place_image_reference = place_image_reference;
    install_file_command_services(&f);
    install_place_image_services();
    install_document_file_opener(open_document_file_ref);
    install_document_file_kinds();
}

void open_document_asking(const unsigned char* prompt) {
    FSSpec spec{};
    OSType type = 0;
    const std::vector<OSType> kinds = document_types();
    if (!POpenFileDialog(&spec, &type, prompt, short(kinds.size()), kinds.data(),
                         FileLocationMgr::FileOpen()))
        return;
    const std::string path = path_of(spec);
    if (path.empty()) return;
    const TKVStringUTF8 file(path.c_str());
    open_document(&file, true, nullptr, nullptr, true);
}
