/*
 * Turns a short pattern text into a string of alphabet symbols in three passes over one Expansion
 * object: scan cuts the bytes into a flat line of tokens, parse links those same tokens into a
 * tree, and expand works the tree out from the leaves up. The alphabet lives in tables shared by
 * all callers, so sequence_definition must have run with the right alphabet before an expansion or
 * string_to_index. The first failure stops the work and its number is kept, while a note records
 * that a result was cut and lets the work go on.
 */
#include "materials/WeaveLanguage.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/core/MacMemory.h"

// With "." at position 0, the characters "1" to "8" fall exactly on the window that runs go round.
const char kShaftAlphabet[] = ".1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

// The cyclic window of the runs: positions indorg .. indorg + modulo - 1.
constexpr int indorg = 1, modulo = 8;

// Character to position. 0 stands both for the character at position 0 and for one outside the
// alphabet, so the two cannot be told apart here.
UInt8 maptrn[256];
// Position to character. Entries from seqlen on are 0, and symbol() never hands them out.
char seqtrn[256];
int seqlen = 0;
PatternAlert g_alert = nullptr;

// The values index kPrecedence, so a new operator needs its entry there at the same place.
enum Op : short {
    kBlock = 1, kTemplate, kRepeat, kPalindrome, kUpto, kDownto, kConcat, kDownup, kUpdown,
    kInterleave, kPermute, kExtend, kPbox, kReverse, kRotate
};
// A higher number binds tighter: "1-8 -> 400" is (1-8) -> 400, since the run has 16 and the
// extension 8, and "1,2*3" is (1,2)*3, giving 121212.
constexpr short kPrecedence[20] = {1, 8, 8, 8, 4, 16, 16, 16, 12, 12, 8, 8, 8, 8, 8, 8, 1, 1, 1, 1};
// These two are written after their operand and take no right one.
bool unary(short op) { return op == kPalindrome || op == kReverse; }

// With primes set, apostrophes straight after the word are counted as extra rounds of the run.
struct Keyword {
    const char* word;
    short op;
    bool primes;
};
// Words are compared whole and after scan has lower-cased them, so entries must be in lower case;
// "rep3" matches nothing and stays a literal.
constexpr Keyword kKeywords[] = {
    {"block", kBlock, false},         {"template", kTemplate, false},  {"temp", kTemplate, false},
    {"repeat", kRepeat, false},       {"rep", kRepeat, false},         {"palindrome", kPalindrome, false},
    {"pal", kPalindrome, false},      {"upto", kUpto, true},           {"downto", kDownto, true},
    {"concat", kConcat, false},       {"downup", kDownup, true},       {"updown", kUpdown, true},
    {"interleave", kInterleave, false}, {"int", kInterleave, false},   {"permute", kPermute, false},
    {"perm", kPermute, false},        {"extend", kExtend, false},      {"ext", kExtend, false},
    {"pbox", kPbox, false},           {"reverse", kReverse, false},    {"rev", kReverse, false},
    {"rotate", kRotate, false},       {"rot", kRotate, false},
};

enum Kind : short { kLiteral = 1, kOperator = 2, kOpen = 3, kClose = 4 };

// Serves first as an item of the flat line and then as a tree node: left and right are set by
// parse and point into the same token array. Only literals use text.
struct Token {
    short kind = 0, op = 0, primes = 0;
    std::string text;
    Token* left = nullptr;
    Token* right = nullptr;
};

// The stacks of one parenthesis level; the base level has its own frame too.
struct Frame {
    std::vector<Token*> operands, operators;
};

// One expansion's state: the bounded token, frame and string spaces and the first failure.
struct Expansion {
    // A fixed array, so the Token pointers in the line, the stacks and the tree stay valid as more
    // tokens are taken.
    Token tokens[kPatTokenLimit];
    // These counts only grow. Closing a parenthesis gives no frame back, and a used-up
    // intermediate string keeps its bytes, so the limits apply to the total over the whole text
    // and not to the depth.
    int used_tokens = 0, used_frames = 0, used_bytes = 0;
    short error = 0;
    char bad_char = 0;
    std::vector<short> notes;
    std::vector<Token*> line;

    // Keeps the first error, which is the cause, and returns false so that callers can fail in a
    // single return.
    bool fail(short e) {
        if (!error) error = e;
        return false;
    }
    void note(short n) { notes.push_back(n); }
    Token* token(short kind, short op = 0) {
        if (used_tokens >= kPatTokenLimit) return fail(kPatTokenSpace), nullptr;
        Token* t = &tokens[used_tokens++];
        t->kind = kind;
        t->op = op;
        return t;
    }
    // Room for a string of n characters and its terminator in the string space.
    bool room(size_t n) {
        // Each string costs its length plus one: nine full results of 1020 characters take 9189
        // bytes, and a tenth would need 10210 and fails.
        if (used_bytes + long(n) + 1 > kPatStringSpaceBytes) return fail(kPatStringSpace);
        used_bytes += int(n) + 1;
        return true;
    }
    bool literal(std::string text) {
        if (!room(text.size())) return false;
        Token* t = token(kLiteral);
        if (!t) return false;
        t->text = std::move(text);
        line.push_back(t);
        return true;
    }
    bool push(short kind, short op = 0, short primes = 0) {
        Token* t = token(kind, op);
        if (!t) return false;
        t->primes = primes;
        line.push_back(t);
        return true;
    }

    bool scan(const UInt8* s);
    bool bracket(const UInt8* s, size_t& i);
    Token* parse();
    bool expand(const Token* t, std::string& out);
};

// Control characters count as blanks except two: NUL ends the text, and a carriage return goes on
// to scan's default case, where it is reported as an unknown character.
bool white(UInt8 c) { return c == ' ' || (c < 0x20 && c != '\r' && c != 0); }
bool ascii_alnum(UInt8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool digit(UInt8 c) { return c >= '0' && c <= '9'; }
// Looks at the low seven bits, so 0xE1 passes as "a" (0x61); scan strips the high bit when it
// stores the character.
bool word_char(UInt8 c) { return ascii_alnum(UInt8(c & 0x7F)); }

// Moves i past the apostrophes. The cap keeps the count within the short that Token holds.
int count_primes(const UInt8* s, size_t& i) {
    int n = 0;
    while (s[i] == '\'') ++i, ++n;
    return std::min(n, 0x7FFF);
}

// Items between "[" and "]" (or "|]"): words each followed by an optional count.
bool Expansion::bracket(const UInt8* s, size_t& i) {
    auto sep = [](UInt8 c) { return c == ' ' || c == ','; };
    // Checking.
    size_t j = i;
    bool mirrored = false;
    for (;; ++j) {
        const UInt8 c = s[j];
        if (c == ']') break;
        if (c == '|' && s[j + 1] == ']') {
            mirrored = true;
            break;
        }
        // The NUL is neither separator nor letter, so an unclosed bracket fails here and the scan
        // cannot run past the end of the text.
        if (!sep(c) && !ascii_alnum(c)) return fail(kPatBracketChar);
    }
    const size_t end = j;
    // Converting.
    std::string symbols, counts;
    size_t k = i;
    auto skip = [&] { while (k < end && sep(s[k])) ++k; };
    skip();
    // Collects two strings of equal length, one symbol and one count for each character: "[ab 3 c
    // 2]" gives "abc" with counts 3, 3, 2, which the block operator turns into aaabbbcc. Letters
    // keep their case here, unlike in words outside brackets.
    while (k < end) {
        std::string word;
        while (k < end && ascii_alnum(s[k])) word.push_back(char(s[k++]));
        skip();
        // The last word must have a count. An earlier word without one gets count 0 and so adds
        // nothing to the block.
        if (k >= end) return fail(kPatBracketNoCount);
        long count = 0;
        size_t d = k;
        while (d < end && digit(s[d])) ++d;
        // Digits are a count when a separator or the bracket's end follows; in "ab 3c" the "3c" is
        // the next word.
        const bool is_count = d > k && (d == end || sep(s[d]));
        if (is_count) {
            // The cap stops a long row of digits from overflowing before the range test.
            for (size_t e = k; e < d; ++e) count = std::min(count * 10 + (s[e] - '0'), 100000L);
            // The count has to fit in seven bits, as the eighth marks the byte as a count.
            if (count >= 128) return fail(kPatBracketCount);
            k = d;
            skip();
        }
        for (char c : word) {
            if (symbols.size() >= size_t(kPatMaxWord)) return fail(kPatBracketLong);
            symbols.push_back(c);
            // The high bit tells the block operator to read the low seven bits as a number instead
            // of a digit character, and it keeps a count of 0 from being a NUL.
            counts.push_back(char(UInt8(count | 0x80)));
        }
    }
    i = end + (mirrored ? 2 : 1);
    // For "|]" both strings become palindromes, so symbols and counts stay in step: "[ab 3 c 2|]"
    // gives abcb with 3, 3, 2, 3, that is aaabbbccbbb.
    auto operand = [&](std::string text) {
        if (!mirrored) return literal(std::move(text));
        return push(kOpen) && literal(std::move(text)) && push(kOperator, kPalindrome) && push(kClose);
    };
    // The bracket is emitted as a parenthesised block, so it acts as a single operand whatever
    // operators stand around it. Blanks alone between the brackets give empty literals, which
    // expand refuses.
    return push(kOpen) && operand(symbols) && push(kOperator, kBlock) && operand(counts) && push(kClose);
}

// Takes one token in each turn. Operator cases continue the loop; a character with no case of its
// own leaves the switch and must begin a word.
bool Expansion::scan(const UInt8* s) {
    size_t i = 0;
    for (;;) {
        while (white(s[i])) ++i;
        const UInt8 c = s[i];
        switch (c) {
            case 0: return true;
            case '~': ++i; if (!push(kOperator, kInterleave)) return false; continue;
            case '|': ++i; if (!push(kOperator, kPalindrome)) return false; continue;
            case '`': ++i; if (!push(kOperator, kReverse)) return false; continue;
            case ':': ++i; if (!push(kOperator, kTemplate)) return false; continue;
            case ',': ++i; if (!push(kOperator, kConcat)) return false; continue;
            case '*': ++i; if (!push(kOperator, kRepeat)) return false; continue;
            case '#': ++i; if (!push(kOperator, kRotate)) return false; continue;
            case '(': ++i; if (!push(kOpen)) return false; continue;
            case ')': ++i; if (!push(kClose)) return false; continue;
            case '[':
                ++i;
                // An empty pair is the block operator itself, with the counts as its right
                // operand: "12[]34" is 1112222.
                if (s[i] == ']') {
                    ++i;
                    if (!push(kOperator, kBlock)) return false;
                } else if (!bracket(s, i)) {
                    return false;
                }
                continue;
            case '>':
            case '<': {
                ++i;
                short op = c == '>' ? kDownto : kUpto;
                // The two-character forms are tested before the apostrophes are counted, since
                // those follow the whole operator.
                if (c == '>' && s[i] == '<') op = kDownup, ++i;
                else if (c == '<' && s[i] == '>') op = kUpdown, ++i;
                const int primes = count_primes(s, i);
                if (!push(kOperator, op, short(primes))) return false;
                continue;
            }
            case '-': {
                // The bytes next to the dash choose the direction by their character codes, not
                // their alphabet positions: "1-8" runs up and "8-1" down. Blanks count as
                // neighbours, so "1 - 8" compares two spaces and fails as equal.
                const UInt8 before = i > 0 ? s[i - 1] : 0;
                ++i;
                // The arrow has to be recognised before the dash is taken as a run.
                if (s[i] == '>') {
                    ++i;
                    if (!push(kOperator, kExtend)) return false;
                    continue;
                }
                const int primes = count_primes(s, i);
                const UInt8 after = s[i];
                if (before == after) return fail(kPatEqualDash);
                if (!push(kOperator, before > after ? kDownto : kUpto, short(primes))) return false;
                continue;
            }
            default: break;
        }
        if (!word_char(c) && c != '{') {
            bad_char = char(c);
            return fail(kPatUnknownChar);
        }
        std::string word;
        // A word may mix characters and braced numbers. "{12}" becomes the single byte 0x8C, which
        // a block reads as the count 12; the closing brace may be left out.
        while (word_char(s[i]) || s[i] == '{') {
            if (word.size() >= size_t(kPatMaxWord)) return fail(kPatWordLong);
            if (s[i] != '{') {
                UInt8 w = UInt8(s[i++] & 0x7F);
                // Folding lets keywords be typed in any case. Literals are folded with them, and
                // sequence_definition maps the lower-case twins so that their positions still
                // hold.
                if (w >= 'A' && w <= 'Z') w = UInt8(w - 'A' + 'a');
                word.push_back(char(w));
                continue;
            }
            size_t j = i + 1;
            const bool minus = s[j] == '-';
            if (minus) ++j;
            if (!digit(s[j])) {
                // A brace with no number after it is kept as one byte, its own code with the high
                // bit set.
                word.push_back(char(0xFB));
                ++i;
                continue;
            }
            // The remainder keeps n small however many digits follow; only seven bits of it are
            // used.
            long n = 0;
            while (digit(s[j])) n = (n * 10 + (s[j++] - '0')) % 1000000;
            if (minus) n = -n;
            if (s[j] == '}') ++j;
            word.push_back(char(UInt8((n & 0x7F) | 0x80)));
            i = j;
        }
        bool keyword = false;
        for (const Keyword& k : kKeywords) {
            if (word != k.word) continue;
            // After other keywords an apostrophe is not taken here and then fails as an unknown
            // character.
            const int primes = k.primes ? count_primes(s, i) : 0;
            if (!push(kOperator, k.op, short(primes))) return false;
            keyword = true;
            break;
        }
        if (!keyword && !literal(std::move(word))) return false;
    }
}

// Operator-precedence parsing with an operand and an operator stack in each frame. The root it
// returns belongs to the token array, so it lives as long as the Expansion.
Token* Expansion::parse() {
    std::vector<Frame> frames;
    auto open = [&] {
        if (used_frames >= kPatFrameLimit) return fail(kPatFrameSpace);
        ++used_frames;
        // Growing the vector may move the frames, so a Frame reference must not be held across
        // open().
        frames.emplace_back();
        return true;
    };
    auto reduce = [&](Frame& f) {
        Token* op = f.operators.back();
        f.operators.pop_back();
        if (!op) return fail(kPatNoOperand);
        if (f.operands.empty()) return fail(kPatNoOperand);
        // The right operand was pushed last and comes off first.
        Token* a = f.operands.back();
        f.operands.pop_back();
        if (unary(op->op)) {
            op->left = a;
        } else {
            // Two binary operators in a row end here: in "1,,2" the second comma reduces the
            // first, which has just the "1".
            if (f.operands.empty()) return fail(kPatNoLeftWhenReduced);
            op->right = a;
            op->left = f.operands.back();
            f.operands.pop_back();
        }
        // The operator token now stands for its whole subtree as an operand.
        f.operands.push_back(op);
        return true;
    };
    auto reduce_all = [&](Frame& f) {
        while (!f.operators.empty())
            if (!reduce(f)) return false;
        return true;
    };
    if (!open()) return nullptr;
    for (Token* t : line) {
        switch (t->kind) {
            case kLiteral:
                if (frames.empty()) return fail(kPatSurplusClose), nullptr;
                frames.back().operands.push_back(t);
                break;
            case kOperator: {
                if (frames.empty()) return fail(kPatSurplusClose), nullptr;
                Frame& f = frames.back();
                // Waiting operators of equal or higher precedence are reduced first, so equal ones
                // group from the left. A waiting unary operator already has its operand and is
                // reduced whatever follows: "1-3|,4" is (1-3|),4, giving 12324.
                while (!f.operators.empty()) {
                    const Token* top = f.operators.back();
                    if (!unary(top->op) && kPrecedence[top->op] < kPrecedence[t->op]) break;
                    if (!reduce(f)) return nullptr;
                }
                if (f.operands.empty()) return fail(kPatNoLeftOperand), nullptr;
                f.operators.push_back(t);
                break;
            }
            case kOpen:
                if (!open()) return nullptr;
                break;
            case kClose: {
                // The base frame has no enclosing one: a ")" without its "(".
                if (frames.size() < 2) return fail(kPatSurplusClose), nullptr;
                Frame& f = frames.back();
                if (!reduce_all(f)) return nullptr;
                if (f.operands.empty()) return fail(kPatEmptyParens), nullptr;
                if (f.operands.size() > 1) return fail(kPatManyInParens), nullptr;
                // Taken out before pop_back, which destroys the frame that f refers to.
                Token* inner = f.operands.back();
                frames.pop_back();
                frames.back().operands.push_back(inner);
                break;
            }
        }
    }
    if (frames.empty()) return fail(kPatNoFrameAtEnd), nullptr;
    if (frames.size() > 1) return fail(kPatUnclosed), nullptr;
    Frame& base = frames.back();
    if (!reduce_all(base)) return nullptr;
    if (base.operands.empty()) return fail(kPatEmpty), nullptr;
    // Blanks do not join literals: "12 34" leaves two operands and fails, while "12,34" gives
    // 1234.
    if (base.operands.size() > 1) return fail(kPatManyOperands), nullptr;
    return base.operands.back();
}

int pos(UInt8 c) { return maptrn[c]; }
// The symbol at a position; positions past the alphabet show its position-0 symbol, so no
// result ever holds a NUL.
char symbol(int p) {
    p &= 0xFF;
    if (p < seqlen) return seqtrn[p];
    return seqlen > 0 ? seqtrn[0] : '.';
}
// From 8 the next position is 1. A position above the window climbs on through 255 to 0 and enters
// the window from there.
int step_up(int i) {
    ++i;
    if (i == indorg + modulo) i = indorg;
    return i & 0xFF;
}
// From 1, and also from 0, the next position is 8. A position above 8 walks down into the window
// and then stays in it.
int step_down(int i) {
    --i;
    if (i <= indorg - 1) i = indorg + modulo - 1;
    return i;
}

// A run from the position of `from` to the character `target` (written as given), going round
// `primes` extra times; appended to out, never past the result limit.
void run(std::string& out, UInt8 from, UInt8 target, bool up, int primes, Expansion& x) {
    // The start is not written, as the caller already has it in out. The step comes before the
    // test, so a run to its own start makes a full round: "1<1" is 123456781. "7<2" is 7812, and
    // with one prime, "7<'2", it is 781234567812.
    int p = pos(from);
    const int goal = pos(target);
    // The bound ends runs whose goal cannot be reached: upwards from 1 the stepping never leaves 1
    // to 8, so "1-9" fills the result and raises the note.
    for (int steps = 0; steps <= kPatMaxResult; ++steps) {
        if (int(out.size()) >= kPatMaxResult) {
            x.note(up ? kPatUpLong : kPatDownLong);
            return;
        }
        p = up ? step_up(p) : step_down(p);
        if (p == goal) {
            if (primes == 0) {
                out.push_back(char(target));
                return;
            }
            --primes;
        }
        out.push_back(symbol(p));
    }
    x.note(up ? kPatUpLong : kPatDownLong);
}

// A decimal count, optionally signed; false when R is anything else.
bool number(const std::string& r, bool allow_minus, long& n) {
    size_t i = 0;
    bool minus = false;
    if (allow_minus && i < r.size() && r[i] == '-') minus = true, ++i;
    if (i >= r.size()) return false;
    n = 0;
    for (; i < r.size(); ++i) {
        if (!digit(UInt8(r[i]))) return false;
        // Capped so that the next multiplication fits even a 32-bit long; a huge count then still
        // fails the callers' upper limits.
        n = std::min(n * 10 + (r[i] - '0'), 100000000L);
    }
    if (minus) n = -n;
    return true;
}

// Appends c until out holds limit characters; false (and the note) when cut.
bool put(std::string& out, char c, int limit, Expansion& x, short note) {
    if (int(out.size()) >= limit) {
        x.note(note);
        return false;
    }
    out.push_back(c);
    return true;
}

// Works out the left side, then the right, then applies the operator. L and R are separate
// strings, so out can be cleared and rebuilt without touching its inputs.
bool Expansion::expand(const Token* t, std::string& out) {
    if (t->kind == kLiteral) {
        out = t->text;
        return true;
    }
    std::string L, R;
    if (!t->left || !expand(t->left, L)) return false;
    if (!unary(t->op) && (!t->right || !expand(t->right, R))) return false;
    const int nL = int(L.size()), nR = int(R.size());
    // Counts are numbers, not symbols; concat joins anything, even empty texts.
    const bool counted = t->op == kRepeat || t->op == kExtend || t->op == kRotate;
    if (t->op != kConcat) {
        if (nL == 0 || (!unary(t->op) && !counted && nR == 0)) return fail(kPatEmptyOperand);
    }
    out.clear();
    out.reserve(kPatMaxResult);
    switch (t->op) {
        case kConcat:
            out = L + R;
            if (int(out.size()) > kPatMaxResult) out.resize(kPatMaxResult);
            break;
        case kUpto:
        case kDownto: {
            const bool up = t->op == kUpto;
            out = L;
            // The run bridges the last character of L to the first of R and writes the latter
            // itself, so R is appended from its second character: "12<56" is 123456.
            run(out, UInt8(L.back()), UInt8(R[0]), up, t->primes, *this);
            // The rest of R goes in whole or not at all.
            if (int(out.size() + R.size()) - 1 > kPatMaxResult - 1) {
                if (nR > 1) note(up ? kPatUpLong : kPatDownLong);
            } else {
                out.append(R, 1, std::string::npos);
            }
            if (int(out.size()) > kPatMaxResult) out.resize(kPatMaxResult);
            break;
        }
        case kUpdown:
        case kDownup: {
            const bool first_up = t->op == kUpdown;
            // Zigzags between the two texts, one turning point after another, with the shorter
            // text starting over: "12<>45" goes 1 up to 4, down to 2 and up to 5, giving
            // 123432345.
            out.push_back(L[0]);
            const int n = std::max(nL, nR);
            for (int i = 0; i < n && int(out.size()) < kPatMaxResult; ++i) {
                run(out, UInt8(out.back()), UInt8(R[size_t(i % nR)]), first_up, t->primes, *this);
                if (i + 1 < n) run(out, UInt8(out.back()), UInt8(L[size_t((i + 1) % nL)]), !first_up, t->primes, *this);
            }
            break;
        }
        case kPalindrome:
            // Neither end is repeated on the way back, so copies set side by side do not double
            // the turning points: 1234 becomes 123432. A single character has nothing to mirror.
            if (nL == 1) return fail(kPatShortPalindrome);
            out = L;
            for (int i = nL - 2; i >= 1; --i)
                if (!put(out, L[size_t(i)], kPatMaxResult, *this, kPatPalindromeLong)) break;
            break;
        case kReverse:
            out.assign(L.rbegin(), L.rend());
            break;
        case kRepeat: {
            long n = 0;
            if (!number(R, false, n)) return fail(kPatRepeatNotNumber);
            if (n < 1 || n > 1019) return fail(kPatRepeatRange);
            for (long k = 0; k < n; ++k) {
                // The last copy is cut to fill the result exactly: "1234567*200" gives 145 copies,
                // 1015 characters, and then 12345.
                if (int(out.size() + L.size()) > kPatMaxResult) {
                    out.append(L, 0, size_t(kPatMaxResult) - out.size());
                    note(kPatRepeatLong);
                    break;
                }
                out += L;
            }
            break;
        }
        case kExtend: {
            long n = 0;
            // R is the wanted length, not a number of copies: "123->7" is 1231231 and "12345->3"
            // is 123. Lengths 1021 to 1023 are accepted and give 1020.
            if (!number(R, false, n) || n < 1 || n > 1023) return fail(kPatCountNotNumber);
            n = std::min<long>(n, kPatMaxResult);
            for (long k = 0; k < n; ++k) out.push_back(L[size_t(k % nL)]);
            break;
        }
        case kRotate: {
            long n = 0;
            if (!number(R, true, n)) return fail(kPatCountNotNumber);
            for (long i = 0; i < nL; ++i) {
                // Shifts to the right: "1234#1" is 4123. The remainder of a negative number is
                // negative in C++, hence the correction.
                long k = (i - n) % nL;
                if (k < 0) k += nL;
                out.push_back(L[size_t(k)]);
            }
            break;
        }
        case kTemplate: {
            bool cut = false;
            for (int a = 0; a < nL && !cut; ++a) {
                for (int b = 0; b < nR && !cut; ++b) {
                    // Each symbol of L shifts a whole copy of R by its position minus 1, wrapping
                    // past 8: "18:12" is 1281, where 8 + 2 - 1 = 9 becomes 1.
                    int v = pos(UInt8(L[size_t(a)])) + pos(UInt8(R[size_t(b)])) - indorg;
                    if (v >= indorg + modulo) v -= modulo;
                    if (v < 0) v += modulo;
                    cut = !put(out, symbol(v), kPatMaxResult, *this, kPatTemplateLong);
                }
            }
            break;
        }
        case kInterleave: {
            // The shorter text starts over: "1234~56" is 15263546. Characters go in by pairs, and
            // a pair is never split at the limit.
            const int n = std::max(nL, nR);
            for (int i = 0; i < n; ++i) {
                if (int(out.size()) + 2 > kPatMaxResult) {
                    note(kPatInterleaveLong);
                    break;
                }
                out.push_back(L[size_t(i % nL)]);
                out.push_back(R[size_t(i % nR)]);
            }
            break;
        }
        case kBlock: {
            // All counts are decoded before anything is written, so a bad one fails even if no
            // symbol would reach it. The digit "0" means 10.
            std::vector<int> counts(size_t(nR), 0);
            for (int j = 0; j < nR; ++j) {
                const UInt8 c = UInt8(R[size_t(j)]);
                if (c & 0x80) counts[size_t(j)] = c & 0x7F;
                else if (c >= '1' && c <= '9') counts[size_t(j)] = c - '0';
                else if (c == '0') counts[size_t(j)] = 10;
                else return fail(kPatBlockCount);
            }
            // Both sides go round up to the longer length: "123[]2" is 112233. This result stops
            // at 1019 characters, one less than the others.
            const int n = std::max(nL, nR);
            bool cut = false;
            for (int i = 0; i < n && !cut; ++i)
                for (int k = 0; k < counts[size_t(i % nR)]; ++k)
                    if (!put(out, L[size_t(i % nL)], kPatMaxResult - 1, *this, kPatBlockLong)) {
                        cut = true;
                        break;
                    }
            break;
        }
        case kPermute:
            for (UInt32 i = 0; i < UInt32(nL); ++i) {
                // L is taken in groups as long as R, and each position in R picks a member of its
                // group: "1234 perm 21" is 2143. The remainder by nL keeps k inside L when the
                // last group is short.
                const UInt32 j = i % UInt32(nR);
                const UInt32 k = (i - j + UInt32(pos(UInt8(R[j]))) - UInt32(indorg)) % UInt32(nL);
                out.push_back(L[k]);
            }
            break;
        case kPbox:
            for (char c : L) {
                // Here L holds the positions and R the symbols: with the shaft alphabet "3121 pbox
                // abc" is caba. A position beyond R, or 0, is an error.
                const int k = pos(UInt8(c)) - indorg;
                if (k < 0 || k >= nR) return fail(kPatPboxPosition);
                out.push_back(R[size_t(k)]);
            }
            break;
        default: return fail(kPatNoOperand);
    }
    // Intermediate results are charged to the string space as well as the final one.
    return room(out.size());
}

}  // namespace

// Nothing to reset: expand_pattern makes a new Expansion for each text.
void initpats() {}

// Replaces the whole alphabet. With a null or empty one every character has position 0 and
// symbol() answers ".".
void sequence_definition(const char* alphabet) {
    std::memset(maptrn, 0, sizeof maptrn);
    std::memset(seqtrn, 0, sizeof seqtrn);
    seqlen = 0;
    if (!alphabet) return;
    for (int i = 0; alphabet[i] && i < 256; ++i) {
        const UInt8 c = UInt8(alphabet[i]);
        // Of a character given twice the later position wins, while seqtrn keeps both places.
        maptrn[c] = UInt8(i);
        if (c >= 'A' && c <= 'Z') maptrn[c - 'A' + 'a'] = UInt8(i);
        seqtrn[i] = char(c);
        seqlen = i + 1;
    }
}

int pattern_position(UInt8 c) { return maptrn[c]; }

PatternOutcome expand_pattern(const char* text) {
    PatternOutcome r;
    // On the heap because the token array, with a string in each of its 500 entries, is large for
    // a stack.
    auto x = std::make_unique<Expansion>();
    const UInt8* s = reinterpret_cast<const UInt8*>(text ? text : "");
    Token* root = nullptr;
    if (x->scan(s)) root = x->parse();
    std::string out;
    if (root && x->expand(root, out)) {
        r.ok = true;
        r.text = std::move(out);
    }
    // A failure always carries a number, kPatEmpty if none was set.
    r.error = r.ok ? 0 : (x->error ? x->error : kPatEmpty);
    r.bad_char = x->bad_char;
    r.notes = std::move(x->notes);
    return r;
}

void install_pattern_alert(PatternAlert alert) { g_alert = alert; }

namespace {
char* expand_to_block(const char* text, bool alerts, short context) {
    const PatternOutcome r = expand_pattern(text);
    if (alerts && g_alert) {
        // Notes are shown in the order they arose and before the error, also when the expansion
        // failed.
        for (short n : r.notes) g_alert(context, n, 0);
        if (!r.ok) g_alert(context, r.error, r.bad_char);
    }
    if (!r.ok) return nullptr;
    // The block belongs to the caller. Null can also mean that memory ran out, and no alert is
    // raised for that.
    char* block = NewPtr(Size(r.text.size() + 1));
    if (!block) return nullptr;
    std::memcpy(block, r.text.c_str(), r.text.size() + 1);
    return block;
}
}  // namespace

char* getpat(const char* text) { return expand_to_block(text, false, 0); }
char* getpat_with_alerts(const char* text, short context) { return expand_to_block(text, true, context); }

void string_to_index(UInt8* buffer, long length) {
    if (!buffer) return;
    // Works in place with the alphabet installed now, so it has to be the one the text was
    // expanded with.
    for (long i = 0; i < length; ++i) buffer[i] = UInt8(maptrn[buffer[i]] - indorg);
}
