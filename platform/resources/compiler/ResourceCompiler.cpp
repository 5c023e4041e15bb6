// Compiles the program's resources, kept as readable text, into one resource file.
//
//   lumivar_resource_compiler <output file> <text file>...
//
// A text file is a list of resources, each
//
//   TYPE id ["name"] [purgeable] [locked] [preload] [protected] [sysheap] { body }
//
// TYPE is a bare word (STR, STR#, ALRT, DLOG, DITL, MENU, CURS, PAT, PAT#) or any four
// characters in single quotes. '#' starts a comment to the end of the line. Strings are UTF-8 in
// double quotes with the escapes \" \\ \n \r \t and \xNN. Numbers are decimal or 0x hex.
//
// The bodies of the known types:
//   STR    "text"
//   STR#   "text" "text" ...                     (one entry each, counted from 1)
//          N "text"                              (entry N; N above the entry before it, the
//                                                 entries between empty)
//   ALRT   bounds T L B R  items ID  stages N  [position N]
//   DLOG   bounds T L B R  proc N  [visible] [goaway]  refcon N  items ID  title "text"
//          [position N]
//   DITL   one item per statement, its rectangle first:
//            button|checkbox|radio|static|edit T L B R "text" [disabled]
//            control|icon|picture T L B R ID [disabled]
//            user T L B R [disabled]
//   MENU   title "text" [disabled]
//          item "text" [key "K"] [mark check|diamond|"c"] [icon N] [submenu ID]
//               [bold] [italic] [underline] [outline] [shadow] [disabled]
//          separator
//          (an item's text is 1 to 255 bytes; a menu holds at most 32767 items)
//   CURS   hotspot V H  rows "16 characters" x 16   ('#' black, 'o' white, 'x' inverted, '.' clear)
//   PAT    rows "8 characters" x 8                  ('#' set, '.' clear)
//   PAT#   pattern { rows ... } ...
// Any other type takes fields, written in order, big-endian:
//   int8|int16|int32 N   fourcc 'abcd'   pstring "text"   cstring "text"   bytes "text"
//   hex "00ff..."   rect T L B R   point V H   even (pads to an even length)
//
// A program may add types of its own (ResourceText.h): their bodies go to its compilers.
//
// Errors name the file and line; nothing is written when there is one.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/MenuResourceFormat.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/compiler/ResourceText.h"

namespace {

// The raw big-endian bytes of one resource, or of the whole file. Body compilers append to one of
// these and expect it empty at the start, since padding is judged by its total length.
typedef std::vector<UInt8> Bytes;

// A default Token is End, which is what the lexer returns once the source is used up. text holds a
// word's spelling, a string with its escapes resolved, a code's four characters or a number as
// written; number is set for Number alone. line is where the token starts, for error messages.
struct Token {
    enum Kind { Word, Number, String, Code, Open, Close, End } kind = End;
    std::string text;
    long long number = 0;
    int line = 0;
};

// Carries a finished message, already led by file and line where there is one. The main function
// catches this type alone, so each failure in reading or compiling has to arrive as a CompileError
// to end in a printed message and status 1.
struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Cuts one source file into tokens, in a single forward pass: pos_ and line_ only grow and nothing
// is pushed back. Looking ahead is left to Body, which holds one token.
class Lexer {
public:
    Lexer(std::string source, std::string file) : src_(std::move(source)), file_(std::move(file)) {}

    // Throws, so callers need no return after it, and functions such as Next may end on this call.
    [[noreturn]] void Fail(int line, const std::string& message) const {
        throw CompileError(file_ + ":" + std::to_string(line) + ": " + message);
    }

    // At the end of the source this returns an End token, and does so again at each further call
    // because pos_ stays put. The first character alone decides the kind of token.
    Token Next() {
        SkipSpace();
        Token t;
        t.line = line_;
        if (pos_ >= src_.size()) return t;
        char c = src_[pos_];
        if (c == '{' || c == '}') {
            ++pos_;
            t.kind = c == '{' ? Token::Open : Token::Close;
            return t;
        }
        if (c == '"') return QuotedString(t);
        if (c == '\'') return CharCode(t);
        // The cast to UInt8 matters for bytes of 0x80 and up, as in UTF-8 text: a plain char may
        // be negative there, which the ctype functions do not accept.
        if (c == '-' || std::isdigit(UInt8(c))) return NumberToken(t);
        if (std::isalpha(UInt8(c))) {
            size_t start = pos_;
            // '#' and '-' belong to a word once it has begun, which is how STR# is read as one
            // word. A comment written straight after a word therefore needs a space before its
            // '#'.
            while (pos_ < src_.size() && (std::isalnum(UInt8(src_[pos_])) || src_[pos_] == '#' ||
                                          src_[pos_] == '_' || src_[pos_] == '-'))
                ++pos_;
            t.kind = Token::Word;
            t.text = src_.substr(start, pos_ - start);
            return t;
        }
        Fail(line_, std::string("unexpected character '") + c + "'");
    }

private:
    // Semicolons count as blanks, so they may separate statements but mean nothing. A comment
    // stops in front of its newline, leaving the newline to the branch that counts lines.
    void SkipSpace() {
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(UInt8(c)) || c == ';') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
            } else {
                return;
            }
        }
    }

    // Takes the token by value with its line already set and adds the text. Bytes outside escapes
    // are copied unchanged, so UTF-8 passes through and later length limits count bytes, not
    // characters.
    Token QuotedString(Token t) {
        ++pos_;
        t.kind = Token::String;
        while (true) {
            // A string must close on the line it starts on, and a line break inside the text has
            // to be written as an escape. This is also why line_ needs no counting here.
            if (pos_ >= src_.size() || src_[pos_] == '\n') Fail(t.line, "unterminated string");
            char c = src_[pos_++];
            if (c == '"') return t;
            if (c != '\\') {
                t.text += c;
                continue;
            }
            if (pos_ >= src_.size()) Fail(t.line, "unterminated string");
            char e = src_[pos_++];
            switch (e) {
                case 'n':
                    t.text += '\n';
                    break;
                case 'r':
                    t.text += '\r';
                    break;
                case 't':
                    t.text += '\t';
                    break;
                case '"':
                    t.text += '"';
                    break;
                case '\\':
                    t.text += '\\';
                    break;
                case 'x': {
                    // The length test comes first, so neither digit is read past the end of the
                    // source. Checking both digits beforehand also keeps std::stoi from stopping
                    // after one digit or throwing an exception of its own, which the main function
                    // does not catch.
                    if (pos_ + 2 > src_.size() || !std::isxdigit(UInt8(src_[pos_])) ||
                        !std::isxdigit(UInt8(src_[pos_ + 1])))
                        Fail(t.line, "\\x needs two hex digits");
                    // Adds one raw byte, not a character: \x41 gives 'A', while \xC9 gives the
                    // single byte 0xC9, which is not UTF-8 by itself.
                    t.text += char(std::stoi(src_.substr(pos_, 2), nullptr, 16));
                    pos_ += 2;
                    break;
                }
                default:
                    Fail(t.line, std::string("unknown escape \\") + e);
            }
        }
    }

    // Expects pos_ on the opening quote, so the closing one is five bytes further and the whole
    // code takes six. Blanks count and escapes do not exist here: 'PAT ' yields the four
    // characters P, A, T and space.
    Token CharCode(Token t) {
        if (pos_ + 6 > src_.size() || src_[pos_ + 5] != '\'')
            Fail(t.line, "a type code is four characters in single quotes");
        t.kind = Token::Code;
        t.text = src_.substr(pos_ + 1, 4);
        pos_ += 6;
        return t;
    }

    // Takes the whole run of letters and digits before converting it, so 12abc is refused as one
    // bad number and does not split into a number and a word. Letters are also needed for 0x1F.
    Token NumberToken(Token t) {
        size_t start = pos_;
        if (src_[pos_] == '-') ++pos_;
        while (pos_ < src_.size() && std::isalnum(UInt8(src_[pos_]))) ++pos_;
        std::string text = src_.substr(start, pos_ - start);
        char* end = nullptr;
        // A value beyond 64 bits comes back as the nearest limit, without an error here;
        // Body::Number then refuses it, because its callers' ranges are far narrower.
        t.number = std::strtoll(text.c_str(), &end, 0);
        if (text == "-" || *end) Fail(t.line, "bad number \"" + text + "\"");
        t.kind = Token::Number;
        t.text = text;
        return t;
    }

    std::string src_;
    std::string file_;
    size_t pos_ = 0;
    int line_ = 1;
};

// One resource's body, read statement by statement.
class Body {
public:
    // Reads the first token at once, so the constructor itself can throw when the source starts
    // with something unreadable. The lexer is held by reference and must outlive the Body.
    Body(Lexer& lex) : lex_(lex) { Advance(); }

    const Token& Peek() const { return tok_; }
    bool AtClose() const { return tok_.kind == Token::Close; }
    // Returns the current token and reads the next one before returning. Anything still needed
    // from the current token, such as its line, has to be copied from Peek first.
    Token Take() {
        Token t = tok_;
        if (t.kind == Token::End) lex_.Fail(t.line, "unexpected end of file");
        Advance();
        return t;
    }
    // Reports the line of the token now waiting. The checks below run before they take their
    // token, so the message points at the offending token and not at the one after it.
    [[noreturn]] void Fail(const std::string& m) const { lex_.Fail(tok_.line, m); }

    std::string Word() {
        if (tok_.kind != Token::Word) Fail("expected a word");
        return Take().text;
    }
    // Takes the word only on an exact match and otherwise leaves everything in place, which is how
    // optional words and alternatives are tried one after another.
    bool TakeWord(const char* w) {
        if (tok_.kind != Token::Word || tok_.text != w) return false;
        Advance();
        return true;
    }
    // Both limits are inclusive. The writers below cut values to their field's width without a
    // check, so the range given here is what keeps a number from being silently shortened.
    long long Number(long long min, long long max) {
        if (tok_.kind != Token::Number) Fail("expected a number");
        if (tok_.number < min || tok_.number > max)
            Fail("number " + tok_.text + " out of range " + std::to_string(min) + " to " +
                 std::to_string(max));
        return Take().number;
    }
    // The limit is in bytes: "é" in UTF-8 uses two of them. Callers that write a Pascal string
    // pass 255, the most its length byte can state.
    std::string String(size_t maxBytes = std::string::npos) {
        if (tok_.kind != Token::String) Fail("expected a string in double quotes");
        if (tok_.text.size() > maxBytes)
            Fail("string longer than " + std::to_string(maxBytes) + " bytes");
        return Take().text;
    }
    void Open() {
        if (tok_.kind != Token::Open) Fail("expected {");
        Advance();
    }
    void Close() {
        if (tok_.kind == Token::End) Fail("unexpected end of file: expected }");
        if (tok_.kind != Token::Close) Fail("expected }");
        Advance();
    }

private:
    void Advance() { tok_ = lex_.Next(); }
    Lexer& lex_;
    Token tok_;
};

// Keeps the low 8 bits, so -1 and 255 both become FF. Signed and unsigned spellings of the same
// bits can therefore share one field.
void Put8(Bytes& b, long long v) { b.push_back(UInt8(v)); }
// High byte first, whatever the machine's own order: 0x1234 becomes 12 34, and -2 becomes FF FE.
void Put16(Bytes& b, long long v) {
    b.push_back(UInt8(v >> 8));
    b.push_back(UInt8(v));
}
// Put16 drops the bits above the low 16, so the two calls write the upper and the lower half:
// 0x12345678 becomes 12 34 and then 56 78.
void Put32(Bytes& b, long long v) {
    Put16(b, v >> 16);
    Put16(b, v);
}
// The text may be at most 255 bytes, which callers must ensure: at 256 the length byte would wrap
// to 0 and a reader would take the text for whatever follows.
void PutPString(Bytes& b, const std::string& s) {
    b.push_back(UInt8(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
// Adds one zero byte when the length is odd. Evenness is measured from the start of the buffer
// passed in, so it is right for the file only if that start is itself at an even offset.
void PadEven(Bytes& b) {
    if (b.size() & 1) b.push_back(0);
}
// Writes top, left, bottom, right as the text gives them, eight bytes in all. Whether the edges
// make a sensible rectangle is not checked.
void PutRect(Body& in, Bytes& b) {
    for (int i = 0; i < 4; ++i) Put16(b, in.Number(-32768, 32767));
}

void StringBody(Body& in, Bytes& b) { PutPString(b, in.String(255)); }

// A number before a string is that entry's index: it must come after the entries before it,
// and the ones skipped are empty, so a sparse list needs no placeholders.
void StringListBody(Body& in, Bytes& b) {
    // The entries are collected first because their count is written ahead of them.
    std::vector<std::string> entries;
    while (!in.AtClose()) {
        if (in.Peek().kind == Token::Number) {
            // The next free place, counted from 1. With two entries read it is 3: a 3 here changes
            // nothing, a 2 is refused, and a 5 fills entries 3 and 4 with empty strings before its
            // own text is added as the fifth.
            const long long next = static_cast<long long>(entries.size()) + 1;
            if (next > 1 && in.Peek().number < next)
                in.Fail("entry " + in.Peek().text + " must come after entry " +
                        std::to_string(next - 1));
            const long long index = in.Number(next, 0x7FFF);
            entries.resize(size_t(index - 1));
        }
        entries.push_back(in.String(255));
    }
    // A number cannot go beyond 0x7FFF, but strings without numbers can add up past it, so the
    // total is checked as well.
    if (entries.size() > 0x7FFF) in.Fail("too many strings");
    Put16(b, long(entries.size()));
    for (const std::string& s : entries) PutPString(b, s);
}

// Statements "word value" in any order; the callback reads each one's value.
void Statements(Body& in, const std::function<bool(const std::string&)>& statement) {
    // The callback must take the values that belong to its word, or the next round would read them
    // as a statement. It returns false for a word it does not know. Nothing notices a repeated
    // statement here: for a plain setting the later value wins.
    while (!in.AtClose()) {
        std::string w = in.Word();
        if (!statement(w)) in.Fail("unknown statement \"" + w + "\"");
    }
}

void AlertBody(Body& in, Bytes& b) {
    // Statements come in any order while the layout is fixed, so the bounds wait here until all
    // are read.
    Bytes rect;
    // A position of -1 means none was given; the text cannot produce it, because the accepted
    // range starts at 0.
    long long items = 0, stages = 0x5555, position = -1;
    bool haveItems = false;
    Statements(in, [&](const std::string& w) {
        if (w == "bounds")
            PutRect(in, rect);
        else if (w == "items")
            items = in.Number(-32768, 32767), haveItems = true;
        else if (w == "stages")
            stages = in.Number(0, 0xFFFF);
        else if (w == "position")
            position = in.Number(0, 0xFFFF);
        else
            return false;
        return true;
    });
    // Eight bytes mean bounds were given exactly once: without them rect is empty, and a second
    // bounds makes it 16 bytes, so both cases are refused.
    if (rect.size() != 8 || !haveItems) in.Fail("an alert needs bounds and items");
    b.insert(b.end(), rect.begin(), rect.end());
    Put16(b, items);
    Put16(b, stages);
    // The position is an optional tail: the resource is 12 bytes long without it and 14 with it.
    if (position >= 0) Put16(b, position);
}

// Produces 20 fixed bytes, then the title as a Pascal string, then a position if one was given. As
// with an alert, the values are gathered first and written in layout order afterwards.
void DialogBody(Body& in, Bytes& b) {
    Bytes rect;
    long long proc = 0, refcon = 0, items = 0, position = -1;
    bool visible = false, goAway = false, haveItems = false;
    std::string title;
    Statements(in, [&](const std::string& w) {
        if (w == "bounds")
            PutRect(in, rect);
        else if (w == "proc")
            proc = in.Number(-32768, 32767);
        else if (w == "visible")
            visible = true;
        else if (w == "goaway")
            goAway = true;
        else if (w == "refcon")
            refcon = in.Number(-2147483648LL, 0xFFFFFFFFLL);
        else if (w == "items")
            items = in.Number(-32768, 32767), haveItems = true;
        else if (w == "title")
            title = in.String(255);
        else if (w == "position")
            position = in.Number(0, 0xFFFF);
        else
            return false;
        return true;
    });
    if (rect.size() != 8 || !haveItems) in.Fail("a dialog needs bounds and items");
    b.insert(b.end(), rect.begin(), rect.end());
    Put16(b, proc);
    // Each of the two flags takes two bytes, the value in the first and zero in the second.
    // Dropping a zero would shift refcon, items and title.
    Put8(b, visible);
    Put8(b, 0);
    Put8(b, goAway);
    Put8(b, 0);
    // refcon accepts both signed and unsigned spellings: -1 and 0xFFFFFFFF give the same four
    // bytes.
    Put32(b, refcon);
    Put16(b, items);
    PutPString(b, title);
    // The position must start at an even offset, which depends on the title. With "Hi" the title
    // ends at 20 + 3 = 23 bytes, so one zero is added and the position takes bytes 24 and 25.
    // Without a position no padding is written.
    if (position >= 0) {
        PadEven(b);
        Put16(b, position);
    }
}

void ItemListBody(Body& in, Bytes& b) {
    // The numbers are the item type codes stored in the resource. They leave bit 0x80 free, which
    // marks a disabled item.
    static const std::map<std::string, int> kinds = {
        {"user", 0},   {"button", 4}, {"checkbox", 5}, {"radio", 6},    {"control", 7},
        {"static", 8}, {"edit", 16},  {"icon", 32},    {"picture", 64},
    };
    Bytes items;
    long count = 0;
    while (!in.AtClose()) {
        std::string w = in.Word();
        auto kind = kinds.find(w);
        if (kind == kinds.end()) in.Fail("unknown dialog item \"" + w + "\"");
        // Each item starts with four zero bytes, ahead of its rectangle, as the item layout
        // reserves them.
        Bytes item(4, 0);
        PutRect(in, item);
        Bytes data;
        // The three kinds that refer to another resource carry its ID as two bytes of data. A user
        // item (0) has no data, and the remaining kinds carry their text.
        if (kind->second == 7 || kind->second == 32 || kind->second == 64)
            Put16(data, in.Number(-32768, 32767));
        else if (kind->second != 0) {
            std::string text = in.String(255);
            data.assign(text.begin(), text.end());
        }
        bool disabled = in.TakeWord("disabled");
        // A plain button is stored as 4 and a disabled one as 0x84.
        Put8(item, kind->second | (disabled ? 0x80 : 0));
        PutPString(item, std::string(data.begin(), data.end()));
        // An item is 14 bytes plus its data, so a static text "abc" makes 17 and is padded to 18.
        // Its length byte still says 3, so a reader has to skip the padding itself. Two bytes of
        // count come before the items, so evenness within an item is evenness in the resource.
        PadEven(item);
        items.insert(items.end(), item.begin(), item.end());
        ++count;
    }
    // The layout stores the number of items less one: three items are written as 2. An empty list
    // would become -1, hence the lower limit.
    if (count == 0 || count > 0x7FFF) in.Fail("an item list holds 1 to 32767 items");
    Put16(b, count - 1);
    b.insert(b.end(), items.begin(), items.end());
}

// The menu's ID is passed in because the body repeats it in its first two bytes.
void MenuBody(Body& in, Bytes& b, SInt16 id) {
    std::string title;
    bool menuDisabled = false;
    // The four bytes that follow an item's text, plus the disabled state, which is not stored with
    // the item but goes into the menu's enable bits.
    struct Item {
        std::string text;
        UInt8 icon = 0, key = 0, mark = 0, style = 0;
        bool disabled = false;
    };
    std::vector<Item> items;
    // Each style is a bit of its own, so several add up: bold and underline together give 5.
    static const std::map<std::string, UInt8> styles = {
        {"bold", 1}, {"italic", 2}, {"underline", 4}, {"outline", 8}, {"shadow", 16}};
    Statements(in, [&](const std::string& w) {
        if (w == "title") {
            title = in.String(255);
        } else if (w == "disabled") {
            // Applies to the menu only while no item is collecting its settings: straight after an
            // item's text, disabled belongs to that item. A menu's own disabled therefore goes
            // with the title, before the first item.
            menuDisabled = true;
        } else if (w == "separator") {
            Item sep;
            sep.text = "-";
            sep.disabled = true;
            items.push_back(sep);
        } else if (w == "item") {
            Item item;
            item.text = in.String(255);
            // The reader takes an empty text for the end of the list: the items after it would go.
            if (!MenuItemTextFits(item.text.size())) in.Fail("a menu item's text is 1 to 255 bytes");
            // Settings run on until a word that starts a new statement or a token that is no word,
            // such as the closing brace. A new menu statement must be added to this test too, or
            // it would be refused as an unknown item setting.
            while (in.Peek().kind == Token::Word && in.Peek().text != "item" &&
                   in.Peek().text != "separator" && in.Peek().text != "title") {
                std::string a = in.Word();
                if (a == "key") {
                    std::string k = in.String(1);
                    if (k.size() != 1) in.Fail("a key is one character");
                    item.key = UInt8(k[0]);
                } else if (a == "mark") {
                    if (in.TakeWord("check"))
                        item.mark = 0x12;
                    else if (in.TakeWord("diamond"))
                        item.mark = 0x13;
                    else {
                        std::string m = in.String(1);
                        if (m.size() != 1) in.Fail("a mark is one character");
                        item.mark = UInt8(m[0]);
                    }
                } else if (a == "icon") {
                    item.icon = UInt8(in.Number(0, 255));
                } else if (a == "submenu") {
                    // A submenu uses both bytes: 0x1B in place of the key says that the mark holds
                    // a menu ID. That is why the ID is limited to 1 to 255, and why an item with a
                    // submenu has no room for a key or mark of its own.
                    item.key = 0x1B;
                    item.mark = UInt8(in.Number(1, 255));
                } else if (a == "disabled") {
                    item.disabled = true;
                } else if (styles.count(a)) {
                    item.style |= styles.at(a);
                } else {
                    in.Fail("unknown item setting \"" + a + "\"");
                }
            }
            items.push_back(item);
        } else {
            return false;
        }
        return true;
    });
    if (items.size() > kMostMenuItems)
        in.Fail("a menu holds at most " + std::to_string(kMostMenuItems) + " items");
    // Bit 0 stands for the menu and bit n for item n, counted from 1. An enabled menu with Open, a
    // separator and Quit gives 1 + 2 + 8 = 0x0B, since a separator is disabled.
    UInt32 enable = menuDisabled ? 0 : 1;
    for (size_t i = 0; i < items.size(); ++i)
        if (i < 31 && !items[i].disabled) enable |= 1u << (i + 1);
    if (items.size() >= 31) enable |= 0x80000000u;  // items past the 31st are always enabled
    Put16(b, id);
    // Four zero words lie between the ID and the enable bits, which puts the bits at byte 10 and
    // the title at byte 14.
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, enable);
    PutPString(b, title);
    for (const Item& item : items) {
        PutPString(b, item.text);
        b.insert(b.end(), {item.icon, item.key, item.mark, item.style});
    }
    // Read as an item with an empty text, this zero byte ends the list.
    b.push_back(0);
}

// rows of '#', '.', 'o' and 'x' into image bits (and mask bits when mask is not null).
void Rows(Body& in, size_t count, Bytes& image, Bytes* mask) {
    // count is both the number of rows and their width, and must be a multiple of 8 no larger than
    // 32, because a row is gathered in 32 bits and written as whole bytes.
    if (!in.TakeWord("rows")) in.Fail("expected rows");
    for (size_t r = 0; r < count; ++r) {
        std::string row = in.String(count);
        // Longer rows have already failed in String, so this catches the short ones.
        if (row.size() != count) in.Fail("each row holds " + std::to_string(count) + " characters");
        UInt32 bits = 0, maskBits = 0;
        for (size_t c = 0; c < count; ++c) {
            char ch = row[c];
            // '#' sets image and mask, 'x' the image alone, 'o' the mask alone, and '.' neither.
            bool set = ch == '#' || ch == 'x', masked = ch == '#' || ch == 'o';
            if (!set && !masked && ch != '.') in.Fail(std::string("unknown pixel '") + ch + "'");
            if (!mask && (ch == 'o' || ch == 'x')) in.Fail("a pattern has only '#' and '.'");
            // Earlier pixels move up as new ones arrive, so the leftmost ends in the highest bit:
            // "#......." gives 0x80 and ".......#" gives 0x01.
            bits = (bits << 1) | set;
            maskBits = (maskBits << 1) | masked;
        }
        // Writes the row's high byte first. The test compares before it decrements, so a 16-pixel
        // row runs with k = 1 and then 0, and the unsigned k never wraps inside the body. A row
        // value of 0xC001 is written as C0 01.
        for (size_t k = count / 8; k-- > 0;) {
            image.push_back(UInt8(bits >> (8 * k)));
            if (mask) mask->push_back(UInt8(maskBits >> (8 * k)));
        }
    }
}

void CursorBody(Body& in, Bytes& b) {
    if (!in.TakeWord("hotspot")) in.Fail("a cursor starts with its hotspot");
    long long v = in.Number(0, 15), h = in.Number(0, 15);
    // The rows yield image and mask side by side, but the layout wants the whole image first. The
    // mask waits here, giving 32 bytes of image, 32 of mask and 4 of hotspot, 68 in all.
    Bytes mask;
    Rows(in, 16, b, &mask);
    b.insert(b.end(), mask.begin(), mask.end());
    Put16(b, v);
    Put16(b, h);
}

void PatternBody(Body& in, Bytes& b) { Rows(in, 8, b, nullptr); }

void PatternListBody(Body& in, Bytes& b) {
    // Held back until the count, which precedes the patterns, is known. Each pattern adds 8 bytes,
    // and an empty body gives a count of 0.
    Bytes all;
    long count = 0;
    while (in.TakeWord("pattern")) {
        in.Open();
        Rows(in, 8, all, nullptr);
        in.Close();
        ++count;
    }
    if (!in.AtClose()) in.Fail("expected pattern");
    Put16(b, count);
    b.insert(b.end(), all.begin(), all.end());
}

// Writes straight into the resource, so here the order of statements is the layout and the same
// word may come again. No alignment is added unless the text asks for it with even.
void FieldsBody(Body& in, Bytes& b) {
    Statements(in, [&](const std::string& w) {
        if (w == "int8")
            Put8(b, in.Number(-128, 255));
        else if (w == "int16")
            Put16(b, in.Number(-32768, 0xFFFF));
        else if (w == "int32")
            Put32(b, in.Number(-2147483648LL, 0xFFFFFFFFLL));
        else if (w == "fourcc") {
            // The token is checked by hand because Body has no reader for codes. A Code token is
            // always four characters long, so exactly four bytes are written.
            if (in.Peek().kind != Token::Code) in.Fail("expected a code in single quotes");
            std::string c = in.Take().text;
            b.insert(b.end(), c.begin(), c.end());
        } else if (w == "pstring")
            PutPString(b, in.String(255));
        else if (w == "cstring") {
            std::string s = in.String();
            b.insert(b.end(), s.begin(), s.end());
            b.push_back(0);
        } else if (w == "padded") {
            // A C string in a slot of fixed size, zero-filled.
            const long size = in.Number(1, 0x10000);
            std::string s = in.String();
            // An equal length is refused as well, which leaves room for at least one closing zero:
            // a slot of 8 holds up to 7 bytes, and "abc" is followed by five zeros.
            if (long(s.size()) >= size) in.Fail("the text does not fit its slot");
            b.insert(b.end(), s.begin(), s.end());
            b.insert(b.end(), size_t(size) - s.size(), 0);
        } else if (w == "zeros") {
            b.insert(b.end(), size_t(in.Number(0, 0x10000)), 0);
        } else if (w == "bytes") {
            std::string s = in.String();
            b.insert(b.end(), s.begin(), s.end());
        } else if (w == "hex") {
            std::string s = in.String();
            if (s.size() % 2) in.Fail("hex needs pairs of digits");
            for (size_t i = 0; i < s.size(); i += 2) {
                // Checked before the conversion because std::stoi would accept a sign or stop at
                // the first bad character, turning a typing error into a wrong byte.
                if (!std::isxdigit(UInt8(s[i])) || !std::isxdigit(UInt8(s[i + 1])))
                    in.Fail("hex holds only hex digits");
                b.push_back(UInt8(std::stoi(s.substr(i, 2), nullptr, 16)));
            }
        } else if (w == "rect")
            PutRect(in, b);
        else if (w == "point") {
            Put16(b, in.Number(-32768, 32767));
            Put16(b, in.Number(-32768, 32767));
        } else if (w == "even")
            PadEven(b);
        else
            return false;
        return true;
    });
}

// A body as read, for a type the program compiles itself; the closing brace is left.
std::vector<ResourceTextItem> Items(Body& in) {
    std::vector<ResourceTextItem> items;
    // AtClose is false at the end of the file too, so a missing brace goes on into the switch and
    // fails there; the loop cannot run on forever.
    while (!in.AtClose()) {
        ResourceTextItem item;
        // The line is copied before anything is taken, since Take moves on to the next token. For
        // a block it is the line of the opening brace.
        item.line = in.Peek().line;
        switch (in.Peek().kind) {
            case Token::Word:
                item.text = in.Take().text;
                break;
            case Token::Number:
                item.kind = ResourceTextItem::Number;
                item.number = in.Peek().number;
                item.text = in.Take().text;
                break;
            case Token::String:
                item.kind = ResourceTextItem::String;
                item.text = in.Take().text;
                break;
            case Token::Open:
                item.kind = ResourceTextItem::Block;
                in.Open();
                // The inner call stops in front of the block's own closing brace, which Close then
                // takes, so each level of nesting consumes exactly its own pair.
                item.items = Items(in);
                in.Close();
                break;
            default:
                in.Fail("unexpected end of file: expected }");
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Packs four characters into a number, the first in the highest byte: "STR " becomes 0x53545220.
// The casts stop a byte of 0x80 or more from spreading its sign into the other bytes. The string
// must hold at least four characters.
ResType CodeOf(const std::string& four) {
    return (ResType(UInt8(four[0])) << 24) | (ResType(UInt8(four[1])) << 16) |
           (ResType(UInt8(four[2])) << 8) | ResType(UInt8(four[3]));
}

// Where a resource was defined: its type as written in quotes, its number, the file's name
// without its folder and ending (the owner that claims it), the line.
struct Claim {
    std::string type;
    SInt16 id;
    std::string owner, path;
    int line;
};

// Gathers the resources of all the files. map.types and perType run in parallel: perType[t][i]
// holds the bytes of map.types[t].refs[i], so the two must always grow together.
struct Compiled {
    ResForkMap map;
    std::set<std::pair<ResType, SInt16>> seen;
    std::vector<std::vector<Bytes>> perType;
    std::vector<Claim> claims;
};

// The file that owns a resource: its name without the folder and the ending.
std::string OwnerOf(const std::string& path) {
    // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, which keeps the whole
    // name. Only the last ending goes: "res/Menus.en.txt" is owned by "Menus.en".
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// One range of the table: 'TYPE' first last owner.
struct Range {
    std::string type, owner;
    long first, last;
    int line;
};

// The table of resource-number ranges, one a line ("'TYPE' FIRST LAST OWNER", lines of # comment):
// ranges of one type never overlap.
std::vector<Range> ReadRanges(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw CompileError(path + ": cannot be read");
    std::vector<Range> ranges;
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // A comment is a line of its own: '#' is also a character of types ('STR#').
        const size_t start = text.find_first_not_of(" \t\r");
        // Blank lines are skipped as well. A carriage return counts as blank, so a table with CRLF
        // line ends reads the same.
        if (start == std::string::npos || text[start] == '#') continue;
        const size_t open = text.find('\''),
                     close = open == std::string::npos ? open : text.find('\'', open + 1);
        if (open == std::string::npos || close != open + 5)
            throw CompileError(where + "a range starts with its type in quotes ('DLOG')");
        Range r{text.substr(open + 1, 4), "", 0, 0, number};
        std::istringstream rest(text.substr(close + 1));
        // Reading into long first lets the 16-bit limits be tested on the number as written. Both
        // ends belong to the range, so a single ID is claimed with FIRST equal to LAST.
        if (!(rest >> r.first >> r.last >> r.owner) || r.first > r.last || r.first < -32768 ||
            r.last > 32767)
            throw CompileError(
                where + "a range is 'TYPE' FIRST LAST OWNER, FIRST at most LAST, both 16-bit");
        std::string extra;
        if (rest >> extra) throw CompileError(where + "\"" + extra + "\" after the range's owner");
        // Two ranges overlap when each starts no later than the other ends. 128-199 and 199-250
        // share 199 and are refused; 128-199 and 200-250 are fine. Ranges of different types may
        // use the same numbers.
        for (const Range& o : ranges)
            if (o.type == r.type && o.first <= r.last && r.first <= o.last)
                throw CompileError(where + "'" + r.type + "' " + std::to_string(r.first) + "-" +
                                   std::to_string(r.last) + " overlaps " + o.owner +
                                   "'s range of line " + std::to_string(o.line));
        ranges.push_back(r);
    }
    return ranges;
}

// Every resource lies in a range its own file owns.
void CheckClaims(const std::vector<Claim>& claims, const std::vector<Range>& ranges,
                 const std::string& table) {
    for (const Claim& c : claims) {
        // At most one range can match, because ReadRanges refuses overlaps within a type; the
        // order of the table therefore does not matter.
        const Range* in = nullptr;
        for (const Range& r : ranges)
            if (r.type == c.type && r.first <= c.id && c.id <= r.last) in = &r;
        const std::string what =
            c.path + ":" + std::to_string(c.line) + ": '" + c.type + "' " + std::to_string(c.id);
        if (!in)
            throw CompileError(what + " lies in no range of " + table + ": claim one there for " +
                               c.owner);
        if (in->owner != c.owner)
            throw CompileError(what + " lies in " + in->owner + "'s range (" + table + ":" +
                               std::to_string(in->line) + "), not " + c.owner + "'s");
    }
}

// Reads one text file and adds its resources to out, which is shared by all files of a run. A Body
// reads the whole file here, the resources' headers as well as what is between their braces.
void CompileFile(const std::string& path, Compiled& out,
                 const std::vector<ResourceTypeExtension>& extensions) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CompileError(path + ": cannot be read");
    std::string source((std::istreambuf_iterator<char>(in)), {});
    Lexer lex(source, path);
    // The words leave out the trailing space that 'STR ' and 'PAT ' need to be four characters
    // long.
    static const std::map<std::string, std::string> bareTypes = {
        {"STR", "STR "},  {"STR#", "STR#"}, {"ALRT", "ALRT"}, {"DLOG", "DLOG"}, {"DITL", "DITL"},
        {"MENU", "MENU"}, {"CURS", "CURS"}, {"PAT", "PAT "},  {"PAT#", "PAT#"}};
    Body body(lex);
    while (body.Peek().kind != Token::End) {
        // Kept because the current token moves on; errors found after the body still name the line
        // where the resource begins.
        int line = body.Peek().line;
        std::string type;
        // Chosen by bare word only, and ahead of the built-in types, so a program can replace one
        // of them. The same type written in quotes does not reach the extension.
        const ResourceTypeExtension* extension = nullptr;
        if (body.Peek().kind == Token::Code) {
            type = body.Take().text;
        } else {
            std::string w = body.Word();
            auto known = bareTypes.find(w);
            for (const ResourceTypeExtension& e : extensions)
                if (e.word == w) extension = &e;
            if (extension) {
                // Turns the extension's number back into four characters, so that the duplicate
                // check and the claims treat it like any other type.
                type = std::string{char(extension->type >> 24), char(extension->type >> 16),
                                   char(extension->type >> 8), char(extension->type)};
            } else {
                if (known == bareTypes.end()) lex.Fail(line, "unknown resource type \"" + w + "\"");
                type = known->second;
            }
        }
        ResForkReference ref;
        ref.id = SInt16(body.Number(-32768, 32767));
        if (body.Peek().kind == Token::String) {
            std::string name = body.String(255);
            ref.hasName = true;
            // A Pascal string: the length byte first, then the text without a closing zero. The
            // limit of 255 bytes above keeps the copy within the field.
            ref.name[0] = UInt8(name.size());
            std::memcpy(ref.name + 1, name.data(), name.size());
        }
        static const std::map<std::string, UInt8> attributes = {{"sysheap", resSysHeap},
                                                                {"purgeable", resPurgeable},
                                                                {"locked", resLocked},
                                                                {"protected", resProtected},
                                                                {"preload", resPreload}};
        // Attributes may come in any order, but after the name: a string is no longer accepted
        // once the first of them has been read.
        while (body.Peek().kind == Token::Word) {
            std::string a = body.Word();
            if (!attributes.count(a)) lex.Fail(line, "unknown attribute \"" + a + "\"");
            ref.attributes |= attributes.at(a);
        }
        body.Open();
        Bytes bytes;
        if (extension) {
            const std::string name(reinterpret_cast<const char*>(ref.name + 1), ref.name[0]);
            const std::vector<ResourceTextItem> items = Items(body);
            // An extension reports errors with a line but without the file. Passing them through
            // Fail adds the file and makes them a CompileError, the type the main function prints.
            try {
                bytes = extension->compile(ref.id, name, items, path);
            } catch (const ResourceTextError& e) {
                lex.Fail(e.line, e.what());
            }
        } else if (type == "STR ")
            StringBody(body, bytes);
        else if (type == "STR#")
            StringListBody(body, bytes);
        else if (type == "ALRT")
            AlertBody(body, bytes);
        else if (type == "DLOG")
            DialogBody(body, bytes);
        else if (type == "DITL")
            ItemListBody(body, bytes);
        else if (type == "MENU")
            MenuBody(body, bytes, ref.id);
        else if (type == "CURS")
            CursorBody(body, bytes);
        else if (type == "PAT ")
            PatternBody(body, bytes);
        else if (type == "PAT#")
            PatternListBody(body, bytes);
        else
            FieldsBody(body, bytes);
        body.Close();

        ResType code = CodeOf(type);
        // Tested on the packed code, so STR 128 and 'STR ' 128 are the same resource, and a repeat
        // in another text file is caught too.
        if (out.seen.count({code, ref.id}))
            lex.Fail(line, "'" + type + "' " + std::to_string(ref.id) + " is defined twice");
        size_t t = 0;
        while (t < out.map.types.size() && out.map.types[t].type != code) ++t;
        // A type met for the first time gets its place in both lists at once. Types keep the order
        // in which the text files first use them.
        if (t == out.map.types.size()) {
            out.map.types.push_back(ResForkType{code, {}});
            out.perType.emplace_back();
        }
        out.seen.insert({code, ref.id});
        out.claims.push_back(Claim{type, ref.id, OwnerOf(path), path, line});
        out.map.types[t].refs.push_back(ref);
        out.perType[t].push_back(std::move(bytes));
    }
}

}  // namespace

// Returns 0 on success, 1 after a compile or write error and 2 for wrong arguments. Options must
// come before the file names, because the first argument that is no option ends the search for
// them.
int resource_compiler_main(int argc, char** argv, const std::vector<ResourceTypeExtension>& extensions) {
    // --ranges TABLE: every resource must lie in a range of the table its file owns.
    // --claims: prints what each file claims instead of writing anything.
    std::string table;
    bool claims = false;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--ranges") == 0 && first + 1 < argc)
            table = argv[++first];
        else if (std::strcmp(argv[first], "--claims") == 0)
            claims = true;
        else
            break;
    }
    // With --claims there is no output file, so one text file is enough; otherwise an output file
    // and at least one text file are needed.
    if (argc - first < (claims ? 1 : 2)) {
        std::fprintf(stderr,
                     "usage: %s [--ranges TABLE] <output file> <text file>...\n"
                     "       %s --claims <text file>...\n",
                     argv[0], argv[0]);
        return 2;
    }
    try {
        Compiled compiled;
        for (int i = first + (claims ? 0 : 1); i < argc; ++i)
            CompileFile(argv[i], compiled, extensions);
        // Printed only after every file has compiled, so an error in any of them leaves the list
        // out altogether. The range table is not consulted on this path.
        if (claims) {
            for (const Claim& c : compiled.claims)
                std::printf("'%s' %d %s\n", c.type.c_str(), c.id, c.owner.c_str());
            return 0;
        }
        // Done before anything is built, so a resource outside its owner's range leaves the output
        // file untouched.
        if (!table.empty()) CheckClaims(compiled.claims, ReadRanges(table), table);
        // Flattened type by type and, within a type, in reading order: the same order as walking
        // map.types and their refs, so data and map still match. The bytes are moved, which leaves
        // perType emptied.
        std::vector<Bytes> data;
        for (auto& perType : compiled.perType)
            for (Bytes& d : perType) data.push_back(std::move(d));
        ResForkHeader header;
        Bytes file;
        if (ResForkBuildFile(compiled.map, data, header, file) != noErr)
            throw CompileError("the resources do not fit one resource file");
        // A build product, readable as any file made here, whatever an older one allowed.
        if (FSReplaceFileContents(argv[first], file.data(), file.size()) != noErr ||
            chmod(argv[first], 0666 & ~CurrentUmask()) != 0)
            throw CompileError(std::string(argv[first]) + ": cannot be written");
    } catch (const CompileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
