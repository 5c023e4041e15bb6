// Frame stacks in the running program: the file, window and creation services of the movies
// installed over the shell's dialogs, alerts, documents and menus, the File commands' movie
// hooks, the key and play commands' operations, and the open path's frame stacks and
// numbered ranges.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

void install_movies_host();

// The progress of a movie's frames. The import's may be stopped by the user (false then); the
// export's moves the display on without taking a cancel (it waits in the queue) and always
// goes on.
bool movie_progress(void* context, long done, long whole);
bool movie_progress_to_the_end(void* context, long done, long whole);

// A document that shows a frame stack is titled by the stack's file name, its current frame (0
// up to the frame count, the new-frame slot) and its frame count; false for any other document.
bool frame_stack_title(const canvas* doc, TKVStringUTF8& name, SInt32& frame, SInt32& count);

// A sheet made from frames or layers: a new document of the size in its own window, titled by
// the path's name; null when it cannot be made. Shown once its pixels are in.
canvas* new_sheet_document(short height, short width, UInt32 fill, const std::string& name);
void show_sheet_document(canvas* doc);

// The Open dialog's answer: a frame-stack file opens as its frame stack, two files that form a
// numbered range import as a new frame stack; true when the paths were taken here (whatever
// came of it), false when they are for the ordinary open. A frame stack opened enters the
// recent documents when add_to_recent is set.
bool open_movie_paths(const std::vector<std::string>& paths, bool add_to_recent = true);
