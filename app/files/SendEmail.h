// The File menu's e-mail command: a copy of the current document, in the format and under the
// name the user chose, written into a folder of its own inside the user's private temporary
// folder and handed to the desktop's mail program ("xdg-email --attach FILE"). The copies stay
// until the program quits (the mail program reads the file after the hand-over).
#pragma once

#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/data/AttributeBinding.h"
#include "framework/data/DataSource.h"

class canvas;

// The dialog's data, made for one run of the command.
class SendEmailDialogData {
public:
    explicit SendEmailDialogData(const std::wstring& image_name);
    void onFileTypeChanged(const Vexlo::Lumivar::Framework::IDataSource* source);

    template <class T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;
    Source<std::wstring> image_name;
    Source<std::vector<std::wstring>> file_types;
    Source<std::wstring> file_type;
    Source<long> jpeg_quality;  // 16.16, 0 to 1.0
    Source<bool> jpeg_selected;

private:
    Vexlo::Lumivar::Framework::ReflectBinding<SendEmailDialogData> binding_;
};

// A name the copy can have: not empty, one path component ("/" and NUL refused), not "." or
// "..".
bool email_image_name_acceptable(const std::wstring& name);
// The JPEG writer's quality and smoothing for the dialog's quality (16.16): the slider's five
// stops; any other value leaves them as they were.
void choose_email_jpeg_settings(long quality);
// The name with the format's extension and the file type number: "JPEG" 9 ".jpg", "PNG" 3
// ".png", "TIFF" 2 ".tif"; any other type keeps the name and writes PNG.
short email_file_kind(const std::wstring& type, std::wstring& name);

// The command: the dialog, then the copy; "Email Not Sent" when it could not be handed over.
void send_via_email(canvas* document);
// Writes the copy under name in type and hands it over; the document keeps its own folder, name
// and type. True when it was written and the mail program took it.
bool send_via_email(canvas* document, const TKVStringUTF8& name, short type);
// Hands the file to the desktop's mail program; true when it answered success.
bool send_file_via_email(const std::string& path);
// The copies handed over in this run, removed with their folders at quit.
const std::vector<std::string>& email_copies();
void remove_email_copies();

void install_send_email();
