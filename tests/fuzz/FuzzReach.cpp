#include "FuzzReach.h"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace lumivar_fuzz {
namespace {

std::string gFunction, gFile;
std::string gLastName;  // the function's own name, in its mangled name too
OneInput gOne = nullptr;
// The named function's edge counters, each with whether any input passed it: those of the file's
// own functions of that name, and those of the program-wide ones of that name, whose file the
// symbol table does not tell (they count only where the file has none).
struct Watched {
    std::vector<const volatile uint8_t*> counters;
    std::vector<char> passed;
    std::vector<std::string> names;  // each function's name with its class or namespace

    void look() {
        for (size_t i = 0; i < counters.size(); ++i)
            if (*counters[i]) passed[i] = 1;
    }
    size_t passed_count() const { return size_t(std::count(passed.begin(), passed.end(), 1)); }
};
Watched gLocal, gGlobal;

// A demangled function's name with its class and namespaces, without its return type, template
// arguments and parameters: "(anonymous namespace)::read_rows" of
// "bool (anonymous namespace)::read_rows<int>(Reader&, short) const". A lambda's is its own
// ("read_rows(Reader&)::$_0::operator()"), so it is not taken for the function around it.
std::string qualified_name(std::string s) {
    // ABI tags ("[abi:cxx11]") are no part of the name written.
    for (size_t at; (at = s.find("[abi:")) != std::string::npos;) {
        const size_t end = s.find(']', at);
        s.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const char* tail : {" const", " volatile", " &&", " &"}) {
            const size_t n = std::strlen(tail);
            if (s.size() > n && s.compare(s.size() - n, n, tail) == 0) {
                s.resize(s.size() - n);
                stripped = true;
            }
        }
    }
    // What ends at `close` from the bracket that opens it back to it.
    const auto drop_group = [&s](char open, char close) {
        if (s.empty() || s.back() != close) return;
        int depth = 0;
        for (size_t i = s.size(); i-- > 0;) {
            if (s[i] == close) ++depth;
            if (s[i] == open && --depth == 0) {
                s.resize(i);
                return;
            }
        }
    };
    drop_group('(', ')');
    if (s.size() < 9 || s.compare(s.size() - 9, 9, "operator>") != 0) drop_group('<', '>');
    int depth = 0;
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] == ')' || s[i] == '>' || s[i] == ']') ++depth;
        if (s[i] == '(' || s[i] == '<' || s[i] == '[') --depth;
        if (depth == 0 && s[i] == ' ') return s.substr(i + 1);
    }
    return s;
}

// The function named is `qualified` itself or the last of its parts ("start" of "Reader::start").
bool names(const std::string& qualified, const std::string& function) {
    return qualified == function || (qualified.size() > function.size() + 2 &&
                                     qualified.compare(qualified.size() - function.size() - 2,
                                                       std::string::npos, "::" + function) == 0);
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

struct Mapped {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    Mapped(const char* path) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                bytes = static_cast<const uint8_t*>(p);
                size = size_t(st.st_size);
            }
        }
        close(fd);
    }
    ~Mapped() {
        if (bytes) munmap(const_cast<uint8_t*>(bytes), size);
    }
    bool holds(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
};

// One loaded module: its coverage sections and its local functions of the named file, read from
// its ELF file (the sections' addresses are offsets from where it was loaded).
void watch_module(const char* path, uintptr_t loaded_at) {
    const Mapped elf(path);
    if (!elf.holds(0, sizeof(Elf64_Ehdr))) return;
    const auto* head = reinterpret_cast<const Elf64_Ehdr*>(elf.bytes);
    if (std::memcmp(head->e_ident, ELFMAG, SELFMAG) != 0 || head->e_ident[EI_CLASS] != ELFCLASS64 ||
        head->e_shentsize != sizeof(Elf64_Shdr) ||
        !elf.holds(head->e_shoff, uint64_t(head->e_shnum) * sizeof(Elf64_Shdr)) ||
        head->e_shstrndx >= head->e_shnum)
        return;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(elf.bytes + head->e_shoff);
    const Elf64_Shdr& names_section = sections[head->e_shstrndx];
    if (!elf.holds(names_section.sh_offset, names_section.sh_size)) return;
    const auto section_name = [&](const Elf64_Shdr& s) -> const char* {
        if (s.sh_name >= names_section.sh_size) return "";
        return reinterpret_cast<const char*>(elf.bytes + names_section.sh_offset + s.sh_name);
    };
    const Elf64_Shdr *counters = nullptr, *pcs = nullptr, *symbols = nullptr;
    for (unsigned i = 0; i < head->e_shnum; ++i) {
        const char* name = section_name(sections[i]);
        if (std::strcmp(name, "__sancov_cntrs") == 0) counters = &sections[i];
        if (std::strcmp(name, "__sancov_pcs") == 0) pcs = &sections[i];
        if (sections[i].sh_type == SHT_SYMTAB) symbols = &sections[i];
    }
    if (!counters || !pcs || !symbols || symbols->sh_link >= head->e_shnum ||
        !elf.holds(symbols->sh_offset, symbols->sh_size))
        return;
    const Elf64_Shdr& strings = sections[symbols->sh_link];
    if (!elf.holds(strings.sh_offset, strings.sh_size)) return;
    // The functions named: local ones, each after the FILE symbol of its source, and global ones.
    struct Span {
        uintptr_t begin, end;
        Watched* into;
    };
    std::vector<Span> spans;
    const auto* symbol = reinterpret_cast<const Elf64_Sym*>(elf.bytes + symbols->sh_offset);
    const size_t count = symbols->sh_size / sizeof(Elf64_Sym);
    bool in_file = false;
    for (size_t i = 0; i < count; ++i) {
        const Elf64_Sym& s = symbol[i];
        if (s.st_name >= strings.sh_size) continue;
        const char* name = reinterpret_cast<const char*>(elf.bytes + strings.sh_offset + s.st_name);
        if (ELF64_ST_TYPE(s.st_info) == STT_FILE) {
            in_file = gFile == base_name(name);
            continue;
        }
        const bool local = ELF64_ST_BIND(s.st_info) == STB_LOCAL;
        if ((local && !in_file) || ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_size == 0 ||
            s.st_shndx == SHN_UNDEF || !std::strstr(name, gLastName.c_str()))
            continue;
        int status = 0;
        char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        const std::string qualified = qualified_name(status == 0 && demangled ? demangled : name);
        std::free(demangled);
        if (!names(qualified, gFunction)) continue;
        Watched& into = local ? gLocal : gGlobal;
        if (std::find(into.names.begin(), into.names.end(), qualified) == into.names.end())
            into.names.push_back(qualified);
        spans.push_back({loaded_at + s.st_value, loaded_at + s.st_value + s.st_size, &into});
    }
    if (spans.empty()) return;
    const auto* counter = reinterpret_cast<const volatile uint8_t*>(loaded_at + counters->sh_addr);
    const auto* pc = reinterpret_cast<const uintptr_t*>(loaded_at + pcs->sh_addr);  // PC, flags
    const size_t n = std::min<size_t>(counters->sh_size, pcs->sh_size / (2 * sizeof(uintptr_t)));
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < n; ++i) {
        // The span that starts last at or before the PC, which it may lie in.
        auto after =
            std::upper_bound(spans.begin(), spans.end(), pc[2 * i],
                             [](uintptr_t at, const Span& span) { return at < span.begin; });
        if (after != spans.begin() && pc[2 * i] < (after - 1)->end)
            (after - 1)->into->counters.push_back(counter + i);
    }
}

// Modules loaded since the last look (the built-in plug-ins are opened by the first input).
int module_found(dl_phdr_info* info, size_t, void* seen) {
    auto& known = *static_cast<std::vector<std::pair<std::string, uintptr_t>>*>(seen);
    const char* path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
    const std::pair<std::string, uintptr_t> module{path, info->dlpi_addr};
    if (std::find(known.begin(), known.end(), module) != known.end()) return 0;
    known.push_back(module);
    watch_module(path, info->dlpi_addr);
    return 0;
}

int watched_one(const uint8_t* data, size_t size) {
    const int result = gOne(data, size);
    // Looked for after every input, but found by the first (the empty one, whose memory the
    // driver does not account): an input that kept memory would be run again, to look for a leak.
    static std::vector<std::pair<std::string, uintptr_t>> known;
    dl_iterate_phdr(module_found, &known);
    gLocal.passed.resize(gLocal.counters.size(), 0);
    gGlobal.passed.resize(gGlobal.counters.size(), 0);
    // An empty input is run by the driver first and counted in nobody's coverage: so here too.
    if (size == 0) return result;
    gLocal.look();
    gGlobal.look();
    return result;
}

void tell() {
    const Watched& w = gLocal.counters.empty() ? gGlobal : gLocal;
    if (w.names.size() > 1) {
        std::string all;
        for (const std::string& name : w.names) all += " " + name;
        std::fprintf(stderr, "FUZZ_REACH: %s %s names more than one function:%s\n",
                     gFunction.c_str(), gFile.c_str(), all.c_str());
        return;
    }
    std::fprintf(stderr, "FUZZ_REACH: %s %s edges: %zu/%zu\n", gFunction.c_str(), gFile.c_str(),
                 w.passed_count(), w.counters.size());
}

}  // namespace

OneInput reach_watching(OneInput one) {
    const char* asked = std::getenv("LUMIVAR_FUZZ_REACH");
    if (!asked || !*asked) return one;
    const std::string line = asked;
    const size_t space = line.find(' ');
    gFunction = line.substr(0, space);
    gFile = space == std::string::npos ? "" : line.substr(space + 1);
    const size_t colon = gFunction.rfind(':');
    gLastName = colon == std::string::npos ? gFunction : gFunction.substr(colon + 1);
    gOne = one;
    std::atexit(tell);
    return watched_one;
}

}  // namespace lumivar_fuzz
