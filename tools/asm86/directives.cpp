// asm86: the directives and data lines: SEGMENT, ENDS, PROC, ENDP, PAGE, ASSUME, END, TITLE and the
// items of db and dw.
#include "translator.h"

#include "operands.h"

namespace asm86 {

using namespace std::string_view_literals;

// "count dup ( items )" from toks[pos] (the count), its items repeated into `items`.
bool Translator::ParseDup(int line, const std::vector<Token> &toks, size_t &pos, int size, DataItems &items,
                          int depth) {
    const size_t limit = kMaxSegmentSize;
    uint64_t count = toks[pos].value;
    // Steps over the count and the word dup, which ParseDataItem has already seen at pos + 1.
    pos += 2;
    if (pos >= toks.size() || !IsPunct(toks[pos], '(')) {
        Error(line, "'(' expected after dup");
        return false;
    }
    ++pos;
    DataItems inner;
    // The inner list follows the outer one: where items are only counted, the nested ones are not
    // stored either.
    inner.keep = items.keep;
    // The closer makes the inner list stop at its ')' without taking it; the added depth is what
    // limits the nesting.
    if (!ParseDataItems(line, toks, pos, size, inner, depth + 1, ')')) return false;
    if (pos >= toks.size() || !IsPunct(toks[pos], ')')) {
        Error(line, "')' expected to close dup");
        return false;
    }
    ++pos;
    // The count is bounded first and the inner list is already within a segment, so the 64-bit
    // products cannot overflow. In db, 40000 dup(1,2) comes to 80000 bytes and is refused; the
    // last test adds the items already on the line.
    if (count > limit || (inner.count && count * inner.count * size > limit) ||
        items.count * size + count * inner.count * size > limit) {
        Error(line, "data too large for a segment (64 KiB)");
        return false;
    }
    // Expanded only after the size check, so the loop cannot fill memory. 3 dup(1,2) stores
    // 1,2,1,2,1,2 and adds 6 to the count, which grows even when nothing is stored.
    if (items.keep)
        for (uint64_t k = 0; k < count; ++k)
            items.values.insert(items.values.end(), inner.values.begin(), inner.values.end());
    items.count += count * inner.count;
    return true;
}

// One data item from toks[pos]: a number, a string, '?' or n dup(...).
bool Translator::ParseDataItem(int line, const std::vector<Token> &toks, size_t &pos, int size,
                               DataItems &items, int depth) {
    const Token &t = toks[pos];
    if (IsPunct(t, '?')) {
        // The mark for '?' is negative, so it cannot be mistaken for a number, which is at least
        // 0.
        items.Add(-1);
        ++pos;
    } else if (t.kind == Tok::kString) {
        if (size != 1) {
            Error(line, "a string can only stand in db");
            return false;
        }
        std::string chars = StringChars(t);
        if (chars.empty()) {
            Error(line, "empty (null) string in db");
            return false;
        }
        // Read as unsigned: where char is signed, the byte 0xFF would otherwise become -1, the
        // mark of '?'.
        for (unsigned char c : chars) items.Add(c);
        ++pos;
    } else if (t.kind == Tok::kNumber && pos + 1 < toks.size() && IsWord(toks[pos + 1], "dup")) {
        // Tried before the plain number, as a count is a number token too. It is not held to the
        // item's range, so 300 dup(0) is valid in db.
        return ParseDup(line, toks, pos, size, items, depth);
    } else if (t.kind == Tok::kNumber) {
        uint64_t maxv = size == 1 ? 0xFF : 0xFFFF;
        if (t.value > maxv) {
            Error(line,
                  "value " + t.text + (size == 1 ? " does not fit in a byte" : " does not fit in a word"));
            return false;
        }
        items.Add(static_cast<int32_t>(t.value));
        ++pos;
    } else {
        Error(line, "'" + t.text + "' is not a data item (a number, a string, '?' or n dup(...))");
        return false;
    }
    return true;
}

// Data items: item { "," item }, item = number | string | "?" | number "dup" "(" items ")".
bool Translator::ParseDataItems(int line, const std::vector<Token> &toks, size_t &pos, int size,
                                DataItems &items, int depth, char closer) {
    // The line's own items have depth 0 and each dup adds one, so eight nested dups pass and a
    // ninth is refused. This also bounds the recursion.
    if (depth > 8) {
        Error(line, "dup nested too deeply");
        return false;
    }
    while (true) {
        // Reached with an empty list and after a trailing comma, since both leave nothing where an
        // item must stand.
        if (pos >= toks.size()) {
            Error(line, "data item missing");
            return false;
        }
        if (!ParseDataItem(line, toks, pos, size, items, depth)) return false;
        // Checked after each item and in bytes: 32769 words are 65538 bytes, too many for a
        // segment.
        if (items.count * size > kMaxSegmentSize) {
            Error(line, "data too large for a segment (64 KiB)");
            return false;
        }
        if (pos < toks.size() && IsPunct(toks[pos], ',')) {
            ++pos;
            continue;
        }
        // Without a closer the end of the line ends the list; inside a dup it means that the
        // parenthesis was never closed.
        if (pos >= toks.size()) return closer == 0 ? true : (Error(line, "')' expected to close dup"), false);
        // The closer stays at pos for ParseDup to take. On the line's own level closer is 0, so a
        // stray ')' goes on to the error below.
        if (closer && IsPunct(toks[pos], closer)) return true;
        Error(line, "unexpected '" + toks[pos].text + "' in the data items");
        return false;
    }
}

// TITLE takes the rest of the line as its text, whatever the bytes; true when the line is a TITLE.
bool Translator::Title(int lineNo, std::string_view text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    // One letter is compared first, with the bit that separates ASCII cases set, so most other
    // lines are passed over without copying text. The word must end at a blank or at the end of
    // the line.
    if (p < text.size() && (text[p] | 0x20) == 't' && text.size() - p >= 5 &&
        Lower(std::string(text.substr(p, 5))) == "title" &&
        (text.size() == p + 5 || text[p + 5] == ' ' || text[p + 5] == '\t')) {
        // The rest is tokenized only to find a data line that uses title as its name, as in "title
        // db 5". Text that does not tokenize is simply a title.
        LineTokens after = Tokenize(text.substr(p + 5));
        if (after.error.empty() && !after.toks.empty() && after.toks[0].kind == Tok::kName &&
            (after.toks[0].lower == "db"sv || after.toks[0].lower == "dw"sv)) {
            std::string message = "'";
            message.append(text.substr(p, 5));
            message += "' is a reserved word and cannot be a name";
            Error(lineNo, message);
            // True although no statement is stored: the line has been dealt with by its error.
            return true;
        }
        Stmt st;
        st.kind = StKind::kTitle;
        stmts_.push_back(std::move(st));
        return true;
    }
    return false;
}

// Whether a word (lower case) is a directive that follows a name, or one that stands first: told by the
// word as one number, as most lines that ask are instructions.
bool IsNamedDirective(uint64_t word) {
    // The callers pass the WordKey of a lower-case token, which must pack a word exactly as
    // PackWord does for the labels to match.
    switch (word) {
    case PackWord("segment"):
    case PackWord("ends"):
    case PackWord("proc"):
    case PackWord("endp"):
    case PackWord("db"):
    case PackWord("dw"):
        return true;
    default:
        return false;
    }
}

namespace {

bool IsDirective(uint64_t word) {
    switch (word) {
    case PackWord("page"):
    case PackWord("assume"):
    case PackWord("end"):
    case PackWord("title"):
        return true;
    default:
        // The words that follow a name count here too: db and dw may stand without one, and
        // Directive reports the others when their name is missing.
        return IsNamedDirective(word);
    }
}

} // namespace

// name SEGMENT / ENDS / PROC / ENDP / db / dw, its name at t[pos]; true when the line is one of them
// (and has been taken or refused).
bool Translator::NamedDirective(int lineNo, Stmt &st, const std::vector<Token> &t, size_t pos) {
    const Token &first = t[pos];
    const Token *second = pos + 1 < t.size() ? &t[pos + 1] : nullptr;
    // False here reports nothing and leaves st untouched, so the line can still be read as
    // something else.
    if (!second || second->kind != Tok::kName || !IsNamedDirective(WordKey(second->lower))) return false;
    if (pos != 0) {
        Error(lineNo, "a label cannot stand before " + second->text);
        return true;
    }
    const TokenText w = second->lower;
    // The name is at index 0 once a label has been refused, so the directive is at 1 and its
    // arguments start at 2.
    std::vector<Token> args(t.begin() + 2, t.end());
    bool ok = w == "segment"sv ? NamedSegment(lineNo, st, first, args)
              : w == "ends"sv  ? NamedEnds(lineNo, st, first, args)
              : w == "proc"sv  ? NamedProc(lineNo, st, first, args)
              : w == "endp"sv  ? NamedEndp(lineNo, st, first, args)
                               : NamedData(lineNo, st, first, args, w == "db"sv ? 1 : 2);
    // A refused line leaves no statement behind, only its error.
    if (ok) stmts_.push_back(std::move(st));
    return true;
}

// name SEGMENT [PARA] [STACK]
bool Translator::NamedSegment(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    if (open_.segment >= 0) {
        Error(lineNo, "segment '" + first.text + "' inside segment '" +
                          out_.program.segments[open_.segment].name + "' (segments cannot nest)");
        return false;
    }
    bool stack = false, para = false;
    for (const Token &a : args) {
        // The options may come in either order but once each: a second PARA or STACK falls through
        // to the error.
        if (IsWord(a, "para") && !para)
            para = true;
        else if (IsWord(a, "stack") && !stack)
            stack = true;
        else {
            Error(lineNo, "'" + a.text + "' is not a SEGMENT option of this dialect (PARA, STACK)");
            return false;
        }
    }
    NameInfo *name = NewName(lineNo, first);
    if (!name) return false;
    // The index the new segment will have once it is pushed below; the symbol is defined with it
    // beforehand.
    int idx = static_cast<int>(out_.program.segments.size());
    Define(*name, lineNo, first, SymKind::kSegment, idx, 0, false);
    out_.program.segments.push_back({std::string(first.text), lineNo, stack});
    // These vectors run parallel to program.segments and must grow together with it, as one index
    // serves them all.
    segSymbolLine_.push_back(lineNo);
    segDataSize_.push_back(0);
    segHasCode_.push_back(0);
    segStack_.push_back(stack);
    // Set only when nothing can be refused any more, so a faulty SEGMENT line leaves no segment
    // open.
    open_.segment = idx;
    open_.segKey = first.lower;
    st.kind = StKind::kSegBegin;
    return true;
}

// name ENDS
bool Translator::NamedEnds(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    if (!args.empty()) {
        Error(lineNo, "unexpected '" + args[0].text + "' after ENDS");
        return false;
    }
    if (open_.segment < 0) {
        Error(lineNo, "ENDS without an open segment");
        return false;
    }
    // Names are compared in lower case, so the case of the letters in ENDS need not match SEGMENT.
    if (first.lower != open_.segKey) {
        Error(lineNo, "ENDS of '" + first.text + "' while segment '" +
                          out_.program.segments[open_.segment].name + "' is open");
        return false;
    }
    // Reported, but the segment is closed all the same, so one missing ENDP does not make the
    // following segments look nested. The key is cleared after the message, which needs it to find
    // the name.
    if (!open_.procKey.empty()) {
        Error(lineNo,
              "segment ends inside procedure '" + syms_.Find(open_.procKey)->name + "' (ENDP missing)");
        open_.procKey.clear();
    }
    st.kind = StKind::kSegEnd;
    open_.segment = -1;
    open_.segKey.clear();
    return true;
}

// name PROC [FAR | NEAR]
bool Translator::NamedProc(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    // NEAR is the default, which a PROC without arguments keeps.
    bool far = false;
    if (args.size() == 1 && IsWord(args[0], "far"))
        far = true;
    else if (args.size() == 1 && IsWord(args[0], "near"))
        far = false;
    else if (!args.empty()) {
        Error(lineNo, "PROC takes FAR or NEAR, not '" + args[0].text + "'");
        return false;
    }
    if (open_.segment < 0) {
        Error(lineNo, "procedure '" + first.text + "' outside a segment");
        return false;
    }
    if (!open_.procKey.empty()) {
        Error(lineNo, "procedure '" + first.text + "' inside procedure '" + syms_.Find(open_.procKey)->name +
                          "' (procedures cannot nest)");
        return false;
    }
    NameInfo *name = NewName(lineNo, first);
    if (!name) return false;
    const int symbol = Define(*name, lineNo, first, SymKind::kProc, open_.segment, 0, far);
    // A non-empty key means that a procedure is open; NamedEndp compares its name with it and
    // clears it.
    open_.procKey = first.lower;
    st.kind = StKind::kProcBegin;
    TextFor(st).nameSymbol = symbol;
    TextFor(st).farProc = far;
    return true;
}

// name ENDP
bool Translator::NamedEndp(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    if (!args.empty()) {
        Error(lineNo, "unexpected '" + args[0].text + "' after ENDP");
        return false;
    }
    if (open_.procKey.empty()) {
        Error(lineNo, "ENDP without an open procedure");
        return false;
    }
    if (first.lower != open_.procKey) {
        Error(lineNo, "ENDP of '" + first.text + "' while procedure '" + syms_.Find(open_.procKey)->name +
                          "' is open");
        return false;
    }
    st.kind = StKind::kProcEnd;
    open_.procKey.clear();
    return true;
}

// name db|dw items
bool Translator::NamedData(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args,
                           int size) {
    // This must come before NewDataItems, which uses the open segment as an index.
    if (open_.segment < 0) {
        Error(lineNo, "data outside a segment");
        return false;
    }
    size_t p = 0;
    DataItems items = NewDataItems();
    // The items are read before the name is entered, so a line with faulty data defines no symbol.
    if (!ParseDataItems(lineNo, args, p, size, items, 0, 0)) return false;
    NameInfo *name = NewName(lineNo, first);
    if (!name) return false;
    TextFor(st).nameSymbol = Define(*name, lineNo, first, SymKind::kData, open_.segment, size, false);
    KeepData(lineNo, st, items, size);
    return true;
}

// A data line counted into its segment. Its items are kept only while the segment and the program can
// hold them: past that the assembly has failed, and a row of `db 65535 dup(?)` lines must not keep
// 256 KiB of items each.
DataItems Translator::NewDataItems() const {
    DataItems items;
    items.keep = segDataSize_[open_.segment] <= kMaxSegmentSize && !tooLarge_;
    return items;
}

void Translator::KeepData(int lineNo, Stmt &st, DataItems &items, int size) {
    st.kind = StKind::kData;
    TextFor(st).dataSize = static_cast<uint8_t>(size);
    uint64_t bytes = items.count * static_cast<uint64_t>(size);
    uint64_t &segment = segDataSize_[open_.segment];
    // Added before the test, so a segment that has overflowed stays over the limit and
    // NewDataItems stops storing items for its later lines.
    segment += bytes;
    if (segment > kMaxSegmentSize) {
        Error(lineNo, "segment larger than 64 KiB");
        return;
    }
    // Counts the data of all segments together, leaving out lines that overflowed their own
    // segment.
    keptData_ += bytes;
    if (keptData_ > kImageLimit) {
        // Reported once, and for the file as a whole, as the sum belongs to no single line.
        if (!tooLarge_) Error(0, "the program is larger than 1 MiB");
        tooLarge_ = true;
        return;
    }
    // The index is taken before the push, so it points at the list added next. The early returns
    // above skip it, but each follows an error.
    TextFor(st).values = static_cast<int>(values_.size());
    values_.push_back(std::move(items.values));
}

// db|dw items, without a name.
void Translator::DataLine(int lineNo, Stmt &st, const std::vector<Token> &args, int size) {
    if (open_.segment < 0) {
        Error(lineNo, "data outside a segment");
        return;
    }
    size_t p = 0;
    DataItems items = NewDataItems();
    if (!ParseDataItems(lineNo, args, p, size, items, 0, 0)) return;
    KeepData(lineNo, st, items, size);
    stmts_.push_back(std::move(st));
}

// PAGE [lines][,columns]
void Translator::PageLine(int lineNo, Stmt &st, const std::vector<Token> &a) {
    // Accepts PAGE alone, "60", "60,132" and ",132"; "60," is refused. The numbers are checked for
    // their form only and are not kept.
    bool ok =
        a.empty() || (a.size() == 1 && a[0].kind == Tok::kNumber) ||
        (a.size() == 3 && a[0].kind == Tok::kNumber && IsPunct(a[1], ',') && a[2].kind == Tok::kNumber) ||
        (a.size() == 2 && IsPunct(a[0], ',') && a[1].kind == Tok::kNumber);
    if (!ok) {
        Error(lineNo, "PAGE takes [lines][,columns]");
        return;
    }
    st.kind = StKind::kPage;
    stmts_.push_back(std::move(st));
}

// END start: nothing after it is read.
void Translator::EndLine(int lineNo, Stmt &st, const std::vector<Token> &a) {
    if (a.size() != 1 || a[0].kind != Tok::kName) {
        Error(lineNo, a.empty() ? "END must name the start label" : "END takes one start label");
    } else {
        endLabel_ = a[0].lower;
        endLabelText_ = a[0].text;
    }
    // Closed here after the error, so the state no longer shows an open segment once the text has
    // ended.
    if (open_.segment >= 0) {
        Error(lineNo,
              "END inside segment '" + out_.program.segments[open_.segment].name + "' (ENDS missing)");
        open_.segment = -1;
    }
    // Set even when the label or the segment was wrong, since the line still ends the source.
    sawEnd_ = true;
    endLine_ = lineNo;
    st.kind = StKind::kEnd;
    stmts_.push_back(std::move(st));
}

// The directives without a name: db, dw, PAGE, ASSUME, END; true when the line is one of them (and
// has been taken or refused).
bool Translator::Directive(int lineNo, Stmt &st, const Token &first, size_t pos,
                           const std::vector<Token> &t) {
    const TokenText w = first.lower;
    if (!IsDirective(WordKey(w))) return false;
    std::vector<Token> args(t.begin() + static_cast<std::ptrdiff_t>(pos) + 1, t.end());
    // Handled before the test for a label, so unnamed data may follow one on the same line, which
    // PAGE, ASSUME and END may not.
    if (w == "db"sv || w == "dw"sv) {
        DataLine(lineNo, st, args, w == "db"sv ? 1 : 2);
    } else if (w == "segment"sv || w == "ends"sv || w == "proc"sv || w == "endp"sv) {
        Error(lineNo, first.text + " needs a name before it");
    } else if (w == "title"sv) { // "title" directly followed by something else than a blank
        Error(lineNo, "TITLE must be followed by a blank and its text");
    } else if (pos != 0) {
        Error(lineNo, "a label cannot stand before " + std::string(w == "page"sv     ? "PAGE"
                                                                   : w == "assume"sv ? "ASSUME"
                                                                                     : "END"));
    } else if (w == "page"sv) {
        PageLine(lineNo, st, args);
    } else if (w == "assume"sv) {
        st.kind = StKind::kAssume;
        TextFor(st).source = lineText_; // its tokens are read again in pass 2
        // The index of the first token after the word ASSUME, here 1, as a label has been refused.
        // The pairs wait for pass 2, where a segment defined further down is known as well.
        TextFor(st).operandsAt = static_cast<uint16_t>(pos + 1);
        stmts_.push_back(std::move(st));
    } else {
        EndLine(lineNo, st, args);
    }
    return true;
}

void Translator::EmitData(const Stmt &st, int line, int segment) {
    // The name's definition goes in just before its data; a negative symbol means that the line
    // has no name.
    if (TextOf(st).nameSymbol >= 0) PutDefine(line, TextOf(st).nameSymbol);
    Program &prog = out_.program;
    const std::vector<int32_t> &values = ValuesOf(st);
    const int data = static_cast<int>(prog.data.size());
    // Each entry records where its values start and how many there are: with 10 values already
    // stored, a line of three gets start 10 and count 3. So it must be made before the values are
    // appended.
    prog.data.push_back({static_cast<uint32_t>(prog.dataValues.size()), static_cast<uint32_t>(values.size()),
                         TextOf(st).dataSize});
    prog.dataValues.insert(prog.dataValues.end(), values.begin(), values.end());
    Put(Statement::Kind::kData, line, segment, data);
}

void Translator::Assume(const Stmt &st, int line) {
    Tokenize(TextOf(st).source, checkTokens_);
    auto parts = SplitOperands(Tokens(checkTokens_.toks).subspan(TextOf(st).operandsAt));
    if (parts.empty()) Error(line, "ASSUME needs sreg:segment pairs");
    for (auto &p : parts) {
        // A pair is exactly three tokens, as in cs:code; a longer expression is refused.
        if (p.size() != 3 || p[0].kind != Tok::kName || !IsPunct(p[1], ':') || p[2].kind != Tok::kName) {
            Error(line, "ASSUME takes sreg:segment pairs separated by commas");
            return;
        }
        int r = SregNumber(p[0].lower);
        if (r < 0) {
            Error(line, "'" + p[0].text + "' is not a segment register");
            return;
        }
        if (p[2].lower == "nothing"sv) {
            // -1 stands for no segment. The word is tested before the lookup, so it is not
            // searched for as a segment name.
            p2_.assume[r] = -1;
            continue;
        }
        const NameInfo *name = syms_.Find(p[2].lower);
        if (!name || name->kind != SymKind::kSegment) {
            Error(line, "'" + p[2].text + "' is not a segment");
            return;
        }
        // Takes effect pair by pair: those before a faulty pair stay set, and those after it are
        // not read.
        p2_.assume[r] = name->segment;
    }
}

} // namespace asm86
