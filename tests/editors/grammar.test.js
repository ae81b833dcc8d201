// The extension's TextMate grammar run by the npm registry's tokenizer (vscode-textmate on
// vscode-oniguruma, as VS Code runs it): a table of lines with the scope of each token, and every
// example tokenized whole, none of its characters taken for invalid.
//   PAS86_VSCODE=dist/vscode PAS86_EXAMPLES=examples node --test grammar.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const vscodeDir = process.env.PAS86_VSCODE;
const examplesDir = process.env.PAS86_EXAMPLES;
const need = (name) => require(path.join(vscodeDir, 'node_modules', name));
const textmate = need('vscode-textmate');
const oniguruma = need('vscode-oniguruma');

async function loadGrammar() {
  const wasm = fs.readFileSync(path.join(vscodeDir, 'node_modules/vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async () =>
      textmate.parseRawGrammar(fs.readFileSync(path.join(vscodeDir, 'syntaxes/pas86.tmLanguage.json'), 'utf8'),
        'pas86.tmLanguage.json'),
  });
  return registry.loadGrammar('source.pas86');
}

// The tokens of one line that are not blanks, as "text=scope" with the innermost scope.
function tokensOf(grammar, line) {
  const { tokens } = grammar.tokenizeLine(line, textmate.INITIAL);
  return tokens
    .map((t) => [line.slice(t.startIndex, t.endIndex), t.scopes[t.scopes.length - 1]])
    .filter(([text]) => text.trim() !== '')
    .map(([text, scope]) => `${text}=${scope.replace(/\.pas86$/, '')}`);
}

const kCases = [
  ['PROGRAM p;', ['PROGRAM=keyword.other.declaration', 'p=variable.other', ';=punctuation.terminator.statement']],
  ['var a, b : integer;', ['var=keyword.other.declaration', 'a=variable.other', ',=punctuation.separator.comma',
    'b=variable.other', ':=punctuation.separator.colon', 'integer=storage.type', ';=punctuation.terminator.statement']],
  ['VAR s : STRING[10]; c : CHAR;', ['VAR=keyword.other.declaration', 's=variable.other', ':=punctuation.separator.colon',
    'STRING=storage.type', '[=punctuation.section.brackets', '10=constant.numeric.integer.decimal',
    ']=punctuation.section.brackets', ';=punctuation.terminator.statement', 'c=variable.other',
    ':=punctuation.separator.colon', 'CHAR=storage.type', ';=punctuation.terminator.statement']],
  ['BEGIN x1 := 12 DIV 3 + 4; END.', ['BEGIN=keyword.control', 'x1=variable.other', ':==keyword.operator.assignment',
    '12=constant.numeric.integer.decimal', 'DIV=keyword.operator.word', '3=constant.numeric.integer.decimal',
    '+=keyword.operator.arithmetic', '4=constant.numeric.integer.decimal', ';=punctuation.terminator.statement',
    'END=keyword.control', '.=punctuation.terminator.program']],
  ["IF a < 3 THEN WRITELN('Привет, мир') ELSE READ(a);", ['IF=keyword.control', 'a=variable.other',
    '<=keyword.operator.comparison', '3=constant.numeric.integer.decimal', 'THEN=keyword.control',
    'WRITELN=support.function', '(=punctuation.section.parens', "'Привет, мир'=string.quoted.single",
    ')=punctuation.section.parens', 'ELSE=keyword.control', 'READ=support.function', '(=punctuation.section.parens',
    'a=variable.other', ')=punctuation.section.parens', ';=punctuation.terminator.statement']],
  ['FOR i := 1 TO 10 DO /* a loop; BEGIN */ CLEAR;', ['FOR=keyword.control', 'i=variable.other',
    ':==keyword.operator.assignment', '1=constant.numeric.integer.decimal', 'TO=keyword.control',
    '10=constant.numeric.integer.decimal', 'DO=keyword.control', '/* a loop; BEGIN */=comment.block',
    'CLEAR=support.function', ';=punctuation.terminator.statement']],
  ["WRITE('no end", ['WRITE=support.function', '(=punctuation.section.parens', "'no end=invalid.illegal.unclosed-literal"]],
  ['a := 1 /* open', ['a=variable.other', ':==keyword.operator.assignment', '1=constant.numeric.integer.decimal',
    '/* open=invalid.illegal.unclosed-comment']],
  ['a := b ? ж', ['a=variable.other', ':==keyword.operator.assignment', 'b=variable.other',
    '?=invalid.illegal.character', 'ж=invalid.illegal.character']],
];

test('each token of a line gets its scope', async () => {
  const grammar = await loadGrammar();
  for (const [line, expected] of kCases) assert.deepStrictEqual(tokensOf(grammar, line), expected, line);
});

test('every example is tokenized with nothing invalid, each reserved word as one', async () => {
  const grammar = await loadGrammar();
  const examples = fs.readdirSync(examplesDir, { recursive: true }).filter((f) => /\.pas$/i.test(f));
  assert.ok(examples.length > 0, 'no examples found');
  const reserved = /^(PROGRAM|VAR|BEGIN|END|IF|THEN|ELSE|FOR|TO|DO|WRITE|WRITELN|READ|READLN|INTEGER|STRING|CHAR|BYTE)$/i;
  for (const file of examples) {
    // The examples are code page 866 or UTF-8; a letter of a literal counts as any character here.
    const text = fs.readFileSync(path.join(examplesDir, file), 'latin1');
    for (const [i, line] of text.split(/\r\n|\r|\n/).entries()) {
      for (const token of tokensOf(grammar, line)) {
        const [word, scope] = [token.slice(0, token.lastIndexOf('=')), token.slice(token.lastIndexOf('=') + 1)];
        assert.ok(!scope.startsWith('invalid'), `${file}:${i + 1}: ${token}`);
        if (reserved.test(word)) assert.notStrictEqual(scope, 'variable.other', `${file}:${i + 1}: ${token}`);
      }
    }
  }
});
