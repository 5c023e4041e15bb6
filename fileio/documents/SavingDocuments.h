// Writing a document in its own file type so that the old file is never lost: the writer writes
// a temporary file reserved (created exclusively) in the document's folder, and only once it
// has succeeded is the old file kept as a backup (a hard link) when asked and the new file
// renamed over it, its folder flushed. Also the record of a document's saving state that one
// run of the Save dialog works on.
#pragma once

#include <string>

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

class canvas;

// The saving state of a document during one run of the Save dialog: what it is (initial) and
// what the user chose (reply, starting equal to initial).
class SaveDlgOptions {
public:
    struct DlgData {
        SInt16 save_type = 0;
        SInt16 uncompressed = 0;
        TKVStringUTF8 file_name;
        TKVStringUTF8 folder;  // a POSIX path ending with "/"
        bool embed_profile = false;  // the writers put the document's profile in the file
    };

    SaveDlgOptions(canvas* document, const std::string& title_key);
    void setFileName(const TKVStringUTF8& name) { reply.file_name = name; }
    // The document takes the save-type, uncompressed option, file name and folder of data.
    static void apply(canvas* document, const DlgData& data);
    void applyReply(canvas* document) const { apply(document, reply); }
    // Back as the document was, its changed flag too.
    void applyInitial(canvas* document) const;

    TKVStringUTF8 title;
    // The profile the embed-profile box names: the document's, or the profile of unmanaged
    // documents when it is set not to be colour managed (its box then starts unticked).
    // Empty without a colour-management record.
    std::wstring profile_name;
    bool can_save_alpha = false;
    bool was_changed = false;
    DlgData initial;
    DlgData reply;
};

// True when the document's channel list holds exactly one channel with pixels.
bool targa_can_save_alpha(canvas* document);

// The name cut to max characters, the middle made "...": ten characters to 7 give "ab...ij".
// A name that fits, or any name when max is 3 or less, stays.
void shortenFileName(TKVStringUTF8& name, unsigned long max);

// Gives the document a free temporary name in its folder (the original name kept as its
// original file name) and creates that file exclusively, empty, with the mode the document's
// file has, so that no other file is taken. 0, -36 when no name up to 999 is free, or the
// file system's error (a read-only volume, say) with the name put back.
short set_tmp_filename(canvas* doc);
// After a writer succeeded: the document's name back to `name`; with keep_backup (never for
// EPS) the old file is kept under its backup name, then the temporary file is renamed over the
// old one, keeping the old file's mode (and its type and creator when the writer gave the new
// file none). A temporary file missing or empty is a failure that
// leaves the old file as it was. 0 on success.
short backup_oldfile_rename_tmpfile(canvas* doc, const TKVStringUTF8& name, bool keep_backup);
// The document in its save type through that type's writer, after the user agreed (when
// interactive and with resources) to lose the layers or mosaic its type cannot hold: 0 saved;
// -2 declined; -1 no document, no
// temporary file, a type without a writer or a replacement that failed (the user told);
// otherwise the writer's nonzero code (after the writer's own alert), the document keeping
// its name and the old file untouched.
short write_out_file(canvas* doc, short save_alpha, bool with_resources, bool keep_backup,
                     bool interactive);

// Removes what saves of the document at path that ended midway (a program killed, a machine
// stopped) left beside it: the replacements' temporary files no writer holds, and the empty
// reserved temporary names with theirs. Run when the document is opened and before it is saved.
void remove_leftover_temporaries(const std::string& path);

// The backup name of a file name: "study backup.rif" for "study.rif".
std::string backup_file_name(const std::string& file_name);
