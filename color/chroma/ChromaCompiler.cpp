/*
 * Turns a line of elements into vector instructions in one pass from left to right. parse2 asks
 * action_of what each code means and keeps a stack of frames for the open statement, brackets,
 * arguments and functions. Operands and operators wait in the current frame until oper may emit
 * them; term_expr closes a frame, emits a function's instruction and hands the value to the frame
 * outside. Errors gather while the pass goes on, and the code is given out only when there are
 * none. All of it shares one reused state object, so compiles must not overlap.
 */
#include "color/chroma/ChromaCompiler.h"

#include <algorithm>
#include <cstring>

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

// Indexed by opcode. Opcode 1 has just bit 1, since it stores its source and computes nothing;
// opcode 2 has neither, since it exchanges its two sources and uses no destination. 10 and 21 - 24
// are no instructions: emit_operator turns operators 21 - 24 into opcodes 3 - 6.
const UInt8 chanop_flags[30] = {0, 2, 0, 3, 3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3,
                                3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 3, 3, 3, 3, 3};

const UInt8 token_to_index[91] = {
    0,  47, 48, 49, 50, 0,  0,  38, 39, 40, 41, 42, 43, 44, 45, 46,  // 0 - 15
    1,  2,  3,  4,  0,  0,  0,  5,  6,  7,  8,  9,  10, 11,          // 16 - 29
    12, 13, 14, 15, 0,  0,  0,  16, 17, 18, 19, 20, 21, 22,          // 30 - 43
    23, 24, 25, 26, 0,  0,  0,  27, 28, 29, 30, 31, 32, 33,          // 44 - 57
    0,  0,  0,  34, 35, 36, 51, 52, 56, 57, 58, 59, 60, 61,          // 58 - 71
    62, 63, 64, 65, 66, 67, 68, 69, 53, 70, 71, 72, 54, 55,          // 72 - 85
    73, 89, 90, 91, 104};                                            // 86 - 90

namespace {

enum FrameKind { kStatement, kArgument, kParenthesis, kFunction };

// ops and vals are two small stacks. oper keeps the waiting operators in strictly rising
// precedence, bottom to top, and each emitted operator leaves its value in vals, so a well-formed
// bracket ends with its value alone in vals[0].
struct frame {
    FrameKind kind = kStatement;
    short opcode = 0, argc = 0;
    bool result = false;
    int nops = 0, nvals = 0;
    short ops[kChromaFrameValues] = {};
    channel_operand vals[kChromaFrameValues];
};

// What an element code compiles to.
struct code_action {
    enum What : UInt8 { None, End, Statement, Argument, Open, Close, Temporary, Constant, Operator, Operand, Function };
    What what = None;
    UInt8 a = 0;     // operator number, operand kind or opcode
    UInt16 flags = 0;  // picture flags, or the function's argument count
    // False for opcode 2, which writes through its two arguments and leaves no value for the frame
    // outside.
    bool result = true;
};

code_action action_of(SInt16 code) {
    using A = code_action;
    static const UInt8 operators[] = {1, 3, 4, 5, 6, 21, 22, 23, 24};            // codes 7 - 15
    // The complements come in the order red, green, blue, but the evaluator numbers them blue 5,
    // green 6, red 7, hence 7, 6, 5: code 20 gives kind 7. Codes 30 - 43 share the table, so code
    // 34 gives kind 7 of the second picture.
    static const UInt8 picture_kinds[] = {1, 2, 3, 4, 7, 6, 5, 8, 9, 10, 11, 12, 13, 14};  // 16 - 29
    // Codes 66 - 90: opcode and argument count of the functions, kind of the operands (opcode 0).
    static const struct { UInt8 opcode, argc, kind; } special[] = {
        {8, 2, 0},  {9, 2, 0},  {12, 2, 0}, {13, 1, 0}, {14, 1, 0}, {15, 1, 0}, {16, 1, 0},
        {7, 3, 0},  {2, 2, 0},  {11, 1, 0}, {18, 1, 0}, {19, 1, 0}, {25, 2, 0}, {17, 2, 0},
        {0, 0, 19}, {26, 1, 0}, {20, 2, 0}, {27, 2, 0}, {0, 0, 20}, {0, 0, 21}, {28, 1, 0},
        {0, 0, 42}, {0, 0, 43}, {0, 0, 44}, {29, 1, 0}};
    switch (code) {
    case 0: return {A::End};
    case 1: return {A::Statement};
    case 2: return {A::Argument};
    case 3: return {A::Open};
    case 4: return {A::Close};
    case 5: return {A::Temporary};
    case 6: return {A::Constant};
    default: break;
    }
    if (code >= 7 && code <= 15) return {A::Operator, operators[code - 7]};
    if (code >= 16 && code <= 29) return {A::Operand, picture_kinds[code - 16], kFirstPicture};
    if (code >= 30 && code <= 43) return {A::Operand, picture_kinds[code - 30], kSecondPicture};
    // The current colour's kinds 22 - 31 and the background's 32 - 41 follow the code order.
    if (code >= 44 && code <= 63) return {A::Operand, UInt8(code - 44 + 22)};
    if (code == 64) return {A::Operand, 17};
    if (code == 65) return {A::Operand, 18};
    if (code >= 66 && code <= 90) {
        const auto& s = special[code - 66];
        if (!s.opcode) return {A::Operand, s.kind};
        return {A::Function, s.opcode, s.argc, s.opcode != 2};
    }
    return {A::None};
}

// Higher binds tighter. 0 marks the end of a frame and ranks below every operator, so oper(0)
// emits all that wait. Assignment and its compound forms rank lowest of the real ones, so in A = B
// + C the sum is emitted first.
short precedence(short op) {
    switch (op) {
    case 0: return -1;
    case 1: case 21: case 22: case 23: case 24: return 0;
    case 3: case 4: return 1;
    case 5: case 6: return 2;
    default: return 1000;
    }
}

struct temporary {
    UInt8 slot;
    unsigned char label[32];
};

// The compiler's tables, allocated once and reused.
struct compiler {
    channel_operation code[kChromaMaxInstructions];
    frame stack[kChromaMaxFrames];
    int level = -1;
    int count = 0;
    int next_ident = 0;
    int element = 0;  // index of the element being compiled
    bool slots_reported = false, code_reported = false;
    std::vector<temporary> temporaries;
    std::vector<chroma_error> errors;
};

compiler& state() {
    static compiler* c = new compiler;  // kept for the life of the process
    return *c;
}

chroma_error_reporter g_reporter = nullptr;

frame* current() {
    compiler& c = state();
    return c.level >= 0 ? &c.stack[c.level] : nullptr;
}

// A fresh vector slot; a line needing more than 8-bit slot numbers is refused once.
UInt8 new_slot() {
    compiler& c = state();
    if (c.next_ident >= kChromaMaxSlots) {
        if (!c.slots_reported) localerror(kErrTooManySlots);
        c.slots_reported = true;
        return UInt8(kChromaMaxSlots - 1);
    }
    return UInt8(c.next_ident++);
}

void emit(const channel_operation& op) {
    compiler& c = state();
    if (c.count >= kChromaMaxInstructions) {
        if (!c.code_reported) localerror(kErrTooManyInstructions);
        c.code_reported = true;
        return;
    }
    c.code[c.count++] = op;
}

// The copy of an operand that an instruction reads: every non-temporary gets its own slot.
channel_operand source(channel_operand o) {
    // A temporary's slot holds its value and is read in place. Any other operand is loaded afresh
    // at each use, so a statement that reads a channel sees what an earlier statement stored
    // there.
    if (o.kind != 16) o.slot = new_slot();
    return o;
}

channel_operand new_temporary() {
    channel_operand o;
    o.kind = 16;
    o.slot = new_slot();
    return o;
}

void push_operand(frame* f, const channel_operand& o) {
    if (!f) return;
    if (f->nvals >= kChromaFrameValues) {
        localerror(kErrTooManyOperands);
        return;
    }
    f->vals[f->nvals++] = o;
}

void term_flags(UInt8 kind, UInt16 flags) {
    channel_operand o;
    o.kind = kind;
    o.flags = flags;
    push_operand(current(), o);
}

void term_temp(UInt8 slot) {
    channel_operand o;
    o.kind = 16;
    o.slot = slot;
    push_operand(current(), o);
}

void term_constant(SInt16 value) {
    channel_operand o;
    o.kind = 15;
    o.value = value;
    push_operand(current(), o);
}

// Takes its operands from the top of vals, the right-hand one last. With fewer than two it reports
// an error and leaves the stack as it is.
void emit_operator(frame* f, short n) {
    if (n == 1) {
        if (f->nvals < 2) return localerror(kErrAssignOperands);
        channel_operation op;
        op.opcode = 1;
        op.argc = 1;
        op.src[0] = source(f->vals[f->nvals - 1]);
        // The target goes in as it stands, without a slot of its own, since it is written and not
        // loaded. It also stays on the stack as the value of the assignment, so (A = B) + C reads
        // A back after the store.
        op.dst = f->vals[f->nvals - 2];
        emit(op);
        --f->nvals;
    } else if (n >= 3 && n <= 6) {
        if (f->nvals < 2) return localerror(kErrArithmeticOperands);
        channel_operation op;
        op.opcode = n;
        op.argc = 2;
        op.src[0] = source(f->vals[f->nvals - 2]);
        op.src[1] = source(f->vals[f->nvals - 1]);
        op.dst = new_temporary();
        emit(op);
        f->nvals -= 2;
        f->vals[f->nvals++] = op.dst;
    } else if (n >= 21 && n <= 24) {
        if (f->nvals < 2) return localerror(kErrCompoundOperands);
        channel_operation op;
        // 21 - 24 become 3 - 6: A += B emits opcode 3 on A and B into a new temporary, then opcode
        // 1 from it to A. The target is left as the value, as after a plain assignment.
        op.opcode = short(n - 18);
        op.argc = 2;
        op.src[0] = source(f->vals[f->nvals - 2]);
        op.src[1] = source(f->vals[f->nvals - 1]);
        op.dst = new_temporary();
        emit(op);
        channel_operation set;
        set.opcode = 1;
        set.argc = 1;
        set.src[0] = op.dst;
        set.dst = f->vals[f->nvals - 2];
        emit(set);
        --f->nvals;
    }
}

// Emits the waiting operators that bind at least as tightly as n, then lets n wait for its
// right-hand operand. In A + B * C the sum waits while the product is emitted; in A - B - C the
// equal precedence emits the first difference first, so operators group to the left.
void oper(short n) {
    frame* f = current();
    if (!f) return;
    while (f->nops > 0 && precedence(f->ops[f->nops - 1]) >= precedence(n)) emit_operator(f, f->ops[--f->nops]);
    if (n == 0) return;
    if (f->nops >= kChromaFrameValues) return localerror(kErrTooManyOperators);
    f->ops[f->nops++] = n;
}

void push_expr(FrameKind kind, short opcode = 0, short argc = 0, bool result = false) {
    compiler& c = state();
    if (c.level + 1 >= kChromaMaxFrames) {
        // Deeper than the stack: the frame is refused and the line fails; the elements go on
        // into the frame that is current.
        localerror(kErrTooDeep);
        return;
    }
    frame& f = c.stack[++c.level];
    // Frames are reused between brackets and between compiles, so the old stacks must be emptied
    // here.
    f = frame{};
    f.kind = kind;
    f.opcode = opcode;
    f.argc = argc;
    f.result = result;
}

void term_expr() {
    compiler& c = state();
    frame* f = current();
    if (!f) return localerror(kErrUnmatchedClose);
    // This must come before the values are counted: operators still waiting would leave their
    // operands in vals unjoined.
    oper(0);
    frame* outer = c.level > 0 ? &c.stack[c.level - 1] : nullptr;
    if (f->kind == kFunction) {
        if (f->nvals != f->argc) localerror(kErrArgumentCount);
        channel_operation op;
        op.opcode = f->opcode;
        op.argc = f->argc;
        const int take = std::min<int>(f->argc, f->nvals);
        for (int i = 0; i < f->argc; ++i) {
            if (i < take) {
                op.src[i] = source(f->vals[f->nvals - take + i]);
            } else {  // a missing argument reads 0; the line has failed anyway
                op.src[i].kind = 15;
                op.src[i].slot = new_slot();
            }
        }
        if (f->result) op.dst = new_temporary();
        emit(op);
        --c.level;
        if (f->result) {
            if (!outer) localerror(kErrResultNowhere);
            else push_operand(outer, op.dst);
        }
        return;
    }
    // A bracket or argument must leave exactly one value. The outermost statement may leave none,
    // as after opcode 2 or when it is empty, since no frame outside takes its value.
    if (f->nvals != 1 && outer) localerror(kErrNotOneValue);
    const bool has = f->nvals > 0;
    const channel_operand first = f->vals[0];
    --c.level;
    if (outer && has) push_operand(outer, first);
}

// Equal labels share one slot for the whole line, which is how a later statement reads what an
// earlier one assigned. Reading before any assignment still compiles; load in the evaluator
// reports it when the line runs.
void named_temporary(const unsigned char* label) {
    compiler& c = state();
    for (const temporary& t : c.temporaries)
        if (t.label[0] == label[0] && std::memcmp(t.label + 1, label + 1, label[0]) == 0) return term_temp(t.slot);
    temporary t{};
    t.slot = new_slot();
    std::memcpy(t.label, label, size_t(std::min<int>(label[0], 31)) + 1);
    t.label[0] = UInt8(std::min<int>(label[0], 31));
    c.temporaries.push_back(t);
    term_temp(t.slot);
}

}  // namespace

void install_chroma_error_reporter(chroma_error_reporter reporter) { g_reporter = reporter; }

void localerror(short n) {
    compiler& c = state();
    c.errors.push_back({n, c.element});
    if (g_reporter) g_reporter(n, c.element);
}

// A run's errors join those of the last compile and stay until the next parse2 clears the list, so
// repeated runs of one compiled line add up.
void chroma_run_error(short n) {
    compiler& c = state();
    c.errors.push_back({n, -1});
    if (g_reporter) g_reporter(n, -1);
}

const std::vector<chroma_error>& chroma_errors() { return state().errors; }

bool parse2(const std::vector<element>& line, const channel_operation** code, short* count) {
    compiler& c = state();
    c.errors.clear();
    if (code) *code = nullptr;
    if (count) *count = 0;
    if (line.empty()) return true;
    c.count = 0;
    c.level = -1;
    c.next_ident = 0;
    c.slots_reported = c.code_reported = false;
    c.temporaries.clear();
    push_expr(kStatement);
    bool ended = false;
    for (size_t i = 0; i < line.size() && !ended; ++i) {
        c.element = int(i);
        const element& e = line[i];
        const code_action a = action_of(e.code);
        switch (a.what) {
        case code_action::None: break;
        case code_action::End: term_expr(); ended = true; break;
        case code_action::Statement: term_expr(); push_expr(kStatement); break;
        case code_action::Argument: term_expr(); push_expr(kArgument); break;
        case code_action::Open: push_expr(kParenthesis); break;
        // In min(A, B) the function's frame lies under the bracket's. The argument element closes
        // the bracket's frame, which hands A to the function, and opens one for B. The closing
        // bracket hands over B, finds the function's frame current and closes that as well, which
        // emits the instruction.
        case code_action::Close: {
            term_expr();
            const frame* f = current();
            if (f && f->kind == kFunction) term_expr();
            break;
        }
        case code_action::Temporary: named_temporary(e.label); break;
        case code_action::Constant: term_constant(e.value); break;
        case code_action::Operator: oper(a.a); break;
        case code_action::Operand: term_flags(a.a, a.flags); break;
        case code_action::Function: push_expr(kFunction, a.a, short(a.flags), a.result); break;
        }
    }
    // A line without code 0 reaches its end with operators still waiting in the frame, so that
    // frame is closed here.
    if (!ended) {
        c.element = int(line.size());
        if (c.level >= 0) term_expr();
    }
    c.temporaries.clear();
    if (!c.errors.empty()) return false;
    if (code) *code = c.count ? c.code : nullptr;
    if (count) *count = short(c.count);
    return true;
}

element make_element(SInt16 code, SInt16 value, const char* label) {
    element e;
    e.code = code;
    e.value = value;
    const size_t n = std::min<size_t>(std::strlen(label), 31);
    e.label[0] = UInt8(n);
    std::memcpy(e.label + 1, label, n);
    return e;
}

bool init_the_lists(chroma_lists* lists) {
    if (!lists) return false;
    // Emptied first, so that each failure below leaves the lists empty and a second call does not
    // add to the first.
    term_the_lists(lists);
    // Rows of seven bytes: list, code, label index and value, big-endian.
    Handle h = GetResource('CSEL', kChromaCatalogue);
    if (!h || !*h) return false;
    const long size = GetHandleSize(h);
    bool ok = size > 0 && size % 7 == 0;
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    for (long at = 0; ok && at < size; at += 7) {
        const UInt8 list = p[at];
        const SInt16 code = SInt16(p[at + 1] << 8 | p[at + 2]);
        const SInt16 label = SInt16(p[at + 3] << 8 | p[at + 4]);
        const SInt16 value = SInt16(p[at + 5] << 8 | p[at + 6]);
        // One bad row spoils the whole catalogue: the loop stops and the rows already added are
        // cleared below. Label 0 is refused since string lists count from 1.
        if (list > 4 || code < 0 || code > 90 || label < 1 || label > 255) {
            ok = false;
            break;
        }
        element e;
        e.list = list;
        e.code = code;
        e.value = code == 6 ? value : 0;
        GetIndString(e.label, kChromaLabels, label);
        if (e.label[0] > 31) e.label[0] = 31;
        lists->list[list].push_back(e);
    }
    ReleaseResource(h);
    if (!ok) term_the_lists(lists);
    return ok;
}

void term_the_lists(chroma_lists* lists) {
    if (!lists) return;
    for (auto& l : lists->list) l.clear();
}
