#!/usr/bin/env python3
"""Writes a large program for the compiler benchmark.

    genprog.py [--lines N] [--seed S] [--pascal] OUT

The program uses every statement of the language (numeric, character, string and array assignments,
IF with ELSE and nesting, nested FOR loops TO and DOWNTO, WRITE and WRITELN, READ, DEL, COPY, INS,
LENGTH, CLEAR and PRESS) and stays within what the token file can carry: at most 99 identifiers,
99 distinct numbers and 99 distinct literals. Lines end in CR LF and are shorter than 255 bytes;
names have at most 8 characters; comments stand on one line.

With --pascal the same program is written as Free Pascal accepts it: the same declarations (arrays
as array[1..N]), no ";" before ELSE, div and mod for / and //, Delete, Copy and Insert for DEL,
COPY and INS, comments in braces; CLEAR and PRESS, which Pascal has no statement for, become
comments. Free Pascal refuses a main block of this size, so there the body is cut into procedures of
about CHUNK lines, called in order, each with its own FOR counters; that adds a few lines per part.
"""

import argparse
import random
import sys

INTS = ["i", "j", "k", "m", "n", "p", "q", "r", "t", "u", "v", "w", "sum", "cnt", "tmp", "x", "y", "z"]
BYTES = ["b1", "b2", "b3", "b4"]
CHARS = ["c", "d", "e"]
STRINGS = ["s", "s1", "s2", "s3"]
# name: (element type, bound)
ARRAYS = {"ia": ("INTEGER", 20), "ba": ("BYTE", 20), "ca": ("CHAR", 10), "sa": ("STRING", 5)}
# Variables that FOR loops count with; the body of a loop never assigns its own counter.
LOOP_VARS = ["i", "j", "k", "b1", "b2"]

NUMBERS = [str(n) for n in range(1, 61)]
LETTERS = ["'%s'" % ch for ch in "abcdefghijklmnopqrstuvwxyz"]
TEXTS = [
    "'Sum = '", "'Count: '", "' '", "', '", "'Result'", "'Enter a number: '", "'Enter a word: '",
    "'Done.'", "'Total of the table'", "'i = '", "'j = '", "'Line '", "'Menu'", "'1 - start'",
    "'2 - stop'", "'Your choice: '", "'Press a key...'", "'Hello, '", "'World'", "'Pascal'",
    "'compiler'", "'table'", "'word'", "'-'", "'*'", "'[ '", "' ]'", "'Value of the cell: '",
    "'String is empty'", "'Length = '", "'Copy: '", "'After DEL: '", "'After INS: '",
    "'Greater'", "'Smaller'", "'Equal'", "'Text'", "'Begin of block'", "'End of block'", "'Ok'",
]
# Lines of one part of the body (one procedure in the Pascal form).
CHUNK = 2000
COMMENTS = ["/* next block */", "/* counters */", "/* strings */", "/* output */", "/* check */"]


class Gen:
    def __init__(self, seed, pascal):
        self.rnd = random.Random(seed)
        self.pascal = pascal
        self.lines = []
        self.active = []  # loop counters of the enclosing FOR loops

    def pick(self, seq):
        return self.rnd.choice(seq)

    def emit(self, depth, pas86, pascal=None):
        text = pascal if self.pascal and pascal is not None else pas86
        self.lines.append("  " * depth + text)

    # ---- expressions: each returns (pas86 text, Pascal text) ----

    def num(self, low=1, high=60):
        n = self.rnd.randint(low, high)
        return str(n), str(n)

    def index(self, bound):
        # A number within the bound, or a short integer expression.
        if self.rnd.random() < 0.6:
            return self.num(1, bound)
        var = self.pick(INTS)
        if self.rnd.random() < 0.5:
            return var, var
        n = str(self.rnd.randint(1, 5))
        return var + " + " + n, var + " + " + n

    def element(self, name):
        a, b = self.index(ARRAYS[name][1])
        return name + "[" + a + "]", name + "[" + b + "]"

    def int_operand(self):
        roll = self.rnd.random()
        if roll < 0.30:
            return self.num()
        if roll < 0.65:
            v = self.pick(INTS)
            return v, v
        if roll < 0.75:
            v = self.pick(BYTES)
            return v, v
        if roll < 0.88:
            return self.element("ia")
        if roll < 0.94:
            v = self.pick(STRINGS)
            return "LENGTH(" + v + ")", "Length(" + v + ")"
        a, b = self.int_expr(1)
        return "(" + a + ")", "(" + b + ")"

    def byte_operand(self):
        roll = self.rnd.random()
        if roll < 0.4:
            return self.num(1, 9)
        if roll < 0.8:
            v = self.pick(BYTES)
            return v, v
        return self.element("ba")

    def expr(self, operand, terms):
        a, b = operand()
        for _ in range(terms):
            op = self.pick(["+", "-", "*", "/", "//"])
            if op in ("/", "//"):
                # Divisors are numbers other than zero, so no compiler refuses a constant division by 0.
                ra, rb = self.num(2, 9)
            else:
                ra, rb = operand()
            pascal_op = {"/": "div", "//": "mod"}.get(op, op)
            a, b = a + " " + op + " " + ra, b + " " + pascal_op + " " + rb
        return a, b

    def int_expr(self, depth=0):
        terms = self.rnd.randint(0, 3 if depth == 0 else 1)
        return self.expr(self.int_operand if depth == 0 else self.simple_int, terms)

    def simple_int(self):
        if self.rnd.random() < 0.5:
            return self.num()
        v = self.pick(INTS)
        return v, v

    # ---- statements ----

    def free(self, names):
        return [n for n in names if n not in self.active]

    def assign_numeric(self, depth):
        roll = self.rnd.random()
        if roll < 0.55:
            target = self.pick(self.free(INTS))
            a, b = self.int_expr()
            if self.rnd.random() < 0.1:
                a, b = "-" + a, "-" + b
        elif roll < 0.7:
            target = self.pick(self.free(BYTES))
            a, b = self.expr(self.byte_operand, self.rnd.randint(0, 2))
        elif roll < 0.9:
            target = self.element("ia")
            a, b = self.int_expr()
        else:
            target = self.element("ba")
            a, b = self.expr(self.byte_operand, self.rnd.randint(0, 1))
        if isinstance(target, tuple):
            self.emit(depth, target[0] + " := " + a + ";", target[1] + " := " + b + ";")
        else:
            self.emit(depth, target + " := " + a + ";", target + " := " + b + ";")

    def char_source(self):
        roll = self.rnd.random()
        if roll < 0.3:
            return self.pick(LETTERS)
        if roll < 0.5:
            return self.pick(CHARS)
        if roll < 0.7:
            return "ca[" + self.num(1, 10)[0] + "]"
        if roll < 0.9:
            return self.pick(STRINGS) + "[" + self.num(1, 5)[0] + "]"
        return "sa[" + self.num(1, 5)[0] + "][" + self.num(1, 5)[0] + "]"

    def string_source(self):
        roll = self.rnd.random()
        if roll < 0.4:
            return self.pick(TEXTS + LETTERS)
        if roll < 0.65:
            return self.pick(STRINGS)
        if roll < 0.8:
            a, b = self.element("sa")
            return (a, b)
        if roll < 0.9:
            return self.pick(CHARS)
        return self.pick(STRINGS) + "[" + self.pick(INTS + NUMBERS[:9]) + "]"

    def assign_charstring(self, depth):
        roll = self.rnd.random()
        if roll < 0.3:
            target, source = self.pick(CHARS), self.char_source()
        elif roll < 0.45:
            target, source = "ca[" + self.num(1, 10)[0] + "]", self.char_source()
        elif roll < 0.85:
            target, source = self.pick(STRINGS), self.string_source()
        else:
            target, source = self.element("sa"), self.string_source()
        ta, tb = target if isinstance(target, tuple) else (target, target)
        sa, sb = source if isinstance(source, tuple) else (source, source)
        self.emit(depth, ta + " := " + sa + ";", tb + " := " + sb + ";")

    def condition(self):
        if self.rnd.random() < 0.2:
            left, right = self.pick(CHARS), self.pick(CHARS)
            return left + " = " + right, left + " = " + right
        op = self.pick(["<", ">", "=", "<>", "<=", ">="])
        # The first token of each operand is a number, an identifier or LENGTH.
        la, lb = self.expr(self.simple_int, self.rnd.randint(0, 1))
        if self.rnd.random() < 0.2:
            v = self.pick(STRINGS)
            la, lb = "LENGTH(" + v + ")", "Length(" + v + ")"
        ra, rb = self.expr(self.simple_int, self.rnd.randint(0, 1))
        return la + " " + op + " " + ra, lb + " " + op + " " + rb

    def block(self, depth, limit):
        for _ in range(self.rnd.randint(1, 4)):
            self.statement(depth, limit)

    def if_statement(self, depth, limit):
        a, b = self.condition()
        self.emit(depth, "IF " + a + " THEN BEGIN", "if " + b + " then begin")
        self.block(depth + 1, limit)
        if self.rnd.random() < 0.5:
            self.emit(depth, "END;", "end")
            self.emit(depth, "ELSE BEGIN", "else begin")
            self.block(depth + 1, limit)
        self.emit(depth, "END;", "end;")

    def for_statement(self, depth, limit):
        free = self.free(LOOP_VARS)
        if not free:
            return self.assign_numeric(depth)
        var = self.pick(free)
        if var in BYTES:
            start, stop = self.num(1, 5)[0], self.pick(["9", "10", "b3", "b4"])
        else:
            start, stop = self.pick(["1", "2", "n", "m"]), self.pick(["10", "20", "n", "cnt", "u + 3"])
        word = "TO"
        if self.rnd.random() < 0.3:
            start, stop, word = stop, start, "DOWNTO"
        line = "FOR " + var + " := " + start + " " + word + " " + stop + " DO BEGIN"
        self.emit(depth, line, line.lower())
        self.active.append(var)
        self.block(depth + 1, limit)
        self.active.pop()
        self.emit(depth, "END;", "end;")

    def write_item(self):
        roll = self.rnd.random()
        if roll < 0.3:
            return self.pick(TEXTS)
        if roll < 0.55:
            v = self.pick(INTS)
            if self.rnd.random() < 0.3:
                n = self.num(1, 9)[0]
                return v + " + " + n
            return v
        if roll < 0.65:
            return self.pick(BYTES)
        if roll < 0.75:
            return self.pick(CHARS)
        if roll < 0.85:
            return self.pick(STRINGS)
        if roll < 0.92:
            return self.pick(["ia[", "ca[", "sa["]) + self.num(1, 5)[0] + "]"
        v = self.pick(STRINGS)
        return ("LENGTH(" + v + ")", "Length(" + v + ")")

    def write_statement(self, depth):
        word = self.pick(["WRITE", "WRITELN"])
        if word == "WRITELN" and self.rnd.random() < 0.2:
            self.emit(depth, "WRITELN;", "writeln;")
            return
        items = [self.write_item() for _ in range(self.rnd.randint(1, 4))]
        a = ", ".join(x[0] if isinstance(x, tuple) else x for x in items)
        b = ", ".join(x[1] if isinstance(x, tuple) else x for x in items)
        self.emit(depth, word + "(" + a + ");", word.lower() + "(" + b + ");")

    def read_statement(self, depth):
        roll = self.rnd.random()
        if roll < 0.4:
            target = self.pick(self.free(INTS))
        elif roll < 0.5:
            target = self.pick(self.free(BYTES))
        elif roll < 0.65:
            target = self.pick(CHARS)
        elif roll < 0.85:
            target = self.pick(STRINGS)
        else:
            target = "ia[" + self.num(1, 20)[0] + "]"
        self.emit(depth, "READ(" + target + ");", "read(" + target + ");")

    def string_arg(self):
        if self.rnd.random() < 0.75:
            v = self.pick(STRINGS)
            return v, v
        return self.element("sa")

    def num_arg(self):
        # DEL, COPY and INS take arguments that begin with an identifier or a number.
        return self.expr(self.simple_int, self.rnd.randint(0, 1))

    def string_procedure(self, depth):
        kind = self.pick(["DEL", "COPY", "INS"])
        s = self.string_arg()
        p = self.num_arg()
        if kind == "DEL":
            c = self.num_arg()
            self.emit(depth, "DEL(%s, %s, %s);" % (s[0], p[0], c[0]), "Delete(%s, %s, %s);" % (s[1], p[1], c[1]))
        elif kind == "COPY":
            d = self.string_arg()
            c = self.num_arg()
            self.emit(depth, "COPY(%s, %s, %s, %s);" % (d[0], s[0], p[0], c[0]),
                      "%s := Copy(%s, %s, %s);" % (d[1], s[1], p[1], c[1]))
        else:
            d = self.string_arg()
            self.emit(depth, "INS(%s, %s, %s);" % (s[0], d[0], p[0]), "Insert(%s, %s, %s);" % (s[1], d[1], p[1]))

    def statement(self, depth, limit):
        roll = self.rnd.random()
        nest = depth < limit
        if roll < 0.27:
            self.assign_numeric(depth)
        elif roll < 0.42:
            self.assign_charstring(depth)
        elif roll < 0.52 and nest:
            self.if_statement(depth, limit)
        elif roll < 0.59 and nest:
            self.for_statement(depth, limit)
        elif roll < 0.74:
            self.write_statement(depth)
        elif roll < 0.79:
            self.read_statement(depth)
        elif roll < 0.90:
            self.string_procedure(depth)
        elif roll < 0.93:
            word = self.pick(["CLEAR", "PRESS"])
            self.emit(depth, word + ";", "{ " + word + " }")
        elif roll < 0.96:
            text = self.pick(COMMENTS)
            self.emit(depth, text, "{" + text[2:-2] + "}")
        elif roll < 0.98:
            self.emit(0, "")
        else:
            self.assign_numeric(depth)

    def program(self, lines):
        head = self.lines
        self.emit(0, "PROGRAM bigprog;", "program bigprog;")
        self.emit(0, "/* generated for the compiler benchmark */", "{ generated for the compiler benchmark }")
        self.emit(0, "VAR", "var")
        self.emit(1, ", ".join(INTS) + " : INTEGER;", ", ".join(INTS) + " : integer;")
        self.emit(1, ", ".join(BYTES) + " : BYTE;", ", ".join(BYTES) + " : byte;")
        self.emit(1, ", ".join(CHARS) + " : CHAR;", ", ".join(CHARS) + " : char;")
        self.emit(1, ", ".join(STRINGS) + " : STRING;", ", ".join(STRINGS) + " : string;")
        for name, (elem, bound) in ARRAYS.items():
            self.emit(1, "%s : ARRAY[%d] OF %s;" % (name, bound, elem),
                      "%s : array[1..%d] of %s;" % (name, bound, elem.lower()))
        # The body, in parts of about CHUNK lines that end between top-level statements.
        parts = []
        self.lines = []
        # Every literal and every number once at the start, so the tables are full on any length.
        for text in TEXTS + LETTERS:
            target = "s" if len(text) > 3 else "c"
            self.emit(1, target + " := " + text + ";")
        for n in NUMBERS:
            self.emit(1, "i := " + n + ";")
        body = len(head) + 2
        while body + len(self.lines) < lines:
            self.statement(1, 4)
            if len(self.lines) >= CHUNK:
                body += len(self.lines)
                parts.append(self.lines)
                self.lines = []
        if self.lines:
            parts.append(self.lines)
        self.lines = head
        if not self.pascal:
            self.lines.append("BEGIN")
            for part in parts:
                self.lines.extend(part)
            self.lines.append("END.")
            return
        # Free Pascal refuses one main block of this size ("procedure too complex"), so each part
        # becomes a procedure; a procedure counts FOR loops with variables of its own.
        for number, part in enumerate(parts, 1):
            self.lines.append("procedure part%d;" % number)
            self.lines.append("var " + ", ".join(n for n in LOOP_VARS if n in INTS) + " : integer; "
                              + ", ".join(n for n in LOOP_VARS if n in BYTES) + " : byte;")
            self.lines.append("begin")
            self.lines.extend(part)
            self.lines.append("end;")
        self.lines.append("begin")
        for number in range(1, len(parts) + 1):
            self.lines.append("  part%d;" % number)
        self.lines.append("end.")


def main():
    parser = argparse.ArgumentParser(description="Write a large program for the compiler benchmark.")
    parser.add_argument("out")
    parser.add_argument("--lines", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=86)
    parser.add_argument("--pascal", action="store_true", help="write the Free Pascal form")
    args = parser.parse_args()
    gen = Gen(args.seed, args.pascal)
    gen.program(args.lines)
    for line in gen.lines:
        if len(line.encode()) > 250:
            sys.exit("genprog: line too long: " + line)
    with open(args.out, "wb") as f:
        f.write(("\r\n".join(gen.lines) + "\r\n").encode("ascii"))
    names = 1 + len(INTS) + len(BYTES) + len(CHARS) + len(STRINGS) + len(ARRAYS)
    print("%d lines, %d identifiers, %d numbers, %d literals"
          % (len(gen.lines), names, len(NUMBERS), len(TEXTS) + len(LETTERS)))


if __name__ == "__main__":
    main()
