// A settings resource file of the test's own, made current for each read or write of the
// shortcut sets and function keys, and closed and opened again as a new run would.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/shortcuts/ShortcutSets.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"

// The installed services and ref() are shared by the whole process, so one instance at a time is
// live: a second would replace the services and the open file of the first.
class TestSettingsFile {
public:
    TestSettingsFile() {
        // Counts up over the whole run, so each instance gets a file of its own ("Settings
        // 1.rsrc", then "Settings 2.rsrc") and no test starts with the sets of an earlier one.
        static int files = 0;
        std::strcpy(spec_.parentPath, std::getenv("HOME"));
        const std::string file = "Settings " + std::to_string(++files) + ".rsrc";
        // A Pascal string: the length goes in byte 0 and the characters follow without a
        // terminator, so "Settings 1.rsrc" stores 15 first.
        spec_.name[0] = UInt8(file.size());
        std::memcpy(spec_.name + 1, file.data(), file.size());
        FSpCreateResFile(&spec_, 'DED1', 'pref', 0);
        Reopen();
        CommandSettingsServices s;
        // The service functions capture nothing, so they reach the file through the static ref().
        // The current file is noted before the switch, for the close to bring back.
        s.open_settings_file = [](bool, short* previous) {
            *previous = CurResFile();
            if (ref() != kResFileNotOpened) UseResFile(ref());
            return short(ref());
        };
        s.close_settings_file = [](short opened, short previous) {
            UpdateResFile(opened);
            UseResFile(previous);
        };
        s.index_string = [](std::string& text, short list, short index) {
            // Index 20 of list 298 gives "[20]", which lets a test see which string was used
            // where. Other pairs return false and leave text as it was.
            if (list == 298 && index == 42) text = "Default Set";
            else if (list == 400 && index == 165) text = "F6";
            else if (list == 400 && index == 238) text = "Ctrl+";
            else if (list == 400 && index == 242) text = "Shift+";
            else if (list == 298 && index >= 7 && index <= 37) text = "[" + std::to_string(index) + "]";
            else return false;
            return true;
        };
        install_command_settings_services(&s);
    }
    ~TestSettingsFile() {
        // The services go first, so that none can be called with a closed file.
        install_command_settings_services(nullptr);
        if (ref() != kResFileNotOpened) CloseResFile(ref());
        ref() = kResFileNotOpened;
    }
    // As the next run finds it.
    void Reopen() {
        // Opening a resource file makes it the current one, so the file that was current before is
        // selected again at the end.
        const ResFileRefNum program = CurResFile();
        if (ref() != kResFileNotOpened) CloseResFile(ref());
        ref() = FSpOpenResFile(&spec_, fsRdWrPerm);
        if (program != ref()) UseResFile(program);
    }
    std::string Path() const {
        return std::string(spec_.parentPath) + "/" +
               std::string(reinterpret_cast<const char*>(spec_.name + 1), spec_.name[0]);
    }
    static ResFileRefNum& ref() {
        static ResFileRefNum file = kResFileNotOpened;
        return file;
    }

private:
    FSSpec spec_{};
};
