#include "app/hosts/PluginFormats.h"

#include <algorithm>
#include <cctype>

#include "document/canvas/Canvas.h"
#include "fileio/documents/ExtraFormats.h"
#include "plugins/host/PSPlugin.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PSPluginRegistry.h"

namespace {

// A four-character extension code as a name's extension: lower case, spaces and dots dropped.
std::string extension_text(OSType code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        if (c == ' ' || c == '.' || c == 0) continue;
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
        text += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<sPluginInfo*> format_modules() {
    std::vector<sPluginInfo*> out;
    TPSPluginIterator it(kPSMaskFormatRead | kPSMaskFormatWrite);
    for (sPluginInfo* r = it.First(); r; r = it.Next())
        if (r->kind == kPSFormatKind) out.push_back(r);
    return out;
}

class PSFormatProvider : public ExtraFormatProvider {
public:
    std::vector<ExtraFormat> formats() const override {
        std::vector<ExtraFormat> out;
        for (sPluginInfo* r : format_modules()) {
            const OSType* exts = nullptr;
            int32_t count = 0;
            ExtraFormat f{r->name, {}, r->can_read != 0, r->can_write != 0};
            // The module's own type: a recorded save finds it by this and its name.
            OSType main_type = 0;
            TPSPlugin(r).GetFileTypes(&main_type, nullptr, nullptr, nullptr, nullptr);
            f.code = main_type;
            // The extension a save writes comes first; then those it reads.
            if (const std::string w = extension_text(r->write_extension); !w.empty())
                f.extensions.push_back(w);
            if (TPSPlugin(r).GetFileTypes(nullptr, nullptr, nullptr, &exts, &count) == 0)
                for (int32_t i = 0; i < count; ++i)
                    if (const std::string e = extension_text(exts[i]);
                        !e.empty() && std::find(f.extensions.begin(), f.extensions.end(), e) ==
                                          f.extensions.end())
                        f.extensions.push_back(e);
            out.push_back(std::move(f));
        }
        return out;
    }
    bool open(size_t index, const std::string& path, canvas** out, bool report_errors) override {
        const std::vector<sPluginInfo*> modules = format_modules();
        *out = nullptr;
        if (index >= modules.size()) return false;
        const int32_t err = TPSPlugin(modules[index]).DoOpen(out, path, false);
        if (err == 0 && *out) return true;
        if (report_errors && err != kPSHostCancelled && err != 128)
            Display_PSFileErrorMessage(err, path, false);
        return false;
    }
    short save(size_t index, canvas* document, const std::string& path, bool ask_options) override {
        const std::vector<sPluginInfo*> modules = format_modules();
        if (index >= modules.size()) return -1;
        const int32_t err = TPSPlugin(modules[index]).DoSave(document, path, !ask_options);
        if (err == 0) return 0;
        if (err == kPSHostCancelled) return 3;
        // The path is the save's temporary file: the user knows the document's own name.
        const std::string named(document->original_file_name.StrGet());
        Display_PSFileErrorMessage(err, named.empty() ? path : named, true);
        return 1;
    }
};

}  // namespace

ExtraFormatProvider& ps_format_provider() {
    static PSFormatProvider provider;
    return provider;
}
