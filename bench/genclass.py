#!/usr/bin/env python3
"""Writes a class's worth of programs for one task, with its test cases, for the grading benchmark.

    genclass.py [--programs N] [--seed S] [--cases] OUT

The task: read how many numbers come (1 to 8), then the numbers; print their sum, the largest and how
many are even. Each program is one student's solution: its own names, one of three ways to the answer
(a running loop, an array and two loops, the first number read before the loop), working values that
are never printed here and there; about one in seven starts the largest at 0 (wrong when all numbers
are negative), one in twenty misses a ";" (does not compile). Programs are OUT/s001.pas, ... in code page 866 with CR LF;
with --cases the five test cases are written to OUT/tests as NAME.in and NAME.out.
"""

import argparse
import os
import random

NAMES = ["n", "i", "j", "k", "x", "y", "s", "m", "e", "cnt", "kol", "sum", "total", "big", "top", "num",
         "val", "idx", "chet", "ev", "res", "count", "item", "amount", "best", "evens", "summa", "maxim",
         "chislo", "nomer", "t", "u", "w", "q", "z", "h", "g", "f"]
GREETINGS = ["Задача: сумма и наибольшее", "Лабораторная работа 3", "Привет!", "Вводите числа по одному",
             "Программа студента", "Вариант 7", "Sum and maximum", "Считаем числа"]

CASES = {
    "one": [4, 7, 2],
    "single": [5],
    "negative": [-3, -8, -1, -5],
    "evens": [2, 4, 6, 8, 10, 12],
    "mixed": [10, -20, 33, 0, 7, 8, -1, 100],
}

PROMPT_COUNT = "Сколько чисел? "
PROMPT_NUMBER = "Число: "


def case_screen(numbers, greeting_lines=()):
    lines = [PROMPT_COUNT + str(len(numbers))]
    lines += [PROMPT_NUMBER + str(x) for x in numbers]
    evens = sum(1 for x in numbers if x % 2 == 0)
    lines += ["Сумма: %d" % sum(numbers), "Наибольшее: %d" % max(numbers), "Чётных: %d" % evens]
    return "\n".join(lines) + "\n"


def solution(rng, index):
    v = dict(zip(["n", "i", "x", "s", "m", "e", "w", "a"], rng.sample(NAMES, 8)))
    style = rng.choice(["loop", "array", "first"])
    wrong = rng.random() < 1 / 7
    broken = rng.random() < 1 / 20
    names = [v[k] for k in "nixsmew"]
    out = ["PROGRAM s%03d;" % index, "/* %s */" % rng.choice(GREETINGS)]
    if style == "array":
        out += ["VAR %s : ARRAY[8] OF INTEGER;" % v["a"]]
    out += ["VAR %s : INTEGER;" % ", ".join(names)] if style != "array" else ["    %s : INTEGER;" % ", ".join(names)]
    out += ["BEGIN"]
    body = []
    read_x = "READ(%s);" % v["x"]
    body += ["WRITE('%s');" % PROMPT_COUNT, "READ(%s);" % v["n"], "%s := 0;" % v["s"], "%s := 0;" % v["e"]]
    if wrong:
        body += ["%s := 0;" % v["m"]]
    if style == "loop":
        body += ["FOR %s := 1 TO %s DO BEGIN" % (v["i"], v["n"]), "  WRITE('%s');" % PROMPT_NUMBER, "  " + read_x,
                 "  %s := %s + %s;" % (v["s"], v["s"], v["x"])]
        if not wrong:
            body += ["  IF %s = 1 THEN BEGIN" % v["i"], "    %s := %s;" % (v["m"], v["x"]), "  END;"]
        body += ["  IF %s > %s THEN BEGIN" % (v["x"], v["m"]), "    %s := %s;" % (v["m"], v["x"]), "  END;",
                 "  IF %s // 2 = 0 THEN BEGIN" % v["x"], "    %s := %s + 1;" % (v["e"], v["e"]), "  END;", "END;"]
    elif style == "array":
        a = v["a"]
        body += ["FOR %s := 1 TO %s DO BEGIN" % (v["i"], v["n"]), "  WRITE('%s');" % PROMPT_NUMBER,
                 "  READ(%s[%s]);" % (a, v["i"]), "END;"]
        if not wrong:
            body += ["%s := %s[1];" % (v["m"], a)]
        body += ["FOR %s := 1 TO %s DO BEGIN" % (v["i"], v["n"]), "  %s := %s[%s];" % (v["x"], a, v["i"]),
                 "  %s := %s + %s;" % (v["s"], v["s"], v["x"]),
                 "  IF %s > %s THEN BEGIN" % (v["x"], v["m"]), "    %s := %s;" % (v["m"], v["x"]), "  END;",
                 "  IF %s // 2 = 0 THEN BEGIN" % v["x"], "    %s := %s + 1;" % (v["e"], v["e"]), "  END;", "END;"]
    else:
        # The loop from 2 to n stops the program with a range error when n is 1.
        body += ["WRITE('%s');" % PROMPT_NUMBER, read_x, "%s := %s;" % (v["s"], v["x"])]
        if not wrong:
            body += ["%s := %s;" % (v["m"], v["x"])]
        body += ["IF %s // 2 = 0 THEN BEGIN" % v["x"], "  %s := 1;" % v["e"], "END;",
                 "FOR %s := 2 TO %s DO BEGIN" % (v["i"], v["n"]), "  WRITE('%s');" % PROMPT_NUMBER, "  " + read_x,
                 "  %s := %s + %s;" % (v["s"], v["s"], v["x"]),
                 "  IF %s > %s THEN BEGIN" % (v["x"], v["m"]), "    %s := %s;" % (v["m"], v["x"]), "  END;",
                 "  IF %s // 2 = 0 THEN BEGIN" % v["x"], "    %s := %s + 1;" % (v["e"], v["e"]), "  END;", "END;"]
    body += ["WRITELN('Сумма: ', %s);" % v["s"], "WRITELN('Наибольшее: ', %s);" % v["m"],
             "WRITELN('Чётных: ', %s);" % v["e"]]
    # Working values the student kept but never prints.
    for _ in range(rng.randrange(0, 9)):
        a, b = rng.sample([v["s"], v["m"], v["e"], v["n"], "2", "10"], 2)
        body.insert(rng.randrange(1, len(body)), "%s := %s %s %s;" % (v["w"], a, rng.choice("+-*"), b))
    if broken:
        k = rng.randrange(len(body))
        body[k] = body[k].rstrip(";") if body[k].endswith(";") and not body[k].endswith("END;") else body[k] + " :"
    indent = " " * rng.choice([2, 3, 4])
    out += [indent + line for line in body] + ["END."]
    return "".join(line + "\r\n" for line in out).encode("cp866")


def main():
    parser = argparse.ArgumentParser(description="Writes programs and test cases for the grading benchmark.")
    parser.add_argument("--programs", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", action="store_true")
    parser.add_argument("out")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    for k in range(1, args.programs + 1):
        with open(os.path.join(args.out, "s%03d.pas" % k), "wb") as f:
            f.write(solution(rng, k))
    if args.cases:
        tests = os.path.join(args.out, "tests")
        os.makedirs(tests, exist_ok=True)
        for name, numbers in CASES.items():
            keys = "".join("%d\n" % x for x in [len(numbers)] + numbers)
            with open(os.path.join(tests, name + ".in"), "wb") as f:
                f.write(keys.encode("cp866"))
            with open(os.path.join(tests, name + ".out"), "wb") as f:
                f.write(case_screen(numbers).replace("\n", "\r\n").encode("cp866"))


if __name__ == "__main__":
    main()
