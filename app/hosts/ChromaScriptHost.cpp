/*
 * Binds the ChromaScript evaluator and its two commands to the rest of the program. One function,
 * run at start-up, fills two tables of callbacks, hands them over by address together with an
 * error reporter and a source for the programs file, and registers both commands by name. Colours
 * are read through callbacks, so a script sees the colour current at the moment it asks.
 */
#include "app/hosts/ChromaScriptHost.h"

#include "app/contents/ContentsManager.h"
#include "app/dialogs/ChromaScriptEditor.h"
#include "color/chroma/ChromaRun.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentServices.h"
#include "effects/tonal/Separations.h"
#include "fileio/movies/MovieCommands.h"
#include "materials/Gradient.h"
#include "materials/PaperTexture.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"

namespace {

enum : short { kMessageAlert = 6, kMemoryAlert = 11, kCursorArrow = -1, kCursorBusy = 4 };

void report_error(short number, int) {
    // With the editor closed every error is a caution alert of its own.
    Str255 text = {0};
    // The buffer starts zeroed, so its length byte reads as an empty string until the list entry
    // is filled in.
    GetIndString(text, kChromaErrors, number);
    ParamText(text, nullptr, nullptr, nullptr);
    CautionAlert(kMessageAlert, nullptr);
}

std::string movie_title() {
    Str255 text = {0};
    GetIndString(text, kChromaTexts, kChromaMovieTitle);
    // A Pascal string holds its length in byte 0 and its characters from byte 1: a length of 5
    // takes text[1] to text[5].
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

void install_chroma_script_host() {
    // Static because its address is handed on below and has to stay valid after this function
    // returns.
    static const ChromaServices services = [] {
        ChromaServices s;
        s.separation_setup = separation_setup;
        s.separation_terminate = separation_terminate;
        s.colorconvertcomponent = colorconvertcomponent;
        s.current_colour = [] { return fore_rgb_color; };
        s.background_colour = [] { return back_rgb_color; };
        s.grain_get = grain_get;
        s.frac_atan2 = frac_atan2;
        s.memory_alert = [] {
            const DocumentServices& ds = document_services();
            if (ds.stop_alert) ds.stop_alert(kMemoryAlert);
        };
        return s;
    }();
    install_chroma_services(&services);
    install_chroma_error_reporter(report_error);
    static const ChromaRunServices run = [] {
        ChromaRunServices r;
        // A line answered by a test or a check is taken first; otherwise the editor asks.
        r.edit_line = [](std::vector<element>* line) {
            return chroma_answered_line(line) || chroma_script_edit_dialog(line);
        };
        r.every_frame = [](bool (*per_frame)(void*, canvas*, canvas*), void* context) {
            return apply_to_every_frame(movie_title(), per_frame, context);
        };
        r.busy_cursor = [](bool on) {
            const DocumentServices& ds = document_services();
            if (ds.set_cursor) ds.set_cursor(on ? kCursorBusy : kCursorArrow);
        };
        return r;
    }();
    install_chroma_run_services(&run);
    // The file number is looked up on each call, so nothing is kept from start-up.
    install_chroma_programs_file([] { return ContentsManager::GetInstance().GetPresetsFileRefNum(); });
    install_operation("chroma_script", chroma_script);
    install_operation("chroma_script_movie", chroma_script_movie);
}
