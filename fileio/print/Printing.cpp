/*
 * Runs a print job from dialog to hand-over and keeps the page format, settings and last choices
 * that every job shares. printloop reads the accepted choices into print_type and sizeToFit, then
 * opens either a raster job or a PostScript writer, has inner_print render one page or up to four
 * plates, and finally closes the file and passes it on. The dialog choices are also written to the
 * preferences, from which the first dialog of the next run takes them. Page Setup and the Info
 * palette's page figures work from a page format too.
 */
#include "fileio/print/Printing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "effects/tonal/Separations.h"
#include "fileio/print/PSWriter.h"
#include "framework/data/DataSourceSerializer.h"
#include "palettes/panels/InfoPalette.h"
#include "platform/print/PrintJobs.h"

SInt16 print_type = 2;
bool sizeToFit = false;
bool print_aborted = false;

extern PMRasterJob* gRasterJob;

namespace {

PMPageFormat gPageFormat = nullptr;
PMPrintSettings gPrintSettings = nullptr;

void alert(bool alerts, short n) {
    if (alerts && document_services().stop_alert) document_services().stop_alert(n);
}

// Its one static instance releases the format and settings when the process ends; until then
// callers only borrow them.
struct Held {
    ~Held() {
        PMRelease(gPageFormat);
        PMRelease(gPrintSettings);
    }
} gHeld;

// The separation setting printing uses, by name from the general messages.
bool setup_separations() {
    Str255 name{};
    if (document_services().get_index_string) document_services().get_index_string(name, 1, 190);
    if (!name[0]) {
        // A Pascal string: the length byte must match the eight letters copied after it.
        name[0] = 8;
        std::memcpy(name + 1, "Standard", 8);
    }
    return separation_setup(name);
}

// The print type and the size-to-fit choice of the last accepted print dialog are kept with the
// preferences, so that the next run's first dialog offers them again.
const wchar_t* const kKeptTypeSource = L"Print-Type";
const wchar_t* const kKeptSizeToFitSource = L"Print-SizeToFit";

Vexlo::Lumivar::Framework::DataSourceSerializer* prefs_store() {
    return Vexlo::Lumivar::Framework::DataSourceSerializer::Instance(std::wstring());
}

// Settings that hold no print type yet (the first dialog of a run) take the kept choices.
void offer_kept_choices(PMPrintSettings settings) {
    PMValue v;
    // A type already in the settings means they were filled earlier in this run, and those values
    // win over the stored ones.
    if (PMPrintSettingsGetValue(settings, kPrintTypeKey, &v) == noErr) return;
    auto* store = prefs_store();
    if (!store) return;
    short type = 0;
    bool fit = false;
    // A value out of range, or none, leaves the program's own choice.
    if (store->Read(kKeptTypeSource, type) && type >= 1 && type <= 4) SetPrintType(type);
    // Read separately from the type, so either choice can be restored without the other.
    if (store->Read(kKeptSizeToFitSource, fit))
        PMPrintSettingsSetValue(settings, kSizeToFitKey, PMValue::Boolean(fit));
}

void keep_choices() {
    auto* store = prefs_store();
    if (!store) return;
    store->Write(kKeptTypeSource, print_type);
    store->Write(kKeptSizeToFitSource, sizeToFit);
    store->Save();
}

}  // namespace

PMPageFormat print_page_format() {
    if (!gPageFormat) gPageFormat = PMCreatePageFormat();
    return gPageFormat;
}

PMPrintSettings print_settings() {
    if (!gPrintSettings) gPrintSettings = PMCreatePrintSettings();
    return gPrintSettings;
}

bool info_page_format(PMPageFormat format, bool size_to_fit, InfoPageFormat* out) {
    if (!format || !out) return false;
    const double w = format->landscape ? format->paper_height : format->paper_width;
    const double h = format->landscape ? format->paper_width : format->paper_height;
    const double m = format->margin;
    // Written as a negated condition so that a value that is not a number is refused too. Paper of
    // 612 by 792 with a margin of 18 gives a 576 by 756 page, and the paper runs from -18 to 594
    // and 774.
    if (!(w > 2 * m && h > 2 * m && m >= 0)) return false;
    InfoPageFormat f;
    // The page's corner is the origin; the paper reaches a margin beyond it on each side.
    f.page_bottom = h - 2 * m;
    f.page_right = w - 2 * m;
    f.paper_top = f.paper_left = -m;
    f.paper_bottom = h - m;
    f.paper_right = w - m;
    f.size_to_fit = size_to_fit;
    *out = f;
    return true;
}

void SetAppName() { PMPrintSettingsSetValue(print_settings(), kAppNameKey, PMValue::String("Lumivar")); }

void SetPrintType(SInt16 type) { PMPrintSettingsSetValue(print_settings(), kPrintTypeKey, PMValue::Number(type)); }

SInt16 GetPrintType() {
    PMValue v;
    // A value of the wrong kind or outside 1 to 4 is ignored and the last accepted type is used.
    if (PMPrintSettingsGetValue(print_settings(), kPrintTypeKey, &v) == noErr && v.kind == PMValue::kNumber &&
        v.number >= 1 && v.number <= 4)
        return v.number;
    return print_type;
}

bool GetSizeToFit() {
    PMValue v;
    if (PMPrintSettingsGetValue(print_settings(), kSizeToFitKey, &v) != noErr) return sizeToFit;
    // Only a true Boolean turns it on.
    return v.kind == PMValue::kBoolean && v.boolean;
}

short page_setup(bool show) {
    print_page_format();
    print_settings();
    if (show) {
        bool accepted = false;
        if (PMSessionPageSetupDialog(gPageFormat, &accepted) != noErr) {
            alert(true, kPrintSessionAlert);
            return 88;
        }
    }
    // Sent whether the dialog was accepted, cancelled or not shown.
    if (document_services().update_void_dispatcher) document_services().update_void_dispatcher(355, false);
    return 0;
}

short printloop(canvas* doc, bool dialog, bool selection, bool print, bool alerts) {
    (void)selection;  // the whole document is printed
    if (!doc) return 0;
    PMPageFormat format = print_page_format();
    PMPrintSettings settings = print_settings();
    if (!format || !settings) {
        alert(alerts, kPrintSessionAlert);
        return 88;
    }
    // The document's resolution, as far as the printer goes.
    const double wanted = doc->resolution > 0 ? doc->resolution : 72.0;
    // Both axes get the same value: a 1200 pixel per inch document on a 600 maximum is set to 600,
    // while a 300 one stays at 300.
    PMSetResolution(format, std::min(wanted, format->max_res), std::min(wanted, format->max_res));
    std::string title = doc->getFileName().Length() ? doc->getFileName().StrGet() : std::string();
    if (title.empty()) {
        Str255 s{};
        if (document_services().get_index_string) document_services().get_index_string(s, 1, 6);
        title.assign(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    if (dialog) {
        if (document_services().set_cursor) document_services().set_cursor(-1);
        SetAppName();
        offer_kept_choices(settings);
        bool accepted = false;
        // A cancel returns 0 like a success, and does so before the globals and the preferences
        // change.
        if (PMSessionPrintDialog(settings, format, &accepted) != noErr || !accepted) return 0;
        print_type = GetPrintType();
        sizeToFit = GetSizeToFit();
        keep_choices();
    }
    std::unique_ptr<PSWriter> writer;
    // Must follow the dialog, which can change print_type. The pointer stays null for type 1, and
    // the writer calls at the end are reached only by the other types.
    if (print_type != 1) writer = std::make_unique<PSWriter>(settings, format);
    UInt32 first = std::max<UInt32>(1, settings->first_page), last = settings->last_page;
    bool seps = false;
    if (print_type == 3) {
        if (!setup_separations()) {
            if (!separation_setup_told()) alert(alerts, kPrintMemoryAlert);
            return 11;
        }
        seps = true;
        // The page range selects plates here, and the cap keeps the index inside the four titles.
        // A range of 2 to 9 prints pages 2 to 4, which are separations 1 to 3.
        last = std::min<UInt32>(last, 4);
    }
    // Ends the separation setup and clears the shared job pointer on every return below, including
    // the early failures.
    struct Ending {
        bool seps;
        ~Ending() {
            if (seps) separation_terminate();
            gRasterJob = nullptr;
        }
    } ending{seps};
    std::string raster_path;
    if (print_type == 1 && print) {
        raster_path = next_spool_name();
        // Replaces the last three characters of the spool name: job.ps becomes job.pdf.
        if (!raster_path.empty()) raster_path = raster_path.substr(0, raster_path.size() - 3) + ".pdf";
        gRasterJob = raster_path.empty() ? nullptr : PMRasterBegin(format, raster_path);
        if (!gRasterJob) {
            alert(alerts, kPrintPageAlert);
            return 89;
        }
    }
    if (writer && !writer->StartPSFile(title.c_str())) {
        // No spool file is no job: said, never passed off as printed.
        alert(alerts, kPrintSpoolAlert);
        return 1;
    }
    bool ok = true;
    if (print_type == 3) {
        static const short titles[4] = {71, 72, 92, 93};
        for (UInt32 p = first; p <= last && ok; ++p)
            ok = inner_print(doc, writer.get(), short(p - 1), p == 1, titles[p - 1], print, alerts);
    } else {
        // Negative values mark a page that is not a plate, as plates count from 0.
        ok = inner_print(doc, writer.get(), print_type == 4 ? -2 : -1, true, 90, print, alerts);
    }
    if (print_type == 1) {
        PMRasterJob* job = gRasterJob;
        gRasterJob = nullptr;
        // The job is ended even after a failed page, and a failure to end it also fails the print.
        // Only a file that was completed is handed over.
        if (job && !PMRasterEnd(job)) ok = false;
        if (!ok) return 1;
        if (print && PMHandOverFile(settings, raster_path, title, "application/pdf") != noErr) {
            alert(alerts, kPrintHandOverAlert);
            return 1;
        }
        return 0;
    }
    // After a failed or cancelled page the PostScript file is neither finalised nor sent on.
    if (!ok) return 1;
    if (!writer->FinalizePSFile()) {
        alert(alerts, kPrintSpoolAlert);
        return 1;
    }
    if (!writer->PrintFile(print)) {
        alert(alerts, kPrintHandOverAlert);
        return 1;
    }
    return 0;
}

void print(canvas* doc) { printloop(doc, true, false, true, true); }
