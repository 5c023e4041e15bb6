// Brush looks: a named recording of the painting state (brush, materials, colours, tool) with
// a 65 x 64 preview cut from the document, kept in a looks library (a resource file: the
// recording as 'BLKS' chunks, the preview as 'PICT' and as 'PIKT' under one id, all under the
// look's name). The look selector lists them; applying one replays its recording.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brushes/library/BrushSelectors.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDPictures.h"
#include "scripts/ScriptServices.h"

class canvas;

// What looks need of the layers above, installed by the shell at start-up. Null entries: no
// file or name is asked for (the command does nothing), no file is opened for editing.
struct BrushLookHooks {
    bool (*ask_look_name)(StringPtr name) = nullptr;
    // A script text file to import; false when cancelled.
    bool (*choose_text_file)(std::string& path) = nullptr;
    // Where to export a look; false when cancelled.
    bool (*choose_export_file)(ConstStr255Param suggested, std::string& path) = nullptr;
    // A looks library picked by the user; false when cancelled.
    bool (*choose_looks_library)(std::string& path) = nullptr;
    // Opens the file in the desktop's default application for it.
    bool (*open_in_default_application)(const std::string& path) = nullptr;
    // The remembered path of a looks library the user opened ("" the default one).
    void (*remember_library)(const char* path) = nullptr;
    // The default looks file: the user's copy and the installed one.
    std::string (*default_library_path)(short domain) = nullptr;
};
void install_brush_look_hooks(const BrushLookHooks* hooks);

// A small picture: rows x columns 32-bit pixels.
struct LookPicture {
    short rows = 0, columns = 0;
    std::vector<UInt32> pixels;
};
constexpr short kLookRows = 64, kLookColumns = 65;

// 'PIKT' bytes, big-endian: the frame (0, 0, rows, columns), then the pixels row by row.
std::vector<UInt8> pikt_bytes(const LookPicture& picture);
// The picture a 'PIKT' holds; false when its frame is not positive and sane or its pixels are
// not all there.
bool pikt_picture(const UInt8* bytes, size_t size, LookPicture& picture);
// A picture drawn into a small picture of the picture's own frame, and scaled.
bool PICT_to_PIKT(PicHandle pict, LookPicture& out);
bool PICT_to_icon_pic(PicHandle pict, short rows, short columns, LookPicture& out);
LookPicture scale_look_picture(const LookPicture& picture, short rows, short columns);

class CLookSelector : public CBrushListControl {
public:
    class CLookCellInfo : public CBrushCellInfo {
    public:
        std::unique_ptr<CBrushCellInfo> clone() const override;
        short look_id = 0;
        short preview_rows = 0, preview_columns = 0;
    };

    static CLookSelector* getInstance();
    static CLookSelector* getWorkspaceInstance();
    static void finalize();

    void ResetData();
    short GetRsrcid(short index) const;
    short GetSelectedRsrcid() const { return GetRsrcid(fSelected); }
    void SelectByRsrcid(short id);
    void OnSelectionChanged() override;
    std::string GetWorkspaceClassName() const override { return "looks"; }
    std::string GetWorkspaceItemKey() const override { return ""; }

private:
    static std::unique_ptr<CLookSelector> s_lookSelector;
    static std::unique_ptr<CLookSelector> s_workspaceInstance;
};

// The open looks library lies there (its reference is the scripts' GetBrushLooksRsrcid).
const std::string& GetBrushLooksFilePath();
ConstStringPtr current_brush_look_name();

bool open_brush_looks_file(const std::string& path);
// Opens the remembered library, else the default one (made empty in the user's folder when
// there is none), at start-up.
bool open_start_up_looks_library(const std::string& remembered);
void close_brush_looks_library();
bool set_brush_looks(short lookId);
void set_brush_look_by_index(short index);
bool goto_brush_look_by_key(ConstStr255Param name);
void update_looks_selector();

void new_look();
void import_look();
void export_look();
void edit_look();
bool brush_looks_library_btn_proc();
bool brush_looks_library_default_proc();

// The preview of a look from the area of the current document: the picture and the small
// picture; false when the area cannot be read.
bool make_brush_look_preview(PicHandle& pict, LookPicture& pikt);
bool make_brush_look_preview_of(canvas* doc, const Rect& area, PicHandle& pict, LookPicture& pikt);
bool save_brush_look(ConstStr255Param name);
// Stores both previews under a fresh id and the name, and lists the look.
bool save_brush_look_pictures(ConstStr255Param name, PicHandle pict, const LookPicture& pikt);
bool export_look_to_file(const std::string& path);
