/*
 * Makes a new picture from the current document, or opens a file to paint in, with the document
 * left behind set as the clone source. The menu commands and the script handlers both end in
 * quick_clone, do_clone or clone_open, so a played command takes the same path as a chosen one.
 * The first two go through made_clone, which creates the picture, copies pixels if asked and opens
 * its window last. A command is recorded only after it has succeeded. Outside actions go through a
 * table of optional services, each tested for null before it is called.
 */
#include "tools/commands/CloneCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/controls/ColorVariability.h"
#include "brushes/library/CurrentBrush.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/pictures/PictureMaker.h"
#include "platform/events/Events.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/clone/ClonePoints.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/DocumentCreation.h"

namespace Vexlo::Lumivar::Tools {

namespace {

CloneCommandServices gServices;

constexpr short kClonerTool = 26;
// This number goes to stop_alrt and kNoMemoryAlert goes to stop_alert; the two take different
// kinds of number and are not interchangeable.
constexpr short kPictureNotMadeAlert = 73;  // template
constexpr short kNoMemoryAlert = 11;        // message list
constexpr short kFirstBlock = 240;
// The limit equals the length of a shortened name: 14 characters, three dots and 14 more make 31.
// Change one and the other must follow.
constexpr size_t kNameLimit = 31, kNameEnd = 14;
constexpr SInt32 kHeader = 8;
constexpr short kCloneNameLabel = 93;
// Labels, keywords and the four shorts of the token share one index, so entry i means the same
// switch in all of them. Reordering one table alone would mix up the switches.
constexpr short kQuickCloneLabels[4] = {507, 508, 509, 15};
const char* const kQuickCloneKeywords[4] = {"clear_image", "tracing_paper", "switch_brush", "clone_color"};

UInt8 prefs_byte() { return gServices.quick_clone_prefs ? gServices.quick_clone_prefs() : 0; }

// Tracing paper is marked off even when no service is installed, so a clone starts from a known
// state and quick_clone can decide whether to toggle it.
void make_clone_source(canvas* source) {
    if (gServices.make_clone_source) gServices.make_clone_source(source);
    clone_tracing = false;
}

TKVStringUTF8 name_template() {
    TKVStringUTF8 t = gServices.clone_name_template ? gServices.clone_name_template() : TKVStringUTF8();
    // create_clone_filename replaces the result of its search for %s without checking it, and
    // std::string::replace throws on npos. A template without the mark is therefore replaced here.
    if (std::string(t).find("%s") == std::string::npos) t = TKVStringUTF8(std::string("Clone of %s"));
    return t;
}

// The clone of the current document, its window open; null when it could not be made.
canvas* made_clone(bool copy_pixels) {
    canvas *clone = nullptr, *source = nullptr;
    if (!canvas::main_buffer || !create_clone(clone, source)) return nullptr;
    if (copy_pixels) {
        short block = kFirstBlock;
        unsigned long* buffer = nullptr;
        if (!create_scan_buffer(block, buffer)) {
            if (gServices.stop_alert) gServices.stop_alert(kNoMemoryAlert);
            // The picture already exists but has no window yet, so this path must dispose of it
            // itself before reporting failure.
            dispose_picture(clone);
            return nullptr;
        }
        clone_copy_composited(clone, source, block, buffer);
        delete[] buffer;
    }
    // The window opens after the copy, so the pixels are in place by then. With copy_pixels false
    // the picture keeps the content make_picture gave it.
    make_edit_window(clone, false, nullptr);
    return clone;
}

bool read_quick_clone(session_channel* c, const token_header* h, SInt16 v[4]) {
    // The token length includes its header: 8 bytes plus four 2-byte switches is 16. Any other
    // length is turned away before a short is read.
    if (!h || h->length != kHeader + 8) return token_has_data(nullptr, 8);
    for (int i = 0; i < 4; ++i)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v[i]), 2, kElementShorts)) return false;
    return true;
}
// Shorts go out in the order read_quick_clone takes them back. Text conversion passes its own
// channel, while recording passes null.
void write_quick_clone(session_channel* c, const SInt16 v[4]) {
    const token_writer w{c};
    w.header(kQuickCloneToken, kHeader + 8);
    for (int i = 0; i < 4; ++i) w.s16(v[i]);
}

// The folder of the script file a played token comes from; empty when it has none.
std::string script_folder(char** text) {
    // During playback the text argument carries a playback_state instead of script text, so this
    // may be called only from a kScriptPlay case. A script at /a/b gives /a; one directly under
    // the root gives an empty folder, which clone_open_path refuses.
    auto* state = reinterpret_cast<playback_state*>(text);
    session_channel* c = state ? state->channel : nullptr;
    if (!c || !c->file) return {};
    std::string path(c->file->path);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

void install_clone_command_services(const CloneCommandServices& services) { gServices = services; }

void CMDQuickClone(const CMDParams&) {
    const UInt8 p = prefs_byte();
    quick_clone(p & kQuickCloneClearImage, p & kQuickCloneTracingPaper, p & kQuickCloneSwitchBrush,
                p & kQuickCloneColor);
}

// With the option key down this does the same as CMDCloneOpen.
void CMDClone(const CMDParams& params) {
    if (params.key_event.modifiers & optionKey)
        clone_open(nullptr, false);
    else
        do_clone();
}

void CMDCloneOpen(const CMDParams&) { clone_open(nullptr, false); }

void create_clone_filename(const TKVStringUTF8& name, TKVStringUTF8& out) {
    std::string t = name_template();
    const size_t at = t.find("%s");
    // Only the first %s is replaced, and once, so a %s inside the document's own name stays as it
    // is.
    t.replace(at, 2, std::string(name));
    // Cut in characters, not bytes: a name never ends in half a character.
    const std::wstring wide = TKVStringUTF8(t);
    // With the fallback template a 30-character name gives 39, which is cut to "Clone of " with
    // the first 5 characters of the name, three dots and its last 14. The end survives, so a short
    // file extension does too. Exactly 31 characters pass uncut.
    if (wide.size() > kNameLimit) {
        const std::wstring cut = wide.substr(0, kNameEnd) + L"..." + wide.substr(wide.size() - kNameEnd);
        out = cut;
        return;
    }
    out = TKVStringUTF8(t);
}

// Both outputs are set on every path: clone is null on failure, and source is the document that
// was current on entry. The caller owns opening the window or disposing of the clone.
bool create_clone(canvas*& clone, canvas*& source) {
    clone = nullptr;
    source = canvas::main_buffer;
    if (!source) return false;
    TKVStringUTF8 name;
    create_clone_filename(source->getFileName(), name);
    // The source is set while the original is still at hand, before the new picture is made.
    make_clone_source(source);
    const TKVStringUTF8 path(std::string(source->getPathPOSIX()) + std::string(name));
    clone = make_picture(source->height, source->width, path, source->paper_color, true);
    if (!clone) {
        if (gServices.stop_alrt) gServices.stop_alrt(kPictureNotMadeAlert);
        return false;
    }
    clone->save_option = source->save_option;
    clone->resolution = source->resolution;
    clone->resolution_unit = source->resolution_unit;
    clone->view_scale = source->view_scale;
    // Either picture may lack a file type object, so the type is copied only when both have one.
    if (source->file_type && clone->file_type) clone->file_type->SetFileType(source->file_type->GetFileType());
    clone->paper_color = source->paper_color;
    clone->selection_state = 0;
    return true;
}

// Finds the largest square block that memory allows, halving on each refusal: 240, 120, 60, 30,
// 15, 7, 3, 1. It fails only when a single pixel cannot be had. On success block holds the side
// actually obtained, which the copy must use, and the caller frees the buffer with delete[].
bool create_scan_buffer(short& block, unsigned long*& buffer) {
    buffer = nullptr;
    for (;;) {
        if (block <= 0) block = 1;
        // Four bytes for each pixel: a block of 240 asks for 230400 bytes. The product is done in
        // size_t because it would not fit in a short.
        const size_t bytes = size_t(block) * size_t(block) * 4;
        if (RIP_memory_prep(long(bytes))) {
            buffer = new (std::nothrow) unsigned long[size_t(block) * size_t(block)];
            if (buffer) return true;
        }
        if (block == 1) return false;
        block = short(block / 2);
    }
}

// Copies the source as composited, one block at a time, over the area both pictures share. The
// buffer must hold block × block pixels, as create_scan_buffer arranges. Blocks at the right and
// bottom edges are smaller: a width of 500 with a block of 240 is covered by 240, 240 and 20
// columns.
void clone_copy_composited(canvas* clone, canvas* source, short block, unsigned long* buffer) {
    if (!clone || !source || !buffer || block < 1) return;
    const DocumentServices& d = document_services();
    unsigned char title[256] = {0};
    if (gServices.copy_progress_title) gServices.copy_progress_title().ToPPtr(title);
    if (d.wk_start) d.wk_start(title);
    composite_start();
    // The scan buffer holds 32-bit pixels in its first block × block words.
    auto* pixels = reinterpret_cast<UInt32*>(buffer);
    const short height = std::min(source->height, clone->height), width = std::min(source->width, clone->width);
    for (short top = 0; top < height; top = short(top + block)) {
        const short rows = short(std::min<int>(block, height - top));
        for (short left = 0; left < width; left = short(left + block)) {
            const short columns = short(std::min<int>(block, width - left));
            const Rect r{top, left, short(top + rows), short(left + columns)};
            pb_get_composited_bitmap(source, pixels, rows, columns, r);
            // The top byte of every pixel is set to 255 before it is stored, whatever compositing
            // left there; the other three bytes are kept.
            for (int i = 0; i < rows * columns; ++i) pixels[i] |= 0xFF000000u;
            // Rows are packed by the columns of this block, not by the block side. In a 20-column
            // edge block, row 3 starts at pixel 60.
            for (short y = 0; y < rows; ++y)
                RIP_pb_put(clone->pd, short(top + y), left, columns, pixels + size_t(y) * size_t(columns));
        }
        // The fraction is that of the strip's top edge, so it stays below 1: a height of 480 in
        // blocks of 240 reports 0 and 0.5, and wk_done closes the progress.
        if (d.wk_fraction) d.wk_fraction(float(top) / float(height));
    }
    gray_border(clone);
    if (d.wk_done) d.wk_done();
}

void quick_clone(bool clearImage, bool tracingPaper, bool switchBrush, bool cloneColor) {
    if (!made_clone(!clearImage)) return;
    // The service toggles, so it is called only while tracing paper is off; otherwise it would
    // switch it off.
    if (tracingPaper && !clone_tracing && gServices.toggle_tracing_paper) gServices.toggle_tracing_paper(false);
    // Switching to the cloner tool takes precedence: cloneColor is looked at only when switchBrush
    // is false, and then toggled only if the brush does not have it on already.
    if (switchBrush)
        set_tool(kClonerTool);
    else if (cloneColor && !bdef.clone_sample)
        toggle_use_clone_color();
    rec_quick_clone();
}

void do_clone() {
    if (made_clone(true)) rec_clone();
}

// The current document becomes the clone source before the file opens, because opening may change
// which document is current. With no document open, the source is cleared and the clone points are
// reset.
void clone_open(const TKVStringUTF8* path, bool scripted) {
    canvas* before = canvas::main_buffer;
    if (before) {
        make_clone_source(before);
    } else {
        if (gServices.make_clone_source) gServices.make_clone_source(nullptr);
        reset_clone_cp();
    }
    if (!gServices.open_file || !gServices.open_file(path, scripted)) return;
    // Recorded only if a different document became current. Just the file name is kept, since
    // playback looks for it in the script's own folder.
    if (canvas::main_buffer && canvas::main_buffer != before)
        rec_clone_open(std::string(canvas::main_buffer->getFileName()));
}

// Folder /art and name cat give /art/cat. A name with two dots in a row anywhere, such as a..b, is
// refused as well, and out is left untouched on refusal.
bool clone_open_path(const std::string& folder, const std::string& name, std::string& out) {
    // Playback opens only within the script's own folder.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    out = folder + "/" + name;
    return true;
}

void rec_quick_clone() {
    const UInt8 p = prefs_byte();
    // Playback tests each switch for exactly 1 and the text form accepts only 0 or 1, so a masked
    // bit is turned into 1 instead of being stored with its own value.
    const SInt16 v[4] = {SInt16((p & kQuickCloneClearImage) ? 1 : 0), SInt16((p & kQuickCloneTracingPaper) ? 1 : 0),
                         SInt16((p & kQuickCloneSwitchBrush) ? 1 : 0), SInt16((p & kQuickCloneColor) ? 1 : 0)};
    write_quick_clone(nullptr, v);
}

void rec_clone() { rec_token(kCloneToken); }

void rec_clone_open(const std::string& name) {
    unsigned char text[256];
    // A Pascal string has one length byte, so at most 255 bytes follow it and the 256-byte array
    // is always enough. The name cat is stored as 3, c, a, t.
    const size_t n = std::min<size_t>(name.size(), 255);
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, name.data(), n);
    rec_pascal_string(kCloneOpenToken, text);
}

bool proc_quick_clone(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v[4] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword("quick_clone", proc_quick_clone);
            register_token(kQuickCloneToken, proc_quick_clone, 2);
            register_token_flags(kQuickCloneToken, 1);
            return true;
        case kScriptTextToToken:
            if (!text) return false;
            // The four keywords must all be present, in table order, each followed by 0 or 1, with
            // nothing else on the line. No token is written until the whole line has passed.
            for (int i = 0; i < 4; ++i)
                if (!kw_short(text, kQuickCloneKeywords[i], &v[i], 0, 1)) return false;
            if (!assure_eol(text)) return false;
            write_quick_clone(c, v);
            return true;
        case kScriptTokenToText: {
            if (!read_quick_clone(c, h, v)) return false;
            char line[160];
            // This line must keep the keywords and order of kQuickCloneKeywords, or the text could
            // not be turned back into a token.
            std::snprintf(line, sizeof line, "quick_clone clear_image %d tracing_paper %d switch_brush %d clone_color %d\n",
                          int(v[0]), int(v[1]), int(v[2]), int(v[3]));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_quick_clone(c, h, v)) return false;
            quick_clone(v[0] == 1, v[1] == 1, v[2] == 1, v[3] == 1);
            return true;
        case kScriptListElements:
            for (int i = 0; i < 4; ++i) {
                // The offset is taken before the 2-byte read that follows, so each entry points at
                // its own switch.
                add_sl_short(kQuickCloneLabels[i], get_session_offset(c), 0, 1);
                session_get_bytes(c, nullptr, 2, kElementBytes);
            }
            return true;
        default:
            return true;
    }
}

bool proc_clone(short mode, session_channel*, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("clone", proc_clone);
            register_token(kCloneToken, proc_clone, 2);
            register_token_flags(kCloneToken, 1);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            rec_token_direct(nullptr, kCloneToken);
            return true;
        case kScriptTokenToText:
            script_output("clone\n");
            return true;
        // The token carries no data, so playing it is simply the command itself, which acts on
        // whichever document is current.
        case kScriptPlay:
            do_clone();
            return true;
        default:
            return true;
    }
}

bool proc_clone_open(short mode, session_channel* c, token_header* h, char** text, bool) {
    unsigned char name[256];
    switch (mode) {
        case kScriptRegister:
            register_keyword("clone_open", proc_clone_open);
            register_token(kCloneOpenToken, proc_clone_open, 514);
            register_token_flags(kCloneOpenToken, 1);
            return true;
        case kScriptTextToToken:
            if (!text || !input_qstring(text, name) || !assure_eol(text)) return false;
            rec_pascal_string_direct(c, kCloneOpenToken, name);
            return true;
        case kScriptTokenToText: {
            if (!session_get_pascal_string(c, h, name)) return false;
            const std::string s(reinterpret_cast<const char*>(name + 1), name[0]);
            script_output(("clone_open \"" + s + "\"\n").c_str());
            return true;
        }
        case kScriptPlay: {
            if (!session_get_pascal_string(c, h, name)) return false;
            std::string path;
            // A missing script folder or a refused name ends playback of this command before the
            // clone source is changed.
            if (!clone_open_path(script_folder(text), std::string(reinterpret_cast<const char*>(name + 1), name[0]),
                                 path))
                return false;
            const TKVStringUTF8 file(path);
            clone_open(&file, true);
            return true;
        }
        case kScriptListElements: {
            // The offset has to be taken before the string is read, so that it points at the
            // length byte. The size passed on counts that byte too: 4 for a name of 3.
            const long at = get_session_offset(c);
            if (!session_get_pascal_string(c, h, name)) return false;
            add_sl_pascal_string(kCloneNameLabel, at, short(name[0] + 1));
            return true;
        }
        default:
            return true;
    }
}

void install_clone_command_scripts() {
    static const script_handler handlers[] = {proc_quick_clone, proc_clone, proc_clone_open};
    // The count is written by hand and must change together with the table.
    add_script_handlers(handlers, 3);
}

}  // namespace Vexlo::Lumivar::Tools

// Each row ties a command name to its function. The names are plain strings, so the compiler does
// not notice if one stops matching.
const CommandHook kToolCommandHooks[] = {
    {"CMDClone", Vexlo::Lumivar::Tools::CMDClone, nullptr},
    {"CMDCloneOpen", Vexlo::Lumivar::Tools::CMDCloneOpen, nullptr},
    {"CMDQuickClone", Vexlo::Lumivar::Tools::CMDQuickClone, nullptr},
};
const size_t kToolCommandHookCount = sizeof kToolCommandHooks / sizeof kToolCommandHooks[0];
