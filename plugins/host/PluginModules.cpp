/*
 * Turns a list file into opened modules. load_plugin_modules asks listed_plugin_files for the
 * paths that pass, and that function puts each line through is_plain_file_name, resolves it
 * against the folder and has plugin_file_fault look at the file itself. A refused entry becomes a
 * note and the work goes on with the next, so one bad entry does not stop the others.
 */
#include "plugins/host/PluginModules.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/resources/Resources.h"

namespace {

std::string g_check_folder;

std::string real_path(const std::string& path) {
    // With a null buffer realpath allocates the result, which is why it is freed here.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// The machine this program was built for, as its ELF headers say.
#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kMachine = EM_ARM;
#else
constexpr uint16_t kMachine = EM_NONE;
#endif

// Empty when the open file is a shared object of this machine's class, byte order and kind;
// else why not.
std::string shared_object_fault(int fd) {
    ElfW(Ehdr) header{};
    if (pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header)) return "it is too short for a shared object";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "it is not a shared object";
#if __SIZEOF_POINTER__ == 8
    const unsigned char elf_class = ELFCLASS64;
#else
    const unsigned char elf_class = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const unsigned char data = ELFDATA2LSB;
#else
    const unsigned char data = ELFDATA2MSB;
#endif
    // Class and byte order are compared first, because the header fields after e_ident read
    // correctly only when both agree with this program.
    if (header.e_ident[EI_CLASS] != elf_class || header.e_ident[EI_DATA] != data ||
        (kMachine != EM_NONE && header.e_machine != kMachine))
        return "it is built for another machine";
    if (header.e_type != ET_DYN) return "it is not a shared object";
    return {};
}

}  // namespace

std::string builtin_plugin_folder() { return ProgramModuleFolderPath() + "/" + kPluginFolderName; }

void set_plugin_folder_for_checks(const std::string& folder) { g_check_folder = folder; }

std::string plugin_folder_for_start_up() {
    return g_check_folder.empty() ? builtin_plugin_folder() : g_check_folder;
}

bool is_plain_file_name(const std::string& line) {
    if (line.empty() || line == "." || line == ".." || line[0] == '.' || line.size() > NAME_MAX) return false;
    // Read as unsigned char so that bytes from 0x80 up, as in UTF-8 names, are not taken for
    // control characters.
    for (unsigned char c : line)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

std::vector<std::string> listed_plugin_files(const std::string& folder,
                                             const std::string& list_name, const std::string& label,
                                             std::vector<std::string>& notes,
                                             const std::function<void(const std::string&)>& note,
                                             std::vector<std::string>* left_out) {
    std::vector<std::string> out;
    auto skip = [&](const std::string& entry, const std::string& why) {
        notes.push_back(label + " \"" + entry + "\" left out: " + why);
        if (left_out) left_out->push_back(entry);
        if (note) note(notes.back());
    };
    const std::string root = real_path(folder);
    if (root.empty()) return out;  // no folder: nothing listed
    // A missing list leaves the stream failed, so the loop is not entered and the result is empty
    // without a note.
    std::ifstream list(root + "/" + list_name);
    std::string line;
    while (list && std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and comments separate the entries.
        if (line.empty() || line[0] == '#') continue;
        if (!is_plain_file_name(line)) {
            skip(line, "the line is not a plain file name");
            continue;
        }
        const std::string listed = root + "/" + line;
        struct stat link{};
        // lstat looks at the entry itself, so a link with a missing target passes here and is
        // refused below, where real_path returns nothing.
        if (lstat(listed.c_str(), &link) != 0) {
            skip(line, "there is no such file");
            continue;
        }
        const std::string path = real_path(listed);
        const size_t slash = path.rfind('/');
        // The resolved file must lie directly in the resolved folder: with root /opt/app/plugins,
        // a link to another file there passes, while one to /opt/app/plugins/old/x.so has the
        // parent /opt/app/plugins/old and is left out.
        if (path.empty() || slash == std::string::npos || path.substr(0, slash) != root) {
            skip(line, "it leads out of the folder");
            continue;
        }
        const std::string fault = plugin_file_fault(path);
        if (!fault.empty()) {
            skip(line, fault);
            continue;
        }
        out.push_back(path);
    }
    return out;
}

std::string plugin_file_fault(const std::string& path) {
    // The checks below use this one descriptor, so they describe the same file even if the name is
    // replaced meanwhile. Paths from listed_plugin_files are already resolved, so O_NOFOLLOW does
    // not turn away links within the folder.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return "it cannot be read";
    struct stat st {};
    std::string fault;
    // Mode 0755 passes and 0775 does not. The fault is kept in a variable so that each outcome
    // reaches the close.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fault = "it is not a file";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        fault = "others than its owner may write it";
    else
        fault = shared_object_fault(fd);
    close(fd);
    return fault;
}

plugin_module_outcome load_plugin_modules(const std::string& folder,
                                          const std::function<void(const std::string&)>& note) {
    plugin_module_outcome out;
    // The whole list is checked before the first module opens, so the list's notes come ahead of
    // the loading notes.
    for (const std::string& path :
         listed_plugin_files(folder, kPluginListName, "plug-in module", out.notes, note, &out.left_out)) {
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
        // keeps a module's symbols from serving the modules opened after it.
        if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            const char* why = dlerror();
            const std::string name = path.substr(path.rfind('/') + 1);
            out.notes.push_back("plug-in module \"" + name + "\" left out: it cannot be loaded: " +
                                (why ? why : "unknown reason"));
            out.left_out.push_back(name);
            if (note) note(out.notes.back());
            continue;
        }
        out.loaded.push_back(path);
    }
    return out;
}

std::string left_out_names(const plugin_module_outcome& outcome) {
    std::string out;
    const size_t n = outcome.left_out.size();
    // Three names come out as "a", "b" and "c": the first gets no separator, the last gets " and
    // ", those between get a comma.
    for (size_t i = 0; i < n; ++i)
        out += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + ("\"" + outcome.left_out[i] + "\"");
    return out;
}
