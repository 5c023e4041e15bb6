/*
 * Sends a copy of the current document by handing a file to the desktop's mail program. The
 * command runs the dialog until the name is acceptable, then the second send_via_email writes the
 * copy into a new folder and calls send_file_via_email. The document's save options are borrowed
 * for the write and put back before the hand-over. Paths handed over collect in copies(), and
 * remove_email_copies deletes them later, so it has to run after the mail program has read them.
 */
#include "app/files/SendEmail.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/dialogs/MessageBox.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "framework/data/DataSourceNames.h"
#include "framework/controls/Button.h"
#include "framework/controls/Dialog.h"
#include "platform/files/TemporaryItems.h"

// The program's own environment, passed on so that the mail helper sees the same desktop session.
extern char** environ;

namespace Fw = Vexlo::Lumivar::Framework;

namespace {

constexpr long kOne = 65536;

// Allocated once and never destroyed, so the list can still be used while the program's other
// statics are being torn down. running() is made the same way.
std::vector<std::string>& copies() {
    static auto* list = new std::vector<std::string>;
    return *list;
}

// Hand-overs still running when their wait ended.
std::vector<pid_t>& running() {
    static auto* list = new std::vector<pid_t>;
    return *list;
}

// How long the hand-over may take before the mail program is taken to have the file; a
// desktop's mail helper answers at once, a mail program kept open by it is left running.
constexpr int kHandOverTenths = 200;

}  // namespace

SendEmailDialogData::SendEmailDialogData(const std::wstring& name)
    : image_name("Dialog-SendEmail-ImageName", name, false),
      file_types("Dialog-SendEmail-FileTypes", {L"PNG", L"JPEG", L"TIFF"}, false),
      file_type("Dialog-SendEmail-FileType", L"PNG", false),
      jpeg_quality("Dialog-SendEmail-JPEGQuality", 0, false),
      jpeg_selected(Fw::DataSourceNames::kJPEGFileTypeSelected, false, true) {
    // Bound in the body, when the data sources exist. binding_ is also the last member, so it is
    // destroyed before the sources it refers to.
    binding_.bind(&file_type, this, &SendEmailDialogData::onFileTypeChanged);
}

// Keeps jpeg_selected in step with the type chosen.
void SendEmailDialogData::onFileTypeChanged(const Fw::IDataSource*) {
    jpeg_selected = file_type.getValue() == L"JPEG";
}

// The name is joined to the copy's folder and passed on as a C string: a slash would lead out of
// that folder, and a NUL would cut the path short.
bool email_image_name_acceptable(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    return name.find(L'/') == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

// Each stop is matched within 0.01, as 16.16 fractions need not be exact. 16384 is 16384 / 65536 =
// 0.25 and gives 0.5; 32768 is 0.5 and gives 0.65. Both ends are open, so values below 0 or above
// 1 count as the end stops.
void choose_email_jpeg_settings(long quality) {
    const double q = double(quality) / kOne;
    float value;
    if (q < 0.01)
        value = 0.3f;
    else if (q > 0.24 && q < 0.26)
        value = 0.5f;
    else if (q > 0.49 && q < 0.51)
        value = 0.65f;
    else if (q > 0.74 && q < 0.76)
        value = 0.8f;
    else if (q > 0.99)
        value = 1.0f;
    else
        return;
    quality_float = smooth_float = value;
}

// Changes `name` in place: "cat" with "JPEG" becomes "cat.jpg" and 9 is returned.
short email_file_kind(const std::wstring& type, std::wstring& name) {
    if (type == L"JPEG") {
        name += L".jpg";
        return 9;
    }
    if (type == L"PNG") {
        name += L".png";
        return 3;
    }
    if (type == L"TIFF") {
        name += L".tif";
        return 2;
    }
    return 3;
}

void send_via_email(canvas* document) {
    if (!document) return;
    // Made before the loop, so the values typed are still there when the dialog is loaded again
    // after a refused name.
    SendEmailDialogData data{std::wstring(document->getFileName())};
    std::wstring name;
    for (;;) {
        std::unique_ptr<Fw::Dialog> dialog = Fw::Dialog::load("Send Email Dialog");
        if (!dialog) return;
        Fw::Button* button = dialog->doModal();
        // Closing the dialog other than by OK ends the command without a message.
        if (!button || button != dialog->getOKButton()) return;
        name = data.image_name.getValue();
        if (email_image_name_acceptable(name)) break;
        // The dialog comes back with the name as typed, to be mended.
        MessageBox::Show("Message Boxes|Email Name Refused", MessageBox::kOK);
    }
    const std::wstring type = data.file_type.getValue();
    if (type == L"JPEG") choose_email_jpeg_settings(data.jpeg_quality.getValue());
    const short kind = email_file_kind(type, name);
    if (!send_via_email(document, TKVStringUTF8(name), kind))
        MessageBox::Show("Message Boxes|Email Not Sent", MessageBox::kOK);
}

bool send_via_email(canvas* document, const TKVStringUTF8& name, short type) {
    if (!document || !email_image_name_acceptable(std::wstring(name))) return false;
    std::string temporary;
    if (FindTemporaryItemsFolder(temporary) != noErr || temporary.empty()) return false;
    if (temporary.back() != '/') temporary += '/';
    // A folder of the copy's own, made new, so the copy has the typed name and replaces nothing.
    std::string folder = temporary + "email-XXXXXX";
    // mkdtemp replaces the six X's in place and needs them at the very end, which is why the slash
    // is added only afterwards.
    if (!mkdtemp(folder.data())) return false;
    folder += '/';
    // `saved` takes the document's settings before anything is changed. The copy's folder, name
    // and type go onto the document for the write, and applyInitial puts the old ones back whether
    // or not the write succeeded.
    SaveDlgOptions saved(document, "N/A");
    SaveDlgOptions::DlgData copy = saved.initial;
    copy.folder = TKVStringUTF8(folder);
    copy.file_name = name;
    copy.save_type = type;
    SaveDlgOptions::apply(document, copy);
    const bool written = write_out_file(document, 0, false, false, false) == 0;
    saved.applyInitial(document);
    const std::string path = folder + name.StrGet();
    bool sent = false;
    if (written) {
        // The menus are in their modal state while the hand-over waits, which can take many
        // seconds.
        modal_menu_state(true);
        sent = send_file_via_email(path);
        modal_menu_state(false);
    }
    if (sent) {
        copies().push_back(path);
    } else {
        // The file goes first, since rmdir removes only an empty folder.
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    return written && sent;
}

// Waits for the helper by polling: 200 rounds of 100,000 microseconds, about 20 seconds at most.
// An exit code of 0 in that time is success; another code, a signal or a failed wait is not. After
// that the helper counts as having the file, and its process id is kept to be collected at the
// end.
bool send_file_via_email(const std::string& path) {
    // An argument list, no shell: the name reaches the mail program whole, whatever it holds.
    std::string program = "xdg-email", attach = "--attach";
    char* argv[] = {program.data(), attach.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv, environ) != 0) return false;
    for (int i = 0; i < kHandOverTenths; ++i) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        usleep(100000);
    }
    running().push_back(pid);
    return true;
}

const std::vector<std::string>& email_copies() { return copies(); }

// Deletes each copy and then its folder, the path up to the last slash:
// "/tmp/email-a1b2c3/cat.png" gives "/tmp/email-a1b2c3". Both lists end up empty, so a second call
// does nothing.
void remove_email_copies() {
    for (const std::string& path : copies()) {
        std::remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    copies().clear();
    // Collects the helpers that have finished; WNOHANG keeps one still running from holding up the
    // quit.
    for (pid_t pid : running()) waitpid(pid, nullptr, WNOHANG);
    running().clear();
}

// The lambda picks the one-argument send_via_email, and the plus turns it into a plain function
// pointer.
void install_send_email() {
    install_operation("send_via_email", +[](canvas* document) { send_via_email(document); });
}
