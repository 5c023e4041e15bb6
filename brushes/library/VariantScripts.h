// The brush variant in recorded scripts: "variant" names a library, category and variant to go
// to, "variant_body" carries a whole legacy variant record to recreate when the variant is
// missing, "restore_current_variant" takes back the user's changes of the current variant.
// Names played from a script are used as one file or folder name each only when they are safe
// ones, and every length in a token is checked against the token before it is used.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

constexpr short kVariantToken = 4, kVariantBodyToken = 164, kRestoreCurrentVariantToken = 319;
// The largest record a "variant_body" line may give.
constexpr long kMaxVariantBodySize = 1000000;

// What playing a variant needs of the layers above, installed at start-up. Null entries: a
// record stays as it is read, no clone type is set, a clone source is there, no alert is shown.
struct VariantScriptHooks {
    // Turns a record of the resource type from file order into host order; false when the
    // type has no byte-order conversion.
    bool (*to_native)(OSType type, UInt32 size, void* data) = nullptr;
    void (*set_clone_type)(int type) = nullptr;
    bool (*has_clone_source)() = nullptr;
    void (*stop_alert)(short id) = nullptr;
    // Asks about a brush item the script names and the brushes lack (kind 11 a library, 12 a
    // category and variant of the open one): true to go on with the current brush.
    bool (*lost_item)(short kind, const std::string& name) = nullptr;
};
void install_variant_script_hooks(const VariantScriptHooks* hooks);
const VariantScriptHooks& variant_script_hooks();

void rec_variant_change(ConstStr255Param library, ConstStr255Param category, ConstStr255Param variant);
void rec_variant_change_direct(session_channel* channel, ConstStr255Param library,
                               ConstStr255Param category, ConstStr255Param variant);
// The open library and the current category and variant, then every parameter in which the
// current brush differs from the variant's stored file (nothing more when that cannot be read).
void rec_current_variant_complete();
void rec_current_variant_complete_direct(session_channel* channel);
// The encoder's receivers: to every recording channel (the context unused), and to the channel
// given as the context.
void broadcast_shortproc(void*, short parameter, short value);
void broadcast_longproc(void*, short parameter, long value);
void broadcast_stringproc(void*, short token, unsigned char* string);
void direct_shortproc(void* channel, short parameter, short value);
void direct_longproc(void* channel, short parameter, long value);
void direct_stringproc(void* channel, short token, unsigned char* string);
void rec_restore_current_variant();

bool proc_variant_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_variant_body(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_restore_current_variant(short mode, session_channel* c, token_header* h, char** text,
                                  bool alternate);

// A Pascal string padded in place to an even size (a zero after an even length); the padded
// size, length byte included.
short ConvertFromAnsiPstr(unsigned char* string);
// Splits token data into consecutive padded Pascal strings (256 bytes each); false when a
// string runs past the data. `used` is what they take.
bool split_padded_strings(const UInt8* data, size_t size, unsigned char (*out)[256], int count,
                          size_t& used);

void install_variant_scripts();
