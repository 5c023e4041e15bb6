/*
 * Joins the frame-stack, movie and video-capture code to the program's dialogs, alerts, progress
 * bar and documents. install_movies_host fills tables of service functions and installs operations
 * called by name, so control mostly arrives through those pointers. Opened paths come in through
 * open_movie_paths, which tells numbered files, movies to import and frame stacks apart. A video
 * grab is spread over start_qtvideo, grab_qtvideo_on_click and close_qtvideo, which share g_video
 * and g_monitor and must run in that order. The export settings stay in g_movie_options from one
 * export to the next.
 */
#include "app/hosts/MoviesHost.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/MessageBox.h"
#include "app/dialogs/Progress.h"
#include "app/dialogs/ScriptLibraryDialog.h"
#include "app/files/FileCommands.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/RecentDocuments.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "core/CRandom.h"
#include "core/KVStringUTF8.h"
#include "materials/PaperTexture.h"
#include "scripts/playback/Playback.h"
#include "tools/stroke/StrokeTokens.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/formats/gif/GIFFormat.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/movies/MovieCommands.h"
#include "fileio/movies/MovieFiles.h"
#include "fileio/movies/VideoCapture.h"
#include "fileio/movies/NumberedFiles.h"
#include "framework/strings/StringTable.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "tools/clone/ClonePoints.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

constexpr short kFrameStackTexts = 9700;
// General messages: the movie file refused at open, and the library dialog's apply button.
constexpr short kMovieOpenAlert = 13302, kApplyScriptButton = 13303;
// Grab Video without a capture device stops with this.
constexpr short kNoVideoAlert = 13304, kMovieTooLargeAlert = 13305, kNoMovieEncoderAlert = 13306,
                kMovieWriteAlert = 13307, kVideoReadAlert = 13308;
// Texts of the frame-stack list.
constexpr short kImportingMovieText = 12, kSavingMovieText = 13, kSaveMoviePromptText = 14;
constexpr short kGeneralMessageList = 1;
constexpr OSType kMovieFileType = FOUR_CHAR_CODE("MooV");
constexpr OSType kTypeNative = FOUR_CHAR_CODE("RIFF"), kTypeJPEG = FOUR_CHAR_CODE("JPEG"),
                 kTypePNG = FOUR_CHAR_CODE("PNGf");

std::string text_of(short index) {
    TKVStringUTF8 s;
    GetIndexString(s, kFrameStackTexts, index);
    return s.StrGet();
}

void pascal_of(const std::string& s, Str255 out) {
    // A Pascal string keeps its length in byte 0, so at most 255 bytes fit: a text of 300 bytes is
    // cut to its first 255.
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::copy(s.begin(), s.begin() + out[0], out + 1);
}

std::string folder_of(const FSSpec& spec) {
    std::string folder = spec.parentPath;
    // The result can be joined directly to a name: "/a/b" becomes "/a/b/". An empty parent stays
    // empty, so that the joined path does not turn into one at the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}
// The length comes from byte 0, so no closing zero is needed after the name.
std::string name_of(const FSSpec& spec) { return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]); }

void update_title(canvas* doc) {
    if (!doc) return;
    if (doc->window)
        if (LmvrEditArea* area = LmvrEditArea::GetFromWindow(doc->window)) area->UpdateWindowTitle();
    // The Windows menu is rebuilt even for a document that has no window; only a null document
    // leaves it alone.
    redo_windows_menu();
}

std::string ask_new_path(const std::string& name, const std::string& prompt) {
    Str255 p, n;
    pascal_of(prompt, p);
    pascal_of(name, n);
    FSSpec spec{};
    // An empty result stands for a cancelled dialog, here and in the other functions that ask for
    // a path.
    if (!PSaveFileDialog(&spec, p, n, kFrameStackFileType, FileLocationMgr::Movies())) return {};
    return folder_of(spec) + name_of(spec);
}

// The animated GIF's file, asked with the GIF type.
std::string ask_gif_path(const std::string& name, const std::string& prompt) {
    Str255 p, n;
    pascal_of(prompt, p);
    pascal_of(name, n);
    FSSpec spec{};
    if (!PSaveFileDialog(&spec, p, n, FOUR_CHAR_CODE("GIFf"), FileLocationMgr::Movies())) return {};
    return folder_of(spec) + name_of(spec);
}

std::string ask_open_path(const std::string& prompt) {
    Str255 p;
    pascal_of(prompt, p);
    FSSpec spec{};
    OSType type = 0;
    const OSType types[] = {kFrameStackFileType};
    if (!POpenFileDialog(&spec, &type, p, 1, types, FileLocationMgr::Movies())) return {};
    return folder_of(spec) + name_of(spec);
}

// What Insert Movie takes: a frame stack or a movie file.
std::string ask_insert_path(const std::string& prompt) {
    Str255 p;
    pascal_of(prompt, p);
    FSSpec spec{};
    OSType type = 0;
    const OSType types[] = {kFrameStackFileType, kMovieFileType};
    // Only the path goes back; which of the two types was picked is not passed on.
    if (!POpenFileDialog(&spec, &type, p, 2, types, FileLocationMgr::Movies())) return {};
    return folder_of(spec) + name_of(spec);
}

canvas* new_document(short width, short height, double resolution, short wu, short hu, short ru, UInt32 paper) {
    // new_file does not hand over the document it makes, so it is taken from the back of buffers.
    // The count from before guards against returning an older document as the new one when none
    // was added.
    const size_t before = buffers.size();
    if (!new_file(width, height, resolution, wu, hu, ru, paper, 0, nullptr) || buffers.size() <= before)
        return nullptr;
    return buffers.back();
}

// The export's names: the Save dialog over the picture kinds the program writes; the document
// takes the folder, the name and the kind.
bool ask_numbered_name(canvas* doc) {
    SaveDlgOptions options(doc, "SaveOpen Dialog|Save Numbered Title");
    Str255 prompt{}, name{};
    const bool titled = options.title.ToPPtr(prompt);
    std::string base(doc->getFileName().StrGet());
    const size_t dot = base.rfind('.');
    // Only the last extension goes: a document named "Sky.v2.tif" is offered as "Sky.v2001.png".
    if (dot != std::string::npos) base.resize(dot);
    pascal_of(base + "001.png", name);
    const OSType kinds[] = {kTypePNG, kTypeJPEG, kTypeNative};
    OSType chosen = 0;
    FSSpec spec{};
    if (!PSaveFileDialog(&spec, titled ? prompt : nullptr, name, kTypePNG,
                         FileLocationMgr::FileSaveAs(), kinds, 3, &chosen)) {
        options.applyInitial(doc);
        return false;
    }
    const TKVStringUTF8 reply(name_of(spec).c_str());
    const short by_name = get_file_type(reply);
    // The type read from the typed name wins when it is 1, 3 or 9. For any other, the kind picked
    // in the dialog decides, or PNG when the dialog reported none.
    options.reply.save_type = by_name == 1 || by_name == 3 || by_name == 9
                                  ? by_name
                                  : LmvrFileType::type2sot(chosen ? chosen : kTypePNG);
    options.reply.folder = TKVStringUTF8(folder_of(spec).c_str());
    options.setFileName(reply);
    // Type, folder and name must all be set by now, since this is the step that passes the reply
    // to the document.
    options.applyReply(doc);
    return true;
}

void progress_begin(const std::string& title) {
    Str255 t;
    pascal_of(title, t);
    wk_start(t);
}

UInt16 movie_fraction(long done, long whole) {
    // With an unknown whole, twice the work done is assumed, which holds the bar at about half:
    // done 10 gives whole 20 and 32767. The lower bound of 1 avoids a division by zero when done
    // is 0 too.
    if (whole <= 0) whole = std::max<long>(done * 2, 1);
    // The bar runs from 0 to 65535; work beyond the announced whole is held at the full value.
    return UInt16(std::min<long>(65535, done * 65535 / whole));
}

}  // namespace

// The answer of wk_fraction is reversed: a true from it reaches the importer as false.
bool movie_progress(void*, long done, long whole) { return !wk_fraction(movie_fraction(done, whole), true); }

bool movie_progress_to_the_end(void*, long done, long whole) {
    // The former value is kept and put back, not simply cleared, because a caller may already be
    // holding aborts off.
    const bool held = block_abort;
    block_abort = true;
    wk_fraction(movie_fraction(done, whole), true);
    block_abort = held;
    // The answer of wk_fraction is ignored, so the export never hears a request to stop from here.
    return true;
}

namespace {

void movie_alert(MovieError e) {
    switch (e) {
        case MovieError::None:
        // Success and a stopped import show nothing, so callers may pass in a result without
        // testing it first.
        case MovieError::Stopped: break;
        case MovieError::TooLarge: stop_alert(kMovieTooLargeAlert); break;
        case MovieError::NoEncoder: stop_alert(kNoMovieEncoderAlert); break;
        case MovieError::WriteFailed: stop_alert(kMovieWriteAlert); break;
        // Errors without a text of their own are told as a movie that cannot be opened.
        default: stop_alert(kMovieOpenAlert); break;
    }
}

// The base of a file's name, without its folder and extension.
std::string base_name_of(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension is cut, so "/a/clip.v2.mov" gives "clip.v2". A name whose only dot
    // comes first, such as ".clip", stays whole instead of becoming empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A frame stack just opened enters the recent documents as an opened picture does, so that
// Open Recent offers it, also after a restart.
void add_opened_stack_to_recent(const TKVStringUTF8& path) {
    canvas* doc = canvas::main_buffer;
    // What gets recorded is the current document, so it must be the stack just opened; if the
    // paths differ as text, nothing is entered.
    if (!doc || std::string(doc->getFullPathPOSIX().StrGet()) != std::string(path.StrGet())) return;
    add_file_to_recent_documents_list(doc->getFullPathPOSIX(), doc->getFileName(), doc->getFrame(), true);
}

// A movie becomes a new frame stack, saved where the user says, then opened as one.
void open_movie_as_frame_stack(const std::string& movie) {
    // The movie is opened before any question is asked, so an unreadable one is refused before the
    // user has to name a new stack.
    std::ifstream in(movie, std::ios::binary);
    if (!in) {
        stop_alert(kMovieOpenAlert);
        return;
    }
    const std::string stack = ask_new_path(base_name_of(movie) + ".frm", text_of(kFSNewPromptText));
    if (stack.empty()) return;
    progress_begin(text_of(kImportingMovieText));
    long frames = 0;
    const MovieError e = import_movie(in, TKVStringUTF8(stack.c_str()), &frames, movie_progress);
    // The progress display ends on success and failure alike, and before an alert can come up.
    wk_done();
    if (e != MovieError::None) {
        movie_alert(e);
        return;
    }
    TKVStringUTF8 path(stack.c_str());
    // Reached only after a complete import; a stopped or failed one has already returned and opens
    // nothing.
    if (start_frame_input(path, false)) add_opened_stack_to_recent(path);
}

// The movie's kind, frame rate and quality remembered for the process.
MovieOptions g_movie_options;
// The video source of a Grab Video, from its start to its end.
std::unique_ptr<VideoSource> g_video;

// Grab Video's monitor: the source's frames shown live, scaled down by the command's factor,
// until a click grabs the frame shown.
constexpr short kFrameStackStrings = 9700, kMonitorTitleIndex = 16;
struct CaptureMonitor {
    WindowRef window = nullptr;
    std::vector<UInt32> frame;  // the frame shown last
};
// An empty frame means that nothing has been shown since the monitor opened; preview_until_click
// relies on this to tell a dead source from one that has run out.
CaptureMonitor g_monitor;

void close_monitor() {
    if (g_monitor.window) DisposeWindow(g_monitor.window);
    // Clears the window pointer and the kept frame together, so a second call finds nothing to
    // dispose of. Whoever wants the frame must take it before calling this.
    g_monitor = CaptureMonitor{};
}

bool open_monitor(const VideoSource& source, short factor) {
    // A monitor still open from an earlier start is disposed of here, before its pointer is
    // overwritten.
    close_monitor();
    // A factor of zero or less counts as 1, which also rules out a division by zero below.
    const short f = std::max<short>(factor, 1);
    // A 640 by 480 source with factor 2 opens a window of 320 by 240. The lower bound of 1 keeps a
    // small source from giving a window without height or width.
    const short h = short(std::max(source.height() / f, 1)),
                w = short(std::max(source.width() / f, 1));
    const Rect bounds{0, 0, h, w};
    if (CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &bounds,
                        &g_monitor.window) != noErr ||
        !g_monitor.window) {
        // Cleared so that a later close_monitor does not dispose of a window that was never made.
        g_monitor.window = nullptr;
        return false;
    }
    Str255 title{0};
    GetIndString(title, kFrameStackStrings, kMonitorTitleIndex);
    SetWTitle(g_monitor.window, title);
    CenterWindow(g_monitor.window);
    ShowWindow(g_monitor.window);
    BringToFront(g_monitor.window);
    return true;
}

void show_monitor_frame(const std::vector<UInt32>& pixels, short height, short width) {
    CGrafPtr port = GetWindowPort(g_monitor.window);
    GrafPtr saved = nullptr;
    // The current port is shared by all drawing code, so it is remembered here and set again at
    // the end.
    GetPort(&saved);
    SetPort(port);
    // CopyBits tints what it copies with the port's fore and back colours; black on white leaves
    // the frame's colours as they are.
    ForeColor(blackColor);
    BackColor(whiteColor);
    PixMap map{};
    map.baseAddr = reinterpret_cast<Ptr>(const_cast<UInt32*>(pixels.data()));
    // The rows are packed at 4 bytes a pixel with no padding: 2560 bytes for a width of 640.
    map.rowBytes = SInt32(width) * 4;
    map.bounds = {0, 0, height, width};
    Rect to{};
    GetPortBounds(port, &to);
    // Copies the whole frame into the window's bounds, which is where the scaling by the factor
    // takes place.
    CopyBits(&map, GetPortBitMapForCopyBits(port), &map.bounds, &to, srcCopy, nullptr);
    // The window is buffered, so the frame is pushed to the screen now instead of waiting for a
    // later flush.
    QDFlushPortBuffer(port, nullptr);
    SetPort(saved);
}

// The source's frames go to the monitor until the mouse button goes down: true, and the frame
// shown then is the one grabbed. Escape or Ctrl+period gives up, as does a source that gives no
// frame at all; one that stops keeps its last frame shown.
bool preview_until_click() {
    // Turns false for good at the first frame that fails; from then on the loop only waits for a
    // click or a key.
    bool live = true;
    for (;;) {
        if (live) {
            std::vector<UInt32> pixels;
            // A frame of the wrong size counts as the end of the source, because the drawing reads
            // height times width pixels from the vector.
            live = g_video->next_frame(pixels) &&
                   pixels.size() == size_t(g_video->height()) * size_t(g_video->width());
            if (live) {
                show_monitor_frame(pixels, g_video->height(), g_video->width());
                // Swapping keeps the very pixels on screen as the frame to grab, without copying
                // them.
                g_monitor.frame.swap(pixels);
            } else if (g_monitor.frame.empty()) {
                // Nothing was ever shown, so there is nothing a click could grab.
                stop_alert(kVideoReadAlert);
                return false;
            }
        }
        EventRecord e{};
        // While frames arrive the wait is 0, so that events do not slow the picture; after that it
        // is one tick, so that the loop does not spin. No event means back to the next frame.
        if (!WaitNextEvent(mDownMask | keyDownMask, &e, live ? 0 : 1, nullptr)) continue;
        if (e.what == mouseDown) {
            // Waits for the button to come up, then drops the clicks still queued, so that none of
            // them lands on the document that takes the monitor's place.
            while (StillDown()) {
            }
            FlushEvents(mDownMask | mUpMask, 0);
            return true;
        }
        const char c = char(e.message & charCodeMask);
        // The cmdKey bit is the Ctrl key here. Any other key is swallowed and the preview goes on.
        if (c == kEscapeCharCode || (c == '.' && (e.modifiers & cmdKey))) return false;
    }
}

void save_frame_stack_as_movie() {
    multiframe_file* f = frame_chan;
    // The frame being edited is written into the stack first, so that the export includes its
    // latest changes. If that fails, nothing is exported.
    if (!f || !save_current_frame(f)) return;
    // A stack made from a movie offers the rate it came at.
    if (f->header.rate > 0)
        g_movie_options.frames_per_second = std::min(120.0, f->header.rate / 65536.0);
    // The dialog works on the remembered options themselves, so they carry over to the next
    // export.
    if (!movie_options_dialog(&g_movie_options)) return;
    // Decides only the extension suggested in the dialog; the name typed there can still change
    // the kind.
    const bool webm = g_movie_options.kind == MovieKind::WebM;
    Str255 p, n;
    pascal_of(text_of(kSaveMoviePromptText), p);
    pascal_of(base_name_of(f->getFullPath().StrGet()) + (webm ? ".webm" : ".mp4"), n);
    FSSpec spec{};
    if (!PSaveFileDialog(&spec, p, n, kMovieFileType, FileLocationMgr::Movies())) return;
    const std::string path = folder_of(spec) + name_of(spec);
    // A name typed with the other kind's extension says the kind.
    const std::string lower = [&] {
        std::string chosen = name_of(spec);
        for (char& ch : chosen) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return chosen;
    }();
    auto ends_with = [&](const char* ext) {
        const size_t length = std::strlen(ext);
        // A name that is nothing but the extension, such as ".mp4", does not count. The comparison
        // is made on the lowered name, so "CLIP.MP4" does.
        return lower.size() > length && lower.compare(lower.size() - length, length, ext) == 0;
    };
    // With any other extension, or none, the kind picked in the options stands.
    if (ends_with(".webm")) g_movie_options.kind = MovieKind::WebM;
    if (ends_with(".mp4") || ends_with(".m4v")) g_movie_options.kind = MovieKind::MP4;
    progress_begin(text_of(kSavingMovieText));
    // A movie half written is no movie: the export runs to its end.
    const MovieError e = export_frame_stack(f, path, g_movie_options, movie_progress_to_the_end);
    wk_done();
    // Also called after success, where it shows nothing.
    movie_alert(e);
}

void install_file_services() {
    FrameStackFileServices f{};
    f.stop_alert = [](short id) { stop_alert(id); };
    f.message_box = [](const char* key, const std::string& parameter) {
        const std::wstring text = Vexlo::Lumivar::Framework::String::Table::instance().getString(std::string(key));
        MessageBox::Show(text, TKVStringUTF8(parameter.c_str()));
    };
    f.tracing_paper_on = [] { return clone_tracing; };
    f.invalidate = [](canvas* doc) {
        doc->Invalidate();
        draw_picture(doc, nullptr, nullptr);
    };
    f.dispose_window = dispose_frame_stack_window;
    f.menu_update = menu_update;
    install_frame_stack_file_services(&f);

    FrameStackWindowServices w{};
    w.stop_alert = [](short id) { stop_alert(id); };
    w.set_tracing_paper = [](bool on) {
        // The flag is one for the whole program, so all documents are invalidated and not just the
        // current one.
        clone_tracing = on;
        inval_all_buffers();
    };
    w.modal_menus = modal_menu_state;
    w.menu_update = menu_update;
    w.update_title = update_title;
    w.drop_selection = [](canvas* doc) {
        // Looked up at each call and not at installation, so a service put in later is still
        // found; without one the selection stays.
        if (document_services().do_selection_none) document_services().do_selection_none(doc);
    };
    w.draw_document = [](canvas* doc) { draw_picture(doc, nullptr, nullptr); };
    w.text = text_of;
    install_frame_stack_window_services(&w);

    FrameStackCreationServices c{};
    c.stop_alert = [](short id) { stop_alert(id); };
    c.stop_alert_params = [](short id, const std::string& p0, const std::string& p1) {
        TKVStringUTF8 format;
        GetIndexString(format, kGeneralMessageList, id);
        std::string text(format.StrGet());
        // Each mark is replaced wherever it stands. The search goes on behind the inserted value,
        // so a value that holds its own mark, such as "^0" in p0, cannot keep the loop running.
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"^0", p0}, {"^1", p1}})
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        stop_alert_text(text);
    };
    c.ask_new_path = ask_new_path;
    c.ask_open_path = ask_open_path;
    c.new_document = new_document;
    c.open_window = [](canvas* doc) { return make_edit_window(doc, false, nullptr); };
    c.close_document = [](canvas* doc) {
        // close_file is not told which document to close, so it is called only when the one meant
        // is the current one; any other is left open.
        if (doc && doc == canvas::main_buffer) {
            // Cleared first, so that close_file finds no unsaved changes in it.
            doc->changed = false;
            close_file(false);
        }
    };
    c.ask_numbered_name = ask_numbered_name;
    c.write_document = [](canvas* doc, bool interactive) {
        return write_out_file(doc, 0, true, false, interactive);
    };
    c.progress_begin = progress_begin;
    // The value must lie between 0 and 65535, since 65536 would wrap round to 0. The answer is
    // reversed as in movie_progress.
    c.progress_step = [](long value) { return !wk_fraction(UInt16(value), true); };
    c.progress_end = wk_done;
    c.update_title = update_title;
    c.menu_update = menu_update;
    c.beep = [] { SysBeep(1); };
    c.text = text_of;
    install_frame_stack_creation_services(&c);

    GIFFormatServices g{};
    g.ask_path = ask_gif_path;
    install_gif_format_services(&g);
}

void install_document_hooks() {
    // Starts from the table already installed and changes two members, so that what others put
    // there survives; an empty table would wipe it out.
    DocumentServices d = document_services();
    d.end_frame_access = end_frame_access;
    d.frame_stack_tracing = frame_stack_tracing_sheet;
    install_document_services(&d);
}

void install_file_command_hooks() {
    // Extends the installed table in the same way, leaving the members not named here as they
    // were.
    FileCommandServices s = file_command_services();
    // new_frame_output only reports success, so the document is taken from main_buffer, or null on
    // failure.
    s.new_frame_output = [](SInt16 frames, const new_picture_request& r) -> canvas* {
        return new_frame_output(frames, r.width, r.height, r.dpu, r.width_unit, r.height_unit, r.resol_unit,
                                r.paper_color, nullptr)
                   ? canvas::main_buffer
                   : nullptr;
    };
    s.doing_frame_stack = doing_frame_stack;
    s.save_current_frame = [] { return save_current_frame(frame_chan); };
    s.save_movie_dialog = [](SInt16* choice) { return save_movie_dialog(choice, kMovieSaveRate); };
    s.save_numbered_files = [] { save_numbered_files(); };
    s.frame_stack_to_movie = [](SInt16) { save_frame_stack_as_movie(); };
    s.create_animation = [] { create_GIF_animation(); };
    // Without an open stack the path and the name are empty strings.
    s.movie_full_path = [] { return frame_chan ? frame_chan->getFullPath() : TKVStringUTF8(); };
    s.movie_file_name = [] { return frame_chan ? frame_chan->getFileName() : TKVStringUTF8(); };
    install_file_command_services(&s);
}

std::string general_text(short index) {
    TKVStringUTF8 s;
    GetIndexString(s, kGeneralMessageList, index);
    return s.StrGet();
}

void install_movie_commands() {
    MovieCommandServices m{};
    m.stop_alert = [](short id) { stop_alert(id); };
    m.beep = [] { SysBeep(1); };
    m.modal_menus = modal_menu_state;
    m.centre_window = CenterWindow;
    m.menu_update = menu_update;
    m.text = general_text;
    m.ask_frame_stack_path = ask_insert_path;
    m.choose_script = [] { return slib_dialog(kApplyScriptButton, -1); };
    m.play_script = [](short script) {
        const bool held = wk_suppress_progress;
        wk_suppress_progress = true;
        const bool played = playback_session(script, 3);
        // Goes back to the former value and not to false, so a caller that had already suppressed
        // progress keeps it that way.
        wk_suppress_progress = held;
        return played;
    };
    m.save_frames_on_playback = [](bool on) {
        const bool was = save_frames_on_playback;
        save_frames_on_playback = on;
        // The former setting is returned so that the caller can restore it afterwards.
        return was;
    };
    m.draw_document = [](canvas* doc) { draw_picture(doc, nullptr, nullptr); };
    m.update_title = update_title;
    m.has_mask_selection = [](canvas* doc) { return is_selection(doc, nullptr); };
    m.select_whole = [](canvas*) { new_frame_select_all(); };
    m.progress_begin = progress_begin;
    m.progress_step = [](long value) { return !wk_fraction(UInt16(value), true); };
    m.progress_end = wk_done;
    m.stroke_points = [] { return int(Vexlo::Lumivar::Tools::nstroke); };
    m.stroke_begin = Vexlo::Lumivar::Tools::begin_stroke_pieces;
    m.stroke_piece = Vexlo::Lumivar::Tools::replay_stroke_piece;
    m.stroke_end = Vexlo::Lumivar::Tools::end_stroke_pieces;
    m.paper_size = [](short* rows, short* columns) {
        *rows = grain_nrows;
        *columns = grain_ncols;
    };
    m.set_paper_origin = [](short row, short column) {
        grain_row_org = row;
        grain_col_org = column;
    };
    m.random16 = FixRand;
    m.make_clone_source = [](canvas* doc) { set_clone_source(doc); };
    m.new_document = new_sheet_document;
    m.after_new_document = show_sheet_document;
    install_movie_command_services(&m);
}

}  // namespace

canvas* new_sheet_document(short height, short width, UInt32 fill, const std::string& name) {
    const TKVStringUTF8 title(name.c_str());
    const size_t before = buffers.size();
    // Height comes first in this function's parameters, but new_file wants width first. An empty
    // name is passed as a null title, and the count of buffers is tested as in new_document.
    if (!new_file(width, height, 72.0, 1, 1, 1, fill, 0, name.empty() ? nullptr : &title) ||
        buffers.size() <= before)
        return nullptr;
    return buffers.back();
}

void show_sheet_document(canvas* doc) {
    // The document must not be null: it is used here without a test, and new_sheet_document can
    // return null.
    doc->Invalidate();
    draw_picture(doc, nullptr, nullptr);
    update_title(doc);
}

namespace {

void install_movie_operations() {
    install_operation("process_movie_menu", +[](short item) { process_movie_menu(item); });
    install_operation("movie_to_structured_clone", +[] { movie_to_structured_clone(); });
    install_operation("update_frames_for_tracing_paper", +[] { update_frames_for_tracing_paper(); });
    // Video capture from the first source (a capture device); where there is none, the alert
    // says so. Its frames show in the monitor until a click grabs one.
    install_video_sources(&capture_devices());
    install_operation(
        "start_qtvideo", +[](short factor) {
            // Remains of an earlier grab are dropped before a new source is looked for, so two
            // sources are never held at once.
            close_monitor();
            g_video.reset();
            const VideoSources& sources = video_sources();
            // The service itself may be unset, which counts as having no source.
            if (!sources.any || !sources.any()) {
                stop_alert(kNoVideoAlert);
                // The operation returns nothing, so the flag is how its caller can tell that it
                // failed.
                aborted = true;
                return;
            }
            std::string why;
            g_video = sources.open_first ? sources.open_first(&why) : nullptr;
            if (!g_video || !open_monitor(*g_video, factor)) {
                // A monitor that fails to open gives up the source as well, so a later grab finds
                // no source and does nothing.
                g_video.reset();
                stop_alert(kVideoReadAlert);
                aborted = true;
            }
        });
    install_operation(
        "grab_qtvideo_on_click", +[] {
            // When the user gives up, the monitor and the source stay as they are until
            // close_qtvideo or the next start.
            if (!g_video || !preview_until_click()) return;
            const short h = g_video->height(), w = g_video->width();
            // Taken out before close_monitor empties it. Its size matches h and w, because the
            // preview kept only frames that did.
            const std::vector<UInt32> frame = std::move(g_monitor.frame);
            // The monitor goes before the document takes its place.
            close_monitor();
            canvas* doc = document_of_frame(frame, h, w, [](short height, short width) -> canvas* {
                // document_of_frame asks with height first and new_document takes width first, so
                // the two are exchanged here.
                return new_document(width, height, 72.0, 1, 1, 1, 0xFFFFFFFF);
            });
            if (!doc) {
                stop_alert(kVideoReadAlert);
                return;
            }
            draw_picture(doc, nullptr, nullptr);
        });
    install_operation(
        "close_qtvideo", +[] {
            // Does nothing when no grab was started, since both steps accept that nothing is open.
            close_monitor();
            g_video.reset();
        });
    install_operation(
        "video_source", +[] {
            const VideoSources& sources = video_sources();
            // Only asks whether a source exists; it opens none and shows no alert.
            return sources.any && sources.any();
        });
    install_operation("doing_frame_stack", +[] { return doing_frame_stack(); });
    // Without an open stack the answer is false.
    install_operation("frame_chan_clear_new_frames", +[] { return frame_chan && frame_chan->clear_new_frames; });
    install_operation("frame_movie", +[] { frame_movie(); });
    install_operation("frame_page_down", +[] { frame_page_down(); });
    install_operation("frame_page_up", +[] { frame_page_up(true); });
    install_operation("frame_goto_start", +[] { frame_goto_start(); });
    install_operation("frame_goto_end", +[] { frame_goto_end(); });
    install_operation("revert_frame", +[] { revert_frame(); });
}

}  // namespace

void install_movies_host() {
    install_file_services();
    // This step and the next add to tables that are already installed, so installing either table
    // afresh afterwards would drop these hooks.
    install_document_hooks();
    install_file_command_hooks();
    install_movie_commands();
    install_movie_operations();
}

// True means the paths were dealt with here, even if opening then failed or was cancelled; false
// leaves them to the caller.
bool open_movie_paths(const std::vector<std::string>& paths, bool add_to_recent) {
    if (paths.size() == 2) {
        const size_t a = paths[0].rfind('/'), b = paths[1].rfind('/');
        // The folder keeps its closing slash and is taken from the first path alone: "/a/f001.png"
        // gives "/a/" and "f001.png".
        const std::string folder = a == std::string::npos ? "" : paths[0].substr(0, a + 1);
        std::string first = paths[0].substr(a == std::string::npos ? 0 : a + 1);
        std::string last = paths[1].substr(b == std::string::npos ? 0 : b + 1);
        // The dialog may list the two in either order.
        if (first.size() == last.size() && last < first) std::swap(first, last);
        open_numbered_files(first, last, folder, false);
        return true;
    }
    if (paths.size() == 1 && (settled_file_type(paths[0]) == kMovieFileType || is_movie_file_name(paths[0]))) {
        // add_to_recent has no say here: the stack made from a movie is entered in the recent
        // documents whenever it opens.
        open_movie_as_frame_stack(paths[0]);
        return true;
    }
    // An empty list, three or more paths and files of other types all end here.
    if (paths.size() != 1 || settled_file_type(paths[0]) != kFrameStackFileType) return false;
    TKVStringUTF8 path(paths[0].c_str());
    if (start_frame_input(path, false) && add_to_recent) add_opened_stack_to_recent(path);
    return true;
}

bool frame_stack_title(const canvas* doc, TKVStringUTF8& name, SInt32& frame, SInt32& count) {
    // On false the three results are left untouched, so the caller must not read them.
    if (!doc || !doc->frame_stack) return false;
    name = doc->frame_stack->getFileName();
    frame = doc->frame_stack->current_frame;
    count = doc->frame_stack->header.frame_count;
    return true;
}
