// pas86 --check as the extension runs it: the program's text on standard input, the error line read
// back. No VS Code here, so that the tests run it under Node alone.
'use strict';
const { execFile } = require('child_process');

// FILE:LINE:COLUMN: ошибка N: TEXT, the one line pas86 --check prints for a program that fails.
const kErrorLine = /^(.+):(\d+):(\d+): ошибка (\d+): (.*)$/;

// The error of one line of --check's output, lines and columns counted from 1; null for another line.
function parseErrorLine(line) {
  const m = kErrorLine.exec(line.replace(/\r$/, ''));
  if (!m) return null;
  return { file: m[1], line: Number(m[2]), column: Number(m[3]), number: Number(m[4]), text: m[5] };
}

// How far the token that begins at `column` (from 1) of `lineText` reaches: a word or number, a literal
// (to its closing apostrophe or the line's end), ":=", a comment, or one character. The end column, past
// the token, counted from 1 as well.
function tokenEnd(lineText, column) {
  const rest = lineText.slice(column - 1);
  const m = /^(?:[A-Za-z0-9]+|'[^']*'?|:=|\/\*.*?(?:\*\/|$))/.exec(rest);
  return column + (m ? m[0].length : Math.min(1, rest.length));
}

// Runs `program --check -` on the text; resolves to the error ({line, column, number, text}) or null
// when it compiles. Rejects when pas86 cannot be run or reports something else (exit code 2).
function checkText(program, text, cwd) {
  return new Promise((resolve, reject) => {
    const child = execFile(program, ['--check', '-'], { cwd, env: { ...process.env, PAS86_CONSOLE: 'utf8' }, encoding: 'utf8' },
      (error, stdout, stderr) => {
        if (error && error.code !== 1) {
          reject(new Error(stderr.trim() || error.message));
          return;
        }
        const found = stdout.split('\n').map(parseErrorLine).find((e) => e);
        resolve(found || null);
      });
    child.stdin.on('error', () => {});
    child.stdin.end(text, 'utf8');
  });
}

module.exports = { parseErrorLine, tokenEnd, checkText };
