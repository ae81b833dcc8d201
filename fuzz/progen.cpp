/*
 * Builds a random source program as a list of tokens and then joins them into text lines.
 * GenerateProgram resets the shared state, puts the declarations and first assignments, and lets
 * the statement generators call each other down to a nesting limit; after that Mutate may spoil a
 * token, ChooseNames renames variables and Layout writes the lines. Each decision draws from one
 * choice stream, so the order of the calls to Pick settles what an input means. The token list,
 * the sets of numbers and literals and the statement budget are static, so only one program can be
 * in the making at a time.
 */
#include "fuzz/progen.h"

#include <set>
#include <string>
#include <vector>

// The choice stream.
static std::string_view gChoices;
static size_t gChoicePos;

// A choice from 0 to range - 1; 0 once the stream has run out.
static unsigned Pick(unsigned range) {
    // A range of 0 or 1 consumes no byte. Any other choice takes one, so it can't exceed 255;
    // larger values need two calls. Byte 200 with range 48 gives 8.
    if (range <= 1 || gChoicePos >= gChoices.size()) return 0;
    return static_cast<unsigned char>(gChoices[gChoicePos++]) % range;
}

// True with a chance of about one in `odds`, never once the stream has run out.
static bool Rarely(unsigned odds) {
    // The highest value means yes: with odds of 16 the bytes 15, 31 and 255 do, while a zero byte
    // means no.
    return gChoicePos < gChoices.size() && Pick(odds) == odds - 1;
}

// The program as tokens; "\n" marks a place where the line may end.
static std::vector<std::string> gTokens;
// Numbers and literals are numbered with two digits in the token file: past 99 of a kind the program
// would be refused, so new ones stop well before.
static std::set<std::string> gNumbers;
static std::set<std::string> gLiterals;
// The declarations put their bounds 5, 3 and 2 without Number, so gNumbers misses them until a
// statement uses the same value; the gap up to 99 leaves room.
static const size_t kMaxDistinct = 90;
// Shared by all nesting levels: Statement takes one before it descends, so the 12 to 59 that
// GenerateProgram allows hold for the whole program.
static int gStatementBudget;
static bool gNoVars;
static size_t gBodyStart;

static void Put(const std::string &token) {
    gTokens.push_back(token);
}
static void Puts(std::initializer_list<const char *> tokens) {
    for (const char *t : tokens) gTokens.emplace_back(t);
}
static void LineEnd() {
    gTokens.emplace_back("\n");
}

// The variables of every generated program. Loop variables are only ever changed by their FOR, so that
// every loop ends; array indexes are numbers or loop variables known to stay within the bounds.
static const char *const kIntegers[] = {"i", "j", "k"};
static const char *const kBytes[] = {"b", "y"};
static const char *const kChars[] = {"c", "h"};
static const char *const kStrings[] = {"s", "t", "u"};
static const char *const kLoopVars[] = {"f1", "f2", "f3", "f4"};
static const int kArrayBound = 5;       // ai, ab, ac
static const int kStringArrayBound = 3; // sa
// No array that the statements use is shorter, so a loop variable that runs within 1 to 3 can
// index each of them.
static const int kSmallestBound = 3;

// GenerateProgram splits these texts at blanks and separators, and ChooseNames takes the names
// from the part before each colon. The bounds must agree with kArrayBound and kStringArrayBound,
// or Index would leave the array.
static const char *const kDeclarations[] = {
    "i, j, k : INTEGER;",
    "b, y : BYTE;",
    "c, h : CHAR;",
    "s, t, u : STRING;",
    "ai : ARRAY [5] OF INTEGER;",
    "ab : ARRAY [5] OF BYTE;",
    "ac : ARRAY [5] OF CHAR;",
    "sa : ARRAY [3] OF STRING;",
    "f1, f2, f3, f4 : INTEGER;",
    "fb : BYTE;",
    // Types that no statement handles: declared, never used.
    "w : WORD;",
    "r : REAL;",
    "z : SHORTINT;",
    "lg : LONGINT;",
    "g : ARRAY [2] OF BOOLEAN;",
};

template <size_t N>
static const char *OneOf(const char *const (&names)[N]) {
    return names[Pick(N)];
}

// Loop variables whose loop runs from 1 to at most kSmallestBound, usable as indexes in its body.
static std::vector<std::string> gIndexVars;
static unsigned gFreeLoopVar;

static void Number(unsigned value) {
    std::string text = std::to_string(value);
    // At the limit a new text gives way to the first of the set in string order, where 10 comes
    // before 9.
    if (gNumbers.size() >= kMaxDistinct && !gNumbers.count(text)) text = *gNumbers.begin();
    gNumbers.insert(text);
    Put(text);
}

static void NumberToken() {
    switch (Pick(8)) {
    case 0:
    case 1:
    case 2:
        Number(Pick(10));
        break;
    case 3:
        Number(Pick(256));
        break;
    case 4:
        // Two choices, as one byte isn't enough: the largest result is 127 * 256 + 255 = 32767.
        Number(Pick(128) * 256 + Pick(256));
        break;
    case 5: {
        static const unsigned kEdges[] = {0, 1, 127, 128, 255, 256, 32767, 32768, 65535};
        Number(kEdges[Pick(std::size(kEdges))]);
        break;
    }
    default:
        Number(1 + Pick(20));
    }
}

static std::string LiteralText() {
    // There is no quote among these characters, so a literal can't end early.
    static const char kPlain[] = "abcXYZ 019,.;:!?-+*/()[]<>=#$%&_\t";
    std::string text = "'";
    // A quarter of the texts have 0 to 2 characters, the others up to 23; the rare long ones reach
    // 239, or 241 with the quotes.
    unsigned length = Pick(4) == 0 ? Pick(3) : Pick(24);
    if (Rarely(16)) length = 200 + Pick(40);
    for (unsigned n = 0; n < length; ++n) {
        unsigned kind = Pick(8);
        if (kind == 7)
            text += static_cast<char>(0x80 + Pick(48)); // А..п
        else if (kind == 6)
            text += static_cast<char>(0xE0 + Pick(16)); // р..я
        else
            text += kPlain[Pick(sizeof kPlain - 1)];
    }
    return text + "'";
}

static void Literal() {
    std::string text = LiteralText();
    if (gLiterals.size() >= kMaxDistinct && !gLiterals.count(text)) text = *gLiterals.begin();
    gLiterals.insert(text);
    Put(text);
}

// An index that stays within 1 .. bound.
static void Index(int bound) {
    Put("[");
    if (!gIndexVars.empty() && bound >= kSmallestBound && Pick(2) == 0)
        Put(gIndexVars[Pick(static_cast<unsigned>(gIndexVars.size()))]);
    else if (Pick(4) == 0) {
        // A small sum of numbers, still within the bound.
        unsigned first = 1 + Pick(static_cast<unsigned>(bound) - 1);
        // With bound 5 the first number is 1 to 4; a 4 leaves 0 or 1 for the second, so the sum is
        // at most 5.
        Number(first);
        Put("+");
        Number(Pick(static_cast<unsigned>(bound) - first + 1));
    } else
        Number(1 + Pick(static_cast<unsigned>(bound)));
    Put("]");
}

// The number of a character of a string: it is compiled against the assignment's target, which refuses
// numeric variables there, so it is a number.
static void CharacterIndex() {
    Put("[");
    Number(1 + Pick(kSmallestBound));
    Put("]");
}

// What an expression may hold: Byte has no minus sign in front of an operand and no integer
// variables, Integer has both, and Condition adds characters.
enum class Numeric { Integer, Byte, Condition };

static void Expression(Numeric kind, int depth);

static void StringArgument() {
    if (Pick(3) == 0) {
        Put("sa");
        Index(kStringArrayBound);
    } else
        Put(OneOf(kStrings));
}

static void Operand(Numeric kind, int depth) {
    bool allowMinus = kind != Numeric::Byte;
    if (allowMinus && Pick(8) == 0) Put("-");
    // For Integer and Condition choice 7 is the parenthesis, which a range of 7 rules out at depth
    // 0: an expression begun at depth 2 nests at most two pairs.
    unsigned choice = Pick(depth > 0 ? 8 : 7);
    if (kind == Numeric::Byte) {
        switch (choice) {
        case 0:
        case 1:
            NumberToken();
            return;
        case 2:
        case 3:
            Put(OneOf(kBytes));
            return;
        case 4:
            Put("ab");
            Index(kArrayBound);
            return;
        case 5:
            Puts({"LENGTH", "("});
            StringArgument();
            Put(")");
            return;
        default:
            Put("(");
            Expression(kind, depth - 1);
            Put(")");
            return;
        }
    }
    switch (choice) {
    case 0:
    case 1:
        NumberToken();
        return;
    case 2:
        Put(Pick(2) ? OneOf(kIntegers) : OneOf(kLoopVars));
        return;
    case 3:
        Put(OneOf(kBytes));
        return;
    case 4:
        Put(Pick(2) ? "ai" : "ab");
        Index(kArrayBound);
        return;
    case 5:
        Puts({"LENGTH", "("});
        StringArgument();
        Put(")");
        return;
    case 6:
        if (kind == Numeric::Condition) {
            Put(OneOf(kChars));
            return;
        }
        Put(OneOf(kIntegers));
        return;
    default:
        // Characters are refused inside parentheses.
        Put("(");
        Expression(kind == Numeric::Condition ? Numeric::Integer : kind, depth - 1);
        Put(")");
        return;
    }
}

static void Term(Numeric kind, int depth) {
    Operand(kind, depth);
    // Testing for 1 and not 0 ends the chain when the stream runs out, because Pick then returns
    // 0.
    while (Pick(4) == 1) {
        static const char *const kOperators[] = {"*", "/", "//", "/ /"};
        std::string op = kOperators[Pick(4)];
        // Put as two tokens, the slashes normally get a blank between them unless the layout is
        // tight; "//" stays whole.
        if (op == "/ /")
            Puts({"/", "/"});
        else
            Put(op);
        Operand(kind, depth);
    }
}

static void Expression(Numeric kind, int depth) {
    Term(kind, depth);
    while (Pick(3) == 1) {
        Put(Pick(2) ? "+" : "-");
        Term(kind, depth);
    }
}

// An expression that begins with a number or an identifier, as some statements require.
static void PlainStartExpression(Numeric kind) {
    if (Pick(2) == 0)
        NumberToken();
    else
        Put(kind == Numeric::Byte ? OneOf(kBytes) : OneOf(kIntegers));
    while (Pick(3) == 1) {
        Put(Pick(2) ? "+" : "*");
        Operand(kind, 1);
    }
}

static void Statements(int depth);

static void Block(int depth) {
    Put("BEGIN");
    LineEnd();
    Statements(depth + 1);
    Puts({"END", ";"});
    LineEnd();
}

// The target decides the kind: i, j, k and ai take Integer expressions, b, y and ab the narrower
// Byte ones.
static void NumericAssignment() {
    switch (Pick(4)) {
    case 0:
        Put(OneOf(kIntegers));
        // Two tokens, so that the sign comes out as ": =", and as ":=" in the tight layout.
        Puts({":", "="});
        Expression(Numeric::Integer, 2);
        break;
    case 1:
        Put(OneOf(kBytes));
        Puts({":", "="});
        Expression(Numeric::Byte, 2);
        break;
    case 2:
        Put("ai");
        Index(kArrayBound);
        Puts({":", "="});
        Expression(Numeric::Integer, 2);
        break;
    default:
        Put("ab");
        Index(kArrayBound);
        Puts({":", "="});
        Expression(Numeric::Byte, 2);
    }
    Put(";");
}

static void CharSource() {
    switch (Pick(5)) {
    case 0: {
        std::string text = "'";
        text += static_cast<char>('a' + Pick(26));
        Put(text + "'");
        break;
    }
    case 1:
        Put(OneOf(kChars));
        break;
    case 2:
        Put("ac");
        Index(kArrayBound);
        break;
    case 3:
        Put(OneOf(kStrings));
        CharacterIndex();
        break;
    default:
        Put("sa");
        Index(kStringArrayBound);
        CharacterIndex();
    }
}

static void StringSource() {
    switch (Pick(4)) {
    case 0:
        Literal();
        break;
    case 1:
        Put(OneOf(kStrings));
        break;
    case 2:
        Put("sa");
        Index(kStringArrayBound);
        break;
    default:
        CharSource();
    }
}

static void CharStringAssignment() {
    switch (Pick(4)) {
    case 0:
        Put(OneOf(kChars));
        Puts({":", "="});
        CharSource();
        break;
    case 1:
        Put("ac");
        Index(kArrayBound);
        Puts({":", "="});
        CharSource();
        break;
    case 2:
        Put(OneOf(kStrings));
        Puts({":", "="});
        StringSource();
        break;
    default:
        Put("sa");
        Index(kStringArrayBound);
        Puts({":", "="});
        StringSource();
    }
    Put(";");
}

static void Relation() {
    static const char *const kRelations[][2] = {{"<", nullptr}, {">", nullptr}, {"=", nullptr},
                                                {"<", "="},     {">", "="},     {"<", ">"}};
    const auto &r = kRelations[Pick(6)];
    Put(r[0]);
    if (r[1]) Put(r[1]);
}

static void IfStatement(int depth) {
    Put("IF");
    if (Pick(3) == 0) {
        // Characters compare by their codes.
        Put(Pick(2) ? OneOf(kChars) : "ac");
        // The token just put tells which form was chosen; no name in kChars is "ac", so the test
        // is clear.
        if (gTokens.back() == "ac") Index(kArrayBound);
        Relation();
        Put(OneOf(kChars));
    } else {
        if (Pick(2))
            NumberToken();
        else
            Put(OneOf(kIntegers));
        while (Pick(3) == 1) {
            Put("+");
            Operand(Numeric::Condition, 1);
        }
        Relation();
        PlainStartExpression(Numeric::Condition);
    }
    Put("THEN");
    Block(depth);
    // Block ends with "END ;", so a semicolon precedes ELSE here, unlike in standard Pascal.
    if (Pick(2)) {
        Put("ELSE");
        Block(depth);
    }
}

static void ForStatement(int depth) {
    // With all loop variables in use CLEAR stands in, since an inner loop sharing an outer one's
    // variable would upset its count.
    if (gFreeLoopVar >= std::size(kLoopVars)) {
        Puts({"CLEAR", ";"});
        return;
    }
    std::string var = kLoopVars[gFreeLoopVar++];
    bool byteVar = false;
    // After the increment, 1 means the outermost loop. There is a single fb, so nested loops can't
    // have it; the slot of f1 stays taken all the same, which keeps the decrement at the end right
    // for both.
    if (Pick(5) == 0 && gFreeLoopVar == 1) {
        var = "fb";
        byteVar = true;
    }
    bool down = Pick(3) == 0;
    // Loops over small ranges only, so that nested loops end well within the step budget.
    unsigned low = Pick(3), high = low + Pick(4);
    bool indexes = !byteVar && Pick(2) == 0;
    // The variable will serve as an index, so its range lies in 1 to 3: a choice of 2 gives 1 TO
    // 3, or 3 DOWNTO 1.
    if (indexes) low = 1, high = 1 + Pick(kSmallestBound);
    Put("FOR");
    Put(var);
    Puts({":", "="});
    Number(down ? high : low);
    Put(down ? "DOWNTO" : "TO");
    Number(down ? low : high);
    Put("DO");
    // Pushed after the bounds and popped after the body: outside its own loop the variable's value
    // isn't known to be a valid index.
    if (indexes) gIndexVars.push_back(var);
    Block(depth);
    if (indexes) gIndexVars.pop_back();
    --gFreeLoopVar;
}

static void WriteItem() {
    switch (Pick(9)) {
    case 0:
    case 1:
        Literal();
        break;
    case 2:
        Put(Pick(2) ? OneOf(kIntegers) : OneOf(kBytes));
        if (Pick(3) == 0) {
            Put(Pick(2) ? "+" : "*");
            Operand(Numeric::Integer, 1);
        }
        break;
    case 3:
        Put(Pick(2) ? "ai" : "ab");
        Index(kArrayBound);
        break;
    case 4:
        Put(OneOf(kChars));
        break;
    case 5:
        Put("ac");
        Index(kArrayBound);
        break;
    case 6:
        StringArgument();
        break;
    case 7:
        Puts({"LENGTH", "("});
        StringArgument();
        Put(")");
        break;
    default:
        Put(OneOf(kLoopVars));
    }
}

static void WriteStatement() {
    Put(Pick(2) ? "WRITELN" : "WRITE");
    if (gTokens.back() == "WRITELN" && Pick(3) == 0) {
        Put(";");
        return;
    }
    Put("(");
    WriteItem();
    while (Pick(3) == 1) {
        Put(",");
        WriteItem();
    }
    Puts({")", ";"});
}

// Loop variables are not among the targets, so keyboard input can't prolong a loop.
static void ReadStatement() {
    Puts({"READ", "("});
    switch (Pick(8)) {
    case 0:
        Put(OneOf(kIntegers));
        break;
    case 1:
        Put(OneOf(kBytes));
        break;
    case 2:
        Put(OneOf(kChars));
        break;
    case 3:
        Put(OneOf(kStrings));
        break;
    case 4:
        Put("ai");
        Index(kArrayBound);
        break;
    case 5:
        Put("ab");
        Index(kArrayBound);
        break;
    case 6:
        Put("ac");
        Index(kArrayBound);
        break;
    default:
        Put("sa");
        Index(kStringArrayBound);
    }
    Puts({")", ";"});
}

// Positions and counts are free expressions, not fitted to the strings, so they can lie outside
// them at run time.
static void StringProcedure() {
    switch (Pick(3)) {
    case 0:
        Puts({"DEL", "("});
        StringArgument();
        Put(",");
        PlainStartExpression(Numeric::Integer);
        Put(",");
        PlainStartExpression(Numeric::Integer);
        break;
    case 1:
        Puts({"COPY", "("});
        StringArgument();
        Put(",");
        StringArgument();
        Put(",");
        PlainStartExpression(Numeric::Integer);
        Put(",");
        PlainStartExpression(Numeric::Integer);
        break;
    default:
        Puts({"INS", "("});
        StringArgument();
        Put(",");
        StringArgument();
        Put(",");
        PlainStartExpression(Numeric::Integer);
    }
    Puts({")", ";"});
}

// The statements of a program without variables.
static void StatementWithoutVariables(int depth) {
    switch (Pick(5)) {
    case 0:
        Puts({"WRITE", "("});
        Literal();
        while (Pick(3) == 1) {
            Put(",");
            Literal();
        }
        Puts({")", ";"});
        break;
    case 1:
        Puts({"WRITELN", ";"});
        break;
    case 2:
        Puts({"PRESS", ";"});
        break;
    case 3:
        // At depth 4 this falls through to CLEAR, which bounds the nesting.
        if (depth < 4) {
            Put("IF");
            NumberToken();
            Relation();
            NumberToken();
            Put("THEN");
            Block(depth);
            break;
        }
        [[fallthrough]];
    default:
        Puts({"CLEAR", ";"});
    }
}

static void Statement(int depth) {
    --gStatementBudget;
    if (gNoVars) {
        StatementWithoutVariables(depth);
        LineEnd();
        return;
    }
    // IF and FOR are the last two kinds, and only they open blocks; from depth 4 on the choice
    // stops before them. Numeric assignment is listed twice, which doubles its share.
    unsigned kinds = depth < 4 ? 10 : 8;
    switch (Pick(kinds)) {
    case 0:
        NumericAssignment();
        break;
    case 1:
        CharStringAssignment();
        break;
    case 2:
        WriteStatement();
        break;
    case 3:
        ReadStatement();
        break;
    case 4:
        StringProcedure();
        break;
    case 5:
        Puts({"CLEAR", ";"});
        break;
    case 6:
        Puts({"PRESS", ";"});
        break;
    case 7:
        NumericAssignment();
        break;
    case 8:
        IfStatement(depth);
        break;
    default:
        ForStatement(depth);
    }
    LineEnd();
}

// Choice 1 continues the list, so that a stream that runs out ends every list.
static void Statements(int depth) {
    while (gStatementBudget > 0 && Pick(depth == 0 ? 12 : 4) != 0) Statement(depth);
}

// Nearly valid: one token dropped, doubled, swapped with its neighbour or replaced.
static void Mutate() {
    static const char *const kStrays[] = {
        ";",       ",",     ".",     ":",      "=",     "(",    ")",   "[",     "]",     "+",     "-",  "*",
        "/",       "<",     ">",     "^",      "BEGIN", "END",  "IF",  "THEN",  "ELSE",  "FOR",   "TO", "DO",
        "DOWNTO",  "WRITE", "READ",  "LENGTH", "DEL",   "COPY", "INS", "CLEAR", "PRESS", "ARRAY", "OF", "VAR",
        "PROGRAM", "WORD",  "w",     "fz",     "i",     "b",    "c",   "s",     "sa",    "ai",    "1",  "300",
        "''",      "'x'",   "99999", "0",      "REAL",  "DIV",  "@",   "{",     "}",     "\"",    "/*", "*/"};
    unsigned count = 1 + (Rarely(4) ? Pick(3) : 0);
    for (unsigned n = 0; n < count && !gTokens.empty(); ++n) {
        // Mostly in the body, where the statement generators are.
        size_t from = Pick(5) == 4 ? 0 : gBodyStart;
        // Even an empty body has END, the full stop and the line end. Three changes at most, each
        // removing at most one token, leave at least one for the last draw, so the remainder below
        // never divides by zero.
        size_t span = gTokens.size() - from;
        size_t at = from + (Pick(256) * 256 + Pick(256)) % span;
        switch (Pick(4)) {
        case 0:
            gTokens.erase(gTokens.begin() + static_cast<long>(at));
            break;
        case 1:
            gTokens.insert(gTokens.begin() + static_cast<long>(at), gTokens[at]);
            break;
        case 2:
            // The last token has no neighbour and stays, so a mutated program can equal the
            // unmutated one.
            if (at + 1 < gTokens.size()) std::swap(gTokens[at], gTokens[at + 1]);
            break;
        default:
            gTokens[at] = kStrays[Pick(std::size(kStrays))];
        }
    }
}

// Words of the assembler and of the listing that a variable may be named with: its data item then takes
// a "_" (the compiler's own listing words, then a sample of the assembler's other words).
static const char *const kCollidingNames[] = {
    "ax",     "Ch",      "ds",      "fS",      "eax",    "cr0",    "mov",    "loop",  "int",   "ptr",
    "dup",    "page",    "segment", "main",    "stsg",   "datasg", "codesg", "endo",  "endo1", "encik",
    "next12", "noterr3", "vvod7",   "dalshe1", "add",    "je",     "jz",     "st",    "test",  "name",
    "str",    "in",      "out",     "size",    "low",    "high",   "this",   "local", "mod",   "not",
    "wait",   "lock",    "record",  "align",   "even",   "org",    "echo",   "cbw",   "dd",    "dword",
    "offset", "nothing", "shl",     "adc",     "far",    "near",   "short",  "db",    "dw",    "equ",
    "c",      "proc",    "endp",    "ends",    "assume", "title",  "movsb",  "cld",   "rep",   "sp"};

// The names of the program's variables as the source spells them: now and then a variable is named
// with one of the words above, in mixed case of letters.
static std::vector<std::pair<std::string, std::string>> gRenames;

static void ChooseNames() {
    gRenames.clear();
    std::set<std::string> taken;
    for (const char *d : kDeclarations)
        for (const char *p = d; *p && *p != ':'; ++p)
            if (*p >= 'a' && *p <= 'z') {
                std::string name;
                while ((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')) name += *p++;
                // The inner loop stops one past the name, perhaps on the colon. Stepping back lets
                // the outer increment land there, so the colon still ends the scan.
                --p;
                taken.insert(name);
            }
    // Goes over a copy, as new words enter the set meanwhile and could be visited as if they were
    // variables.
    for (const std::string &name : std::set<std::string>(taken)) {
        if (!Rarely(6)) continue;
        std::string word = OneOf(kCollidingNames);
        std::string lower = word;
        for (char &ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        // Compared in lower case: a word that matches a name in use, such as a second "ax", is
        // passed over and the variable keeps its own name, or two variables would merge.
        if (taken.count(lower)) continue;
        taken.insert(lower);
        for (char &ch : word)
            if (Pick(2)) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        gRenames.emplace_back(name, word);
    }
}

// Literals carry their quotes and so never match a name. The result refers to gRenames or to the
// argument and lasts only as long as that does.
static const std::string &SpelledName(const std::string &token) {
    for (const auto &[name, word] : gRenames)
        if (token == name) return word;
    return token;
}

// Only one-character tokens qualify, so "//" keeps its blanks in the tight layout unless a
// separator stands beside it.
static bool IsSeparator(const std::string &t) {
    return t.size() == 1 && std::string_view("<>=*/+-,.();:^[]").find(t[0]) != std::string_view::npos;
}

// Joins the tokens into DOS text lines: CR LF, lines well below the 255 bytes a line holds.
static std::string Layout() {
    std::string out, line;
    bool tight = Pick(4) == 3;
    bool mixedCase = Pick(4) == 3;
    for (size_t n = 0; n < gTokens.size(); ++n) {
        std::string t = SpelledName(gTokens[n]);
        if (t == "\n") {
            // About one line end in six is ignored, joining statements on a line, unless the line
            // is already past 120 characters. Once the stream has run out Pick gives 0, so lines
            // end only by length.
            if (Pick(6) != 0 || line.size() > 120) {
                if (Rarely(8)) line += " /* note */";
                out += line + "\r\n";
                line.clear();
                if (Rarely(16)) out += "\r\n";
            }
            continue;
        }
        if (mixedCase && t[0] != '\'')
            for (char &ch : t)
                if (ch >= 'A' && ch <= 'Z' && Pick(2)) ch = static_cast<char>(ch - 'A' + 'a');
        // Before any note, only a single token can make a line longer than 200: a literal of 241
        // characters gets a line to itself, and the 11 characters of a note would still keep it
        // within 255.
        if (!line.empty() && line.size() + t.size() > 200) {
            out += line + "\r\n";
            line.clear();
        }
        bool prevSeparator = n > 0 && IsSeparator(gTokens[n - 1]);
        // Two words on a line always get a blank or tab between them, or they would fuse; the
        // tight layout leaves it out only beside a separator, as in i:=j.
        if (!line.empty() && !(tight && (IsSeparator(t) || prevSeparator))) line += Pick(8) == 7 ? "\t" : " ";
        line += t;
    }
    // The last line end may have been ignored above, so what is left is written here.
    if (!line.empty()) out += line + "\r\n";
    return out;
}

GeneratedProgram GenerateProgram(std::string_view choices) {
    // Only a view is kept: the caller's bytes must live until the return, and nothing reads them
    // afterwards.
    gChoices = choices;
    gChoicePos = 0;
    gTokens.clear();
    gNumbers.clear();
    gLiterals.clear();
    gIndexVars.clear();
    gFreeLoopVar = 0;
    gStatementBudget = 12 + static_cast<int>(Pick(48));

    GeneratedProgram program;
    // The first choices are the budget, the mutation and the variables. A new choice put among
    // them shifts the meaning of all later bytes, so a stored input would give another program.
    bool mutate = Pick(4) == 3;
    // Now and then a program without variables, or with one token passed over before BEGIN.
    gNoVars = Rarely(16);
    Puts({"PROGRAM", "fz", ";"});
    LineEnd();
    if (!gNoVars)
        Put("VAR");
    else if (Pick(2))
        Put("LABEL");
    for (const char *d : kDeclarations) {
        if (gNoVars) break;
        // The declarations are whole texts: their tokens are the words and the separators.
        std::string token;
        // The scan takes in the terminating zero, which ends a last word as a blank does. "sa :
        // ARRAY [3] OF STRING;" becomes sa, :, ARRAY, [, 3, ], OF, STRING and ;.
        for (const char *p = d;; ++p) {
            bool separator = *p != 0 && IsSeparator(std::string(1, *p));
            if (*p == ' ' || *p == 0 || separator) {
                if (!token.empty()) Put(token);
                token.clear();
                if (separator) Put(std::string(1, *p));
                if (*p == 0) break;
            } else {
                token += *p;
            }
        }
        LineEnd();
    }
    Put("BEGIN");
    LineEnd();
    gBodyStart = gTokens.size();
    // Strings are printed up to their "$": every string gets a value before anything else runs.
    for (const char *name : kStrings) {
        if (gNoVars) break;
        Put(name);
        Puts({":", "="});
        Literal();
        Put(";");
        LineEnd();
    }
    // This also enters 1, 2 and 3 into gNumbers before the set can fill, so loop bounds and
    // indexes up to 3 are never substituted at the limit.
    for (int n = 1; n <= kStringArrayBound && !gNoVars; ++n) {
        Put("sa");
        Put("[");
        Number(static_cast<unsigned>(n));
        Put("]");
        Puts({":", "="});
        Literal();
        Put(";");
        LineEnd();
    }
    Statements(0);
    Puts({"END", "."});
    LineEnd();
    // Works on tokens, before names and layout are chosen, so strays are renamed and spaced like
    // the rest.
    if (mutate) Mutate();
    program.valid = !mutate;
    ChooseNames();
    program.source = Layout();
    // Every READ takes a line and every PRESS a key; a run never reads more lines than statements ran.
    static const char *const kLines[] = {"7", "3", "12", "x", "0", "2", "255", "-4"};
    // When the stream has run out the lines still vary: 7 and 8 have no common factor, so n * 7
    // modulo 8 goes through all eight, 0, 7, 6 and so on.
    for (int n = 0; n < 5000; ++n) {
        const char *l = kLines[(n * 7 + Pick(8)) % std::size(kLines)];
        program.keys += l;
        program.keys += "\n";
    }
    return program;
}
