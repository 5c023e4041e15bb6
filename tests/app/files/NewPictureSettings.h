// The new-picture settings that New, the Brush Creator's document and the new-document script
// commands leave for the next New, put back when the test that changed them is done.
#pragma once

#include "app/files/FileCommands.h"

class KeepNewPictureSettings {
public:
    KeepNewPictureSettings()
        : width_(new_picture_width), height_(new_picture_height), dpu_(new_picture_dpu),
          width_unit_(new_picture_width_unit), height_unit_(new_picture_height_unit),
          resol_unit_(new_picture_resol_unit), paper_color_(new_picture_paper_color),
          movie_(new_is_movie), frames_(new_movie_frames) {}
    ~KeepNewPictureSettings() {
        new_picture_width = width_;
        new_picture_height = height_;
        new_picture_dpu = dpu_;
        new_picture_width_unit = width_unit_;
        new_picture_height_unit = height_unit_;
        new_picture_resol_unit = resol_unit_;
        new_picture_paper_color = paper_color_;
        new_is_movie = movie_;
        new_movie_frames = frames_;
    }
    KeepNewPictureSettings(const KeepNewPictureSettings&) = delete;
    KeepNewPictureSettings& operator=(const KeepNewPictureSettings&) = delete;

private:
    SInt16 width_, height_;
    double dpu_;
    SInt16 width_unit_, height_unit_, resol_unit_;
    UInt32 paper_color_;
    bool movie_;
    SInt16 frames_;
};
