/*
 * Converts gradient changes, bodies, captures and options between script text and tokens, and
 * records and plays them. The handlers do one job per call, chosen by the mode: register, compile,
 * print, play or list the editable elements. A self-contained recording puts the gradient's body
 * ahead of the change, so that on playback assure_gradation can add a missing gradient before
 * play_change selects it. Library names are translated one way when a token is written and the
 * other way when it is played. Body bytes are big-endian in tokens and hex text, and in memory
 * order while a record is checked or stored.
 */
#include "materials/GradientScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "materials/GradSelector.h"
#include "materials/Gradient.h"
#include "materials/GradientControls.h"
#include "materials/GradientLibrary.h"
#include "materials/LibraryKinds.h"
#include "materials/LostItems.h"
#include "materials/MaterialBodies.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Only the pointer is kept, so the installed table must outlive every use. It is null until
// installation, hence the tests before each access.
const GradientScriptServices* gServices = nullptr;

constexpr short kLibraryLabel = 157, kGradientLabel = 158, kTypeLabel = 159, kOrderLabel = 163,
                kAngleLabel = 169, kSpiralityLabel = 170, kCaptureLabel = 171;
// The first value is the number of a string list; the other two are indices into that list.
constexpr short kContentNames = 3, kDefaultLibraryName = 32, kCommonLibraryName = 33;
constexpr short kLostGradient = kGradientLibrary;
constexpr SInt32 kLargestBody = kLargestMaterialBody;
// A full turn in the 16.16 radians used for angles. It equals four times 102944, the value that 90
// degrees compiles to.
constexpr SInt32 kTurn = 411776;
// The bit of the change mask that tells modal event processing the gradient changed.
constexpr UInt32 kGradientChanged = 8;

// Bytes a Pascal string takes in a token: the length byte and the characters, rounded up to an
// even count. Lengths 4 and 5 both give 6. Token sizes and element offsets are both built from it.
short padded(const unsigned char* s) { return short((s[0] + 2) & ~1); }

bool same(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }
// An empty b never matches, not even an empty name. A service that declines returns an empty
// string, so it cannot be taken for a match.
bool same(ConstStr255Param a, const std::string& b) {
    return !b.empty() && a[0] == b.size() && std::memcmp(a + 1, b.data(), a[0]) == 0;
}
std::string text_of(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
// Cuts the text at 255 bytes, the most a length byte can express. The target needs room for the
// text and its length byte, so callers pass Str255 buffers.
void set_text(unsigned char* to, const std::string& s) {
    to[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(to + 1, s.data(), to[0]);
}
std::string content_string(short index) {
    Str255 s{0};
    GetIndString(s, kContentNames, index);
    return text_of(s);
}
std::string service(std::string (*f)()) { return f ? f() : std::string(); }
// This 3 is an index that happens to equal the list number. It is a different entry from
// kDefaultLibraryName, which is index 32 of the same list.
std::string default_library_name() { return content_string(3); }

// The pointer leads into the block of global_ramp, so fetch it again after anything that may
// replace or resize that handle. Null means there is no current gradient.
RampRecord* record() { return global_ramp && *global_ramp ? reinterpret_cast<RampRecord*>(*global_ramp) : nullptr; }

void put_names(const token_writer& w, ConstStr255Param library, ConstStr255Param name) {
    w.pstring(library);
    w.pstring(name);
}

// The library name is translated on a local copy, leaving the caller's buffer alone. That happens
// before the size is computed, because the translated name may have another length.
void put_change(session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    Str255 lib;
    std::memcpy(lib, library, size_t(library[0]) + 1);
    Common2Mac_ramp_library(lib);
    const token_writer w{channel};
    w.header(kGradationToken, 8 + padded(lib) + padded(name));
    put_names(w, lib, name);
    changed_mask |= kGradientChanged;
}

// The named gradient of the current library as the file holds it (big-endian); empty when
// there is none.
std::vector<UInt8> stored_body(ConstStr255Param name) {
    std::vector<UInt8> out;
    Handle r = read_ramp_copy(name);
    if (!r) return out;
    out.assign(reinterpret_cast<UInt8*>(*r), reinterpret_cast<UInt8*>(*r) + GetHandleSize(r));
    DisposeHandle(r);
    // The flip works on the vector's own bytes after the handle is gone, so the library's record
    // is untouched. The final true says that the data is in native order now.
    CoreEndianFlipData(kCoreEndianResourceManagerDomain, kGradientResourceType, 0, out.data(), UInt32(out.size()), true);
    return out;
}

void put_body(session_channel* channel, ConstStr255Param library, ConstStr255Param name, const std::vector<UInt8>& data) {
    Str255 lib;
    std::memcpy(lib, library, size_t(library[0]) + 1);
    Common2Mac_ramp_library(lib);
    put_material_body(channel, kGradationBodyToken, lib, name, data);
}


void no_memory() {
    if (gServices && gServices->stop_alert) gServices->stop_alert(11);
}

// A token 166's names and body, the body in memory order; false for a token that does not
// hold them whole.
bool read_body(session_channel* c, const token_header* h, Str255 library, Str255 name, std::vector<UInt8>& data) {
    return read_material_body(c, h, kGradientResourceType, library, name, data, no_memory);
}

// The token's four fields in the order they are written. Angle and spirality are 16.16 fixed
// point, so the default spirality 0x10000 is 1.0.
struct Options {
    SInt16 type = 0, order = 0;
    SInt32 angle = 0, spirality = 0x10000;
};

void put_options(session_channel* channel, const Options& o) {
    const token_writer w{channel};
    // The size counts 8 bytes of header and 12 of data: two shorts and two longs. read_options
    // asks for the same 12, so a new field has to change both.
    w.header(kGradationOptionsToken, 20);
    w.s16(o.type);
    w.s16(o.order);
    w.s32(o.angle);
    w.s32(o.spirality);
}

bool read_options(session_channel* c, const token_header* h, Options& o) {
    if (!c || !h || !token_has_data(h, 12)) return false;
    // session_get_bytes returns zero on success. The reads follow the order of put_options, and
    // the first failure stops the rest, so o may be partly filled when the result is false.
    return !session_get_bytes(c, reinterpret_cast<char*>(&o.type), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&o.order), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&o.angle), 4, kElementLongs) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&o.spirality), 4, kElementLongs);
}

// The order exists only in the record, while type, angle and spirality come from the working
// globals. Without a record the order is 0.
Options current_options() {
    const RampRecord* r = record();
    return Options{ramp_type_index, r ? r->order : SInt16(0), ramp_angle, ramp_spirality};
}

// Where the library of a played name lies: the default library, the current one, or a file of
// that name beside the current library; empty for a name that is not one path component.
std::string library_path(ConstStr255Param library) {
    // The default library is tried first, so its name leads to the user's copy even when the
    // current library has the same file name.
    if (same(library, default_library_name()) && gServices) return service(gServices->default_library);
    if (same(library, GetRampFileName())) return GetRampFilePath();
    if (!plain_library_name(library)) return "";
    const std::string& current = GetRampFilePath();
    const size_t slash = current.find_last_of('/');
    // With the current library at "/a/b/One", the name "Two" gives "/a/b/Two". A current path
    // without a slash gives "./Two".
    const std::string folder = slash == std::string::npos ? std::string(".") : current.substr(0, slash);
    return folder + "/" + text_of(library);
}

bool gradient_in(short file, ConstStr255Param name) {
    // Get1NamedResource searches the current resource file alone, so the lookup runs inside this
    // scope object for the library's file.
    InLibraryFile in(file, false);
    Handle r = Get1NamedResource(kGradientResourceType, name);
    if (r) ReleaseResource(r);
    return r != nullptr;
}

}  // namespace

void install_gradient_script_services(const GradientScriptServices* services) { gServices = services; }

// A library name that is really the settings or the presets file's name becomes the default
// library's name. Playback does this before Mac2Common_ramp_library, which expects the result.
void Preprocess_ramp_library(unsigned char* name) {
    if (!gServices) return;
    if (same(name, service(gServices->settings_file_name)) || same(name, service(gServices->presets_file_name)))
        set_text(name, default_library_name());
}

// The playback direction: string 32 of the list becomes string 33. A name equal to string 3 is
// left alone, even if string 32 reads the same.
void Mac2Common_ramp_library(unsigned char* name) {
    if (!same(name, default_library_name()) && same(name, content_string(kDefaultLibraryName)))
        set_text(name, content_string(kCommonLibraryName));
}

// The recording direction, from string 33 back to string 32. A name that matches both string 3 and
// the settings file's name is kept as it is.
void Common2Mac_ramp_library(unsigned char* name) {
    if (gServices && same(name, default_library_name()) && same(name, service(gServices->settings_file_name))) return;
    if (same(name, content_string(kCommonLibraryName))) set_text(name, content_string(kDefaultLibraryName));
}

// Keeps a name from a script inside the folder it is joined to: "../x" fails on its first
// character and "a/b" on the slash. A NUL is refused because it would cut the path short once used
// as a C string.
bool plain_library_name(ConstStr255Param name) {
    if (!name || !name[0] || name[1] == '.') return false;
    return !std::memchr(name + 1, '/', name[0]) && !std::memchr(name + 1, 0, name[0]);
}

// On true the name has been replaced in place by its current key. A key equal to the name counts
// as no legacy name, so a caller that retries does not repeat the same lookup.
bool is_legacy_gradation(unsigned char* name) {
    if (!gServices || !gServices->legacy_key) return false;
    const std::string key = gServices->legacy_key(text_of(name));
    if (key.empty() || same(name, key)) return false;
    set_text(name, key);
    return true;
}

// True for versions 1 to 6. A version of 0 or below does not count as old, nor does a null state.
bool pre_ver7_script_playing(const void* state) {
    const auto* s = static_cast<const playback_state*>(state);
    return s && s->script_version > 0 && s->script_version <= 6;
}

// The library name is translated on a copy, but name itself changes when a legacy name gives way
// to its current key. play_change relies on this to select the gradient under the key that was
// found.
bool assure_gradation(bool quiet, ConstStr255Param library, unsigned char* name, Handle data) {
    Str255 lib;
    std::memcpy(lib, library, size_t(library[0]) + 1);
    Preprocess_ramp_library(lib);
    Mac2Common_ramp_library(lib);
    if (!plain_library_name(lib) || !name || !name[0]) return false;
    const std::string path = library_path(lib);
    if (path.empty()) return false;
    // Each legacy hit replaces the name and starts over: if "Old" is missing and its key is "New",
    // the second pass looks for "New". The limit of four ends a circle of keys.
    for (int legacy = 0; legacy < 4; ++legacy) {
        const bool current = path == GetRampFilePath() && GetRampRsrcid() != kResFileNotOpened;
        short file = current ? GetRampRsrcid() : kResFileNotOpened;
        bool opened_here = false;
        if (!current) {
            file = open_or_make_library_file(path, kGradientCreator, kGradientLibraryType, !quiet);
            if (file == kResFileNotOpened) return false;
            // Another spelling of the path may lead to the file already open as the current
            // library. That one must stay open, so only a file with a different reference number
            // is closed here.
            opened_here = file != GetRampRsrcid();
        }
        auto done = [&](bool result) {
            if (opened_here) CloseResFile(file);
            return result;
        };
        if (gradient_in(file, name)) return done(true);
        if (is_legacy_gradation(name)) {
            done(false);
            continue;
        }
        // quiet is tested first, so the null data that quiet callers pass does not reach the
        // record check.
        if (quiet || !ramp_record_valid(data)) return done(false);
        const bool stored = store_ramp(data, name, kPlaybackGradientIds, file);
        if (opened_here) {
            CloseResFile(file);
            opened_here = false;
        } else {
            // The selector lists the current library, so it needs an update only when the gradient
            // went into that file.
            update_grad_selector();
        }
        return stored;
    }
    return false;
}

void rec_gradation_change(ConstStr255Param library, ConstStr255Param name) {
    if (!library || !name) return;
    if (script_fully_self_contained) {
        // The body goes first, because playback must be able to add the gradient before the change
        // asks for it. If the library has no readable copy, the change is recorded alone.
        const std::vector<UInt8> body = stored_body(name);
        if (!body.empty()) put_body(nullptr, library, name, body);
    }
    put_change(nullptr, library, name);
}

void rec_gradation_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    if (channel && library && name) put_change(channel, library, name);
}

void rec_capture_gradation(ConstStr255Param name) {
    Str255 copy;
    std::memcpy(copy, name, size_t(name[0]) + 1);
    rec_pascal_string(kCaptureGradationToken, copy);
}

void rec_gradation_options() {
    if (record()) put_options(nullptr, current_options());
}

void rec_gradation_options_direct(session_channel* channel) {
    if (channel && record()) put_options(channel, current_options());
}

// Writes nothing without a channel, a gradient name or a library name. The options come last
// because playing them edits the current record; ahead of the change they would alter the gradient
// about to be replaced.
void rec_gradation_state_direct(session_channel* channel) {
    if (!channel || !global_ramp_name[0] || !GetRampFileName()[0]) return;
    if (script_fully_self_contained) {
        const std::vector<UInt8> body = stored_body(global_ramp_name);
        if (!body.empty()) put_body(channel, GetRampFileName(), global_ramp_name, body);
    }
    rec_gradation_change_direct(channel, GetRampFileName(), global_ramp_name);
    rec_gradation_options_direct(channel);
}

namespace {

// Returning false with aborted set stops the script. For versions 1 to 6 a missing gradient does
// so at once; for others handle_lost_lib_item decides.
bool play_change(char** text, Str255 library, Str255 name) {
    if (pre_ver7_script_playing(global_pbs) && !assure_gradation(true, library, name, nullptr)) {
        aborted = true;
        return false;
    }
    if (!assure_gradation(true, library, name, nullptr)) {
        if (!handle_lost_lib_item(kLostGradient, text_of(name), 0)) {
            aborted = true;
            return false;
        }
        // The lost item was dealt with, so what gets recorded is the gradient now current, not the
        // name the script carried.
        rec_gradation_change(GetRampFileName(), global_ramp_name);
        return true;
    }
    (void)text;
    // assure_gradation translated only its own copy, so the library name is translated again here
    // before it is compared with the current file name.
    Preprocess_ramp_library(library);
    Mac2Common_ramp_library(library);
    if (!same(library, GetRampFileName())) {
        const std::string path = library_path(library);
        if (path.empty() || !open_ramp_file(path)) {
            if (gServices && gServices->stop_alert) gServices->stop_alert(kScriptLibraryFailedAlert);
            aborted = true;
            return false;
        }
        // The selector follows the order of the library's icons, so missing icons are made before
        // it is refreshed.
        build_ramp_icons();
        update_grad_selector();
    }
    CGradSelector* s = CGradSelector::getInstance();
    if (!s) return false;
    if (!s->SelectByKey(name)) {
        if (gServices && gServices->stop_alert_params)
            gServices->stop_alert_params(kScriptGradientMissingAlert, text_of(name), text_of(library));
        // A gradient the list lacks gives way to the list's second cell (a one-cell list keeps its own).
        s->SelectByIndex(1);
    }
    s->OnSelectionChanged();
    return true;
}

}  // namespace

bool proc_gradation_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    // change_command runs the modes from this table: put_change writes the token and the lambda
    // plays it. The lambda has no text to hand on, so play_change gets null.
    static const ChangeCommandKind kind{"gradation", kGradationToken, proc_gradation_change, put_change,
                                        [](Str255 library, Str255 name) { return play_change(nullptr, library, name); },
                                        kLibraryLabel, kGradientLabel};
    return change_command(kind, mode, c, h, text);
}

bool proc_gradation_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    Str255 library = {0}, name = {0};
    std::vector<UInt8> data;
    switch (mode) {
        case kScriptRegister:
            register_keyword("gradation_body", proc_gradation_body);
            register_token(kGradationBodyToken, proc_gradation_body, 1);
            return true;
        case kScriptTextToToken: {
            long size = 0;
            // The hex data starts on the line after the size, so the end of this line must be
            // consumed before read_hex_data. The size limit is applied before any data is read.
            if (!c || !text || !input_qstring(text, library) || !input_qstring(text, name) ||
                !kw_long(text, "size", &size, 0, kLargestBody) || !assure_eol(text))
                return false;
            std::string bytes;
            if (size > 0 && !read_hex_data(bytes, size)) return false;
            put_body(c, library, name, std::vector<UInt8>(bytes.begin(), bytes.end()));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_body(c, h, library, name, data)) return false;
            // read_body returned the data in memory order. Flipping it back makes the printed hex
            // match the bytes that compiling the text puts into a token.
            CoreEndianFlipData(kCoreEndianResourceManagerDomain, kGradientResourceType, 0, data.data(), UInt32(data.size()), true);
            // Two names of 255 characters, 27 fixed characters and the size's digits fit in 600.
            char line[600];
            std::snprintf(line, sizeof line, "gradation_body \"%s\" \"%s\" size %ld\n", text_of(library).c_str(),
                          text_of(name).c_str(), long(data.size()));
            script_output(line);
            write_hex_data(reinterpret_cast<const char*>(data.data()), data.size());
            return true;
        }
        case kScriptPlay: {
            if (!read_body(c, h, library, name, data)) return false;
            Handle record = NewHandle(Size(data.size()));
            if (!record) {
                if (gServices && gServices->stop_alert) gServices->stop_alert(11);
                return false;
            }
            if (!data.empty()) std::memcpy(*record, data.data(), data.size());
            // A body that is no gradient is skipped: the change that follows finds what it can.
            assure_gradation(false, library, name, record);
            DisposeHandle(record);
            return true;
        }
        case kScriptListElements: {
            // The offset is taken before read_body, which moves the session's position on.
            const long at = get_session_offset(c) + 2;
            if (!read_body(c, h, library, name, data)) return false;
            add_sl_pascal_string(kLibraryLabel, at, padded(library));
            // The second name starts where the padded first one ends: a library name of 9
            // characters takes 10 bytes, so the gradient name lies at + 10.
            add_sl_pascal_string(kGradientLabel, at + padded(library), padded(name));
            return true;
        }
        default:
            return true;
    }
}

bool proc_capture_gradation(short mode, session_channel* c, token_header* h, char** text, bool) {
    Str255 name = {0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("capture_gradation", proc_capture_gradation);
            register_token(kCaptureGradationToken, proc_capture_gradation, 10);
            return true;
        case kScriptTextToToken: {
            if (!c || !text || !input_qstring(text, name) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kCaptureGradationToken, 8 + padded(name));
            w.pstring(name);
            return true;
        }
        case kScriptTokenToText: {
            if (!session_get_pascal_string(c, h, name)) return false;
            char line[300];
            std::snprintf(line, sizeof line, "capture_gradation \"%s\"\n", text_of(name).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // Names of 1 to 31 characters are accepted; an empty or longer one fails before
            // anything is captured.
            if (!session_get_pascal_string(c, h, name) || !name[0] || name[0] > 31) return false;
            if (!capture_ramp(name)) return false;
            // The new gradient needs its icon before the selector can list it, and must be listed
            // before it is selected by name. Recording comes last, so a failed capture leaves no
            // token.
            build_ramp_icons();
            update_grad_selector();
            goto_ramp_by_name(name);
            rec_capture_gradation(name);
            return true;
        case kScriptListElements: {
            const long at = get_session_offset(c);
            if (!session_get_pascal_string(c, h, name)) return false;
            add_sl_pascal_string(kCaptureLabel, at, padded(name));
            return true;
        }
        default:
            return true;
    }
}

bool proc_gradation_options(short mode, session_channel* c, token_header* h, char** text, bool) {
    Options o;
    switch (mode) {
        case kScriptRegister:
            register_keyword("gradation_options", proc_gradation_options);
            register_token(kGradationOptionsToken, proc_gradation_options, 1);
            return true;
        case kScriptTextToToken: {
            double degrees = 0, spirality = 0;
            if (!c || !text || !kw_short_in(text, "type", &o.type, 0, 255) || !kw_short_in(text, "order", &o.order, 0, 255) ||
                !kw_real_in(text, "angle", &degrees, 0, 360) || !kw_real_in(text, "spirality", &spirality, -10, 10) ||
                !assure_eol(text))
                return false;
            // Degrees become 16.16 radians, rounded by the added half: 90 gives 102943.7, stored
            // as 102944. Printing that value gives 90.00 again.
            o.angle = SInt32(std::trunc(degrees * 3.141592653589793 / 180 * 65536 + 0.5));
            o.spirality = SInt32(std::trunc(0.5 + spirality * 65536));
            put_options(c, o);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_options(c, h, o)) return false;
            char line[200];
            std::snprintf(line, sizeof line, "gradation_options type %d order %d angle %7.2f spirality %6.3f\n", o.type,
                          o.order, o.angle / 65536.0 * 180 / 3.141592653589793, o.spirality / 65536.0);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_options(c, h, o)) return false;
            // A token can hold any short, so a type outside linear to spiral falls back to linear.
            const SInt16 type = o.type >= kRampLinear && o.type <= kRampSpiral ? o.type : SInt16(kRampLinear);
            ramp_type_index = type;
            // The remainder keeps the sign of the angle, so a turn is added and the remainder
            // taken again: -1 becomes 411775. The result lies from 0 up to, but not including,
            // kTurn.
            ramp_angle = ((o.angle % kTurn) + kTurn) % kTurn;
            ramp_spirality = o.spirality;
            // The record follows, so that the type buttons and the fill agree.
            if (RampRecord* r = record()) {
                // The order is clamped to 0 to 5, the six choices listed as radio buttons below.
                r->order = SInt16(std::clamp<SInt16>(o.order, 0, 5));
                r->type = type;
                r->angle = ramp_angle;
                r->spirality = ramp_spirality;
            }
            ramp_changed = true;
            update_short_dispatcher(kRampOrderCategory, get_global_ramp_grad_order(), false);
            update_short_dispatcher(kRampTypeCategory, get_global_ramp_type(), false);
            update_short_dispatcher(kGradSelectorCategory, grads_value(), false);
            grad_angle_update_proc(false);
            update_void_dispatcher(kGradSquareCategory, false);
            update_void_dispatcher(kRampStripCategory, false);
            // Recorded after globals and record are set, because current_options reads both. The
            // token therefore holds the corrected values, not those played; without a record
            // nothing is written.
            rec_gradation_options();
            return true;
        }
        case kScriptListElements: {
            const long at = get_session_offset(c);
            if (!read_options(c, h, o)) return false;
            // The offsets follow the token's layout: type at 0, order at 2, angle at 4 and
            // spirality at 8. The spirality limits of 655360 are 10.0 in 16.16, the range the text
            // form accepts.
            add_sl_radio_buttons(kTypeLabel, at, 4);
            add_sl_radio_buttons(kOrderLabel, at + 2, 6);
            add_sl_slider_fixed(kAngleLabel, at + 4, 0, kTurn, 1144, 5);
            add_sl_slider_fixed(kSpiralityLabel, at + 8, -655360, 655360, 655, 5);
            return true;
        }
        default:
            return true;
    }
}

void install_gradient_scripts() {
    static const script_handler handlers[] = {proc_gradation_change, proc_gradation_body, proc_capture_gradation,
                                              proc_gradation_options};
    // The count must match the array; a handler added above is not passed on until it is raised.
    add_script_handlers(handlers, 4);
}
