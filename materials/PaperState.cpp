/*
 * Remembers scale, contrast, brightness and inversion for the papers of a library and switches
 * from one paper to another. select_paper files the global settings under the paper being left,
 * puts the new paper's settings into those same globals, and then loads the texture, because the
 * load reads them. The archive is read from the library on first use and written back by finalize
 * if something differs from what was read. The palettes and the texture data source hear of the
 * change after the load, when name and size are settled.
 */
#include "materials/PaperState.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "materials/LibraryKinds.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

constexpr short kPaperNameCategory = 251, kPaperPreviewCategory = 252;

// Null before the first Instance call and again after finalize, so the next Instance call reads
// whichever library is current then.
std::unique_ptr<GrainStateArchiver> g_archive;

std::string text_of(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Put together byte by byte, so the record reads the same on a host of either byte order: 00 01 80
// 00 gives 0x18000, which is 1.5 as a Fixed.
UInt32 big32(const UInt8* p) { return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]; }
void put_big32(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

void show_name() {
    const std::string key = text_of(cur_grain_name);
    const LibraryServices& s = library_services();
    const std::string shown = s.display_name ? s.display_name(key) : key;
    Str255 text;
    // A Pascal string counts its length in one byte, so a longer display name is cut to 255 bytes.
    text[0] = UInt8(std::min<size_t>(shown.size(), 255));
    std::memcpy(text + 1, shown.data(), text[0]);
    update_text_dispatcher(kPaperNameCategory, text, false);
}

}  // namespace

GrainStateArchiver& GrainStateArchiver::Instance() {
    if (!g_archive) {
        g_archive = std::make_unique<GrainStateArchiver>();
        g_archive->Read(GetGrainRsrcid());
    }
    return *g_archive;
}

void GrainStateArchiver::finalize() {
    if (!g_archive) return;
    // Settings changed since the last selection live in the globals alone; they have to be filed
    // before changed() compares.
    g_archive->Save();
    // A library is not written again for nothing: at every quit that would be every time.
    if (g_archive->changed()) g_archive->Write(g_archive->file_);
    g_archive.reset();
}

void GrainStateArchiver::Save() {
    // Without a current paper there is no name to file the globals under.
    if (!cur_grain_name[0]) return;
    states_[text_of(cur_grain_name)] = grain_state{grain_inverted ? 1u : 0u, paper_scale, paper_contrast, paper_brightness};
}

// Asking for an unknown name also adds it with the defaults. That alone does not make changed()
// true, since a name missing from read_ is compared with the defaults.
grain_state GrainStateArchiver::Get(const std::string& name) { return states_[name]; }

bool GrainStateArchiver::changed() const {
    for (const auto& [name, s] : states_) {
        const auto kept = read_.find(name);
        if (!(s == (kept == read_.end() ? grain_state{} : kept->second))) return true;
    }
    return false;
}

void GrainStateArchiver::Read(short file) {
    states_.clear();
    read_.clear();
    file_ = file;
    if (file == kResFileNotOpened) return;
    InLibraryFile in(file, false);
    const ResourceCount n = Count1Resources(kPaperStateType);
    for (ResourceIndex i = 1; i <= n; ++i) {
        // With loading off, Get1IndResource may return an empty handle, which the test of *r below
        // would skip.
        SetResLoad(true);
        Handle r = Get1IndResource(kPaperStateType, i);
        SetResLoad(false);
        if (!r) continue;
        ResID id;
        ResType type;
        Str255 name{0};
        GetResInfo(r, &id, &type, name);
        // A record of another size is not one of ours: it is left alone.
        if (*r && GetHandleSize(r) == kPaperStateSize && name[0]) {
            const auto* p = reinterpret_cast<const UInt8*>(*r);
            // Four big-endian words: inverted, scale, contrast, brightness. A nonzero first word
            // becomes 1, the value Save files, so that the comparison in changed() is not misled
            // by another truth value.
            grain_state s{big32(p) ? 1u : 0u, Fixed(big32(p + 4)), Fixed(big32(p + 8)), Fixed(big32(p + 12))};
            states_[text_of(name)] = s;
        }
        ReleaseResource(r);
    }
    read_ = states_;
}

bool GrainStateArchiver::Write(short file) const {
    if (file == kResFileNotOpened) return false;
    InLibraryFile in(file, true);
    // The old records go first, so that none of a paper no longer kept stays behind.
    for (ResourceIndex i = Count1Resources(kPaperStateType); i >= 1; --i)
        if (Handle r = Get1IndResource(kPaperStateType, i)) {
            // Removal shifts the indexes of the records after this one, which is why the loop
            // counts down; counting up would skip records.
            RemoveResource(r);
            if (ResError() != noErr) return false;
            DisposeHandle(r);
        }
    // Ids follow the sorted order of the names, so a paper's id can differ from one write to the
    // next. Records are told apart by name, and Read ignores the id.
    short id = 0;
    for (const auto& [name, s] : states_) {
        Handle h = NewHandle(kPaperStateSize);
        if (!h) return false;
        auto* p = reinterpret_cast<UInt8*>(*h);
        put_big32(p, s.inverted ? 1 : 0);
        put_big32(p + 4, UInt32(s.scale));
        put_big32(p + 8, UInt32(s.contrast));
        put_big32(p + 12, UInt32(s.brightness));
        Str255 n;
        n[0] = UInt8(std::min<size_t>(name.size(), 255));
        std::memcpy(n + 1, name.data(), n[0]);
        AddResource(h, kPaperStateType, id++, n);
        // Until AddResource succeeds the handle is an ordinary one and is disposed here;
        // afterwards it belongs to the resource file and is released.
        if (ResError() != noErr) {
            DisposeHandle(h);
            return false;
        }
        WriteResource(h);
        ReleaseResource(h);
    }
    UpdateResFile(file);
    return ResError() == noErr;
}

Vexlo::Lumivar::Framework::DataSource<TKVStringUTF8>& current_texture_source() {
    static Vexlo::Lumivar::Framework::DataSource<TKVStringUTF8> source(
        Vexlo::Lumivar::Framework::DataSourceNames::kCurrentTexturePreview, TKVStringUTF8(""), false);
    return source;
}

void update_paper_tracker(ConstStr255Param name) {
    std::wstring wide;
    for (UInt8 i = 1; name && i <= name[0]; ++i) wide.push_back(wchar_t(name[i]));
    auto& source = current_texture_source();
    const TKVStringUTF8 text(wide);
    // Compared before setValue, after which the two would be equal and the change could not be
    // told.
    const bool changed = source.getValue() != text;
    source.setValue(text);
    // Every selection is announced, also one that keeps the name.
    if (!changed) source.notify();
}

bool select_paper(ConstStr255Param name, bool record) {
    if (!name || !name[0]) return false;
    GrainStateArchiver& archive = GrainStateArchiver::Instance();
    // Must come before the setters: they overwrite the globals Save reads, and the new paper's
    // values would be filed under the old name.
    archive.Save();
    const grain_state s = archive.Get(text_of(name));
    set_paper_scale(s.scale);
    set_paper_contrast(s.contrast);
    set_paper_brightness(s.brightness);
    // The body is rebuilt by the load, so the flag is taken as it stands.
    grain_inverted = s.inverted != 0;
    const bool loaded = set_paper(name);
    // set_paper leaves the old name when it fails, but the globals already hold the new settings.
    // Taking the new name keeps the next Save from filing them under the old paper.
    if (!loaded) {
        cur_grain_name[0] = std::min<UInt8>(name[0], 63);
        std::memcpy(cur_grain_name + 1, name + 1, cur_grain_name[0]);
    }
    update_bool_dispatcher(kPaperInvertCategory, grain_inverted, false);
    show_name();
    update_void_dispatcher(kPaperPreviewCategory, false);
    update_short_dispatcher(kPaperRowsCategory, grain_nrows, false);
    update_short_dispatcher(kPaperColumnsCategory, grain_ncols, false);
    if (record) rec_paper_change(grain_file_name, cur_grain_name);
    update_paper_tracker(cur_grain_name);
    return loaded;
}

void init_paper_textures() {
    update_void_dispatcher(kPaperPreviewCategory, false);
    show_name();
    update_short_dispatcher(kPaperRowsCategory, grain_nrows, false);
    update_short_dispatcher(kPaperColumnsCategory, grain_ncols, false);
    update_fixed_dispatcher(kPaperScaleCategory, paper_scale, false);
    update_fixed_dispatcher(kPaperContrastCategory, paper_contrast, false);
    update_fixed_dispatcher(kPaperBrightnessCategory, paper_brightness, false);
    update_bool_dispatcher(kPaperInvertCategory, grain_inverted, false);
    update_bool_dispatcher(kPaperDirectionalCategory, directional_grain, false);
}
