// The paint bucket's script commands: the recorders a click and the option commands write, and
// the handlers that read, write, describe and play them back.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

namespace Vexlo::Lumivar::Tools {

constexpr short kRectangleFillToken = 14, kBucketOptionsToken = 51, kBucketClickToken = 52,
                kSeedFillDataToken = 75, kLimitRectToken = 88, kBucketOptions3Token = 116,
                kBucketClick3Token = 117, kBucketOptions5Token = 266, kThresholdParameter = 50;

void rec_paintbucket_down(SInt16 x, SInt16 y);
void rec_paintbucket_option(SInt16 what, SInt16 with, SInt16 direction);
void rec_limit_rect();
void rec_lumivar5_paintbucket_options();
void rec_lumivar3_paintbucket_options();
void rec_lumivar3_paintbucket_down(Point p);

// The current gradient as the option commands change it; unset entries do nothing.
struct BucketGradientServices {
    void (*fresh_gradient)() = nullptr;  // a new current gradient, linear, in order
    // The gradient angle, 16.16 radians, set (null leaves it), then given to the current
    // gradient, which is made again.
    void (*set_angle)(const SInt32* angle) = nullptr;
};
void install_bucket_gradient_services(const BucketGradientServices* services);

// The options of the oldest command: the fill mode, source and gradient direction.
void set_fill_parms(SInt16 what, SInt16 with, SInt16 direction);

bool proc_rectangle_fill(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_paintbucket_option(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_paintbucket_down(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_seed_fill_data(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_limit_rect(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_lumivar3_paintbucket_options(short mode, session_channel* c, token_header* h,
                                       char** text, bool);
bool proc_lumivar3_paintbucket_down(short mode, session_channel* c, token_header* h, char** text,
                                    bool);
bool proc_lumivar5_paintbucket_options(short mode, session_channel* c, token_header* h,
                                       char** text, bool);
bool proc_threshold_slider(short mode, session_channel* c, token_header* h, char** text, bool);

void install_bucket_scripts();

}  // namespace Vexlo::Lumivar::Tools
