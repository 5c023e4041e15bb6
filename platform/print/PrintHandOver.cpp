/*
 * Sends a finished spool file where the print settings say: to a PDF file, to the desktop's viewer
 * or to a printer queue. PostScript bound for a PDF file or a preview is first converted by
 * running ps2pdf and waiting for it; a PDF goes on as it is.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/print/PrintJobs.h"
#include "platform/print/PrintModule.h"
#include "platform/system/LaunchServices.h"

// Passed on so that ps2pdf runs with this process's environment.
extern char** environ;

namespace {

// Compares without regard to case, byte by byte. The casts matter because tolower is undefined for
// negative char values.
bool same_text(const std::string& a, const char* b) {
    std::string x = a, y = b;
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

// Each object made here is released once on every way out.
OSStatus open_with_desktop(const std::string& path) {
    const std::string url = "file://" + path;
    CFStringRef text = CFStringCreateWithCString(nullptr, url.c_str(), kCFStringEncodingUTF8);
    if (!text) return -1;
    CFURLRef u = CFURLCreateWithString(nullptr, text, nullptr);
    CFRelease(text);
    if (!u) return -1;
    const OSStatus err = LSOpenCFURLRef(u, nullptr);
    CFRelease(u);
    return err;
}

}  // namespace

OSStatus PMConvertPostScriptToPDF(const std::string& ps, const std::string& pdf) {
    // An old file at this path would otherwise pass the check for output below.
    unlink(pdf.c_str());
    // Pictures are kept lossless: no JPEG recompression, no downsampling.
    const char* argv[] = {"ps2pdf",
                          "-dSAFER",
                          "-dAutoFilterColorImages=false",
                          "-dColorImageFilter=/FlateEncode",
                          "-dAutoFilterGrayImages=false",
                          "-dGrayImageFilter=/FlateEncode",
                          "-dDownsampleColorImages=false",
                          "-dDownsampleGrayImages=false",
                          ps.c_str(),
                          pdf.c_str(),
                          nullptr};
    pid_t pid = 0;
    // Returns an error number, not -1, hence the test against 0. The program is looked up along
    // PATH.
    if (posix_spawnp(&pid, "ps2pdf", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait; it is then taken up again so that the child is still
    // collected.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    struct stat st;
    // Success needs a normal exit, status 0 and a file with content; otherwise what was written is
    // removed so that no partial PDF stays.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || stat(pdf.c_str(), &st) != 0 || st.st_size == 0) {
        unlink(pdf.c_str());
        return -1;
    }
    return noErr;
}

OSStatus PMHandOverFile(PMPrintSettings settings, const std::string& spool, const std::string& title,
                        const char* mime) {
    if (!settings) return kPMInvalidParameter;
    const bool pdf_in = same_text(mime, "application/pdf");
    switch (settings->destination) {
        case kPMDestinationFile: {
            if (!same_text(settings->output_format, "application/pdf") || settings->output_path.empty())
                return noErr;
            // The spool file is moved, not copied: after success it is gone from its old path.
            if (pdf_in) return rename(spool.c_str(), settings->output_path.c_str()) == 0 ? noErr : OSStatus(-1);
            return PMConvertPostScriptToPDF(spool, settings->output_path);
        }
        case kPMDestinationPreview: {
            std::string pdf = spool;
            if (!pdf_in) {
                // "/tmp/job.ps" becomes "/tmp/job.pdf".
                pdf = spool.substr(0, spool.rfind('.')) + ".pdf";
                if (PMConvertPostScriptToPDF(spool, pdf) != noErr) return -1;
            }
            return open_with_desktop(pdf);
        }
        case kPMDestinationPrinter: {
            const PrintModule* module = print_module();
            // Printing goes through a separate module; without it only this destination fails.
            if (!module) return kPMGeneralError;
            const std::string one_line = title.empty() ? std::string("Lumivar") : title;
            const int job = module->print_file(settings->printer.c_str(), spool.c_str(),
                                               one_line.c_str(), mime);
            // Job numbers are positive; 0 or less means that nothing was queued.
            return job > 0 ? noErr : kPMGeneralError;
        }
    }
    return noErr;
}
