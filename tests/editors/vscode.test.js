// The extension outside VS Code: its check (check.js) run on the real pas86 --check with unsaved text on
// standard input, and the .vsix that `./build.sh vscode` makes, unpacked, with its manifest checked.
//   PAS86=build/bin/pas86 PAS86_VSCODE=dist/vscode PAS86_VERSION=0.1.0 node --test vscode.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const vscodeDir = process.env.PAS86_VSCODE;
const { checkText, parseErrorLine, tokenEnd } = require(path.join(vscodeDir, 'check.js'));

test('an unsaved program with an error: its line, column, number and text', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pas86-vscode-'));
  try {
    const text = "PROGRAM p;\nVAR a : INTEGER;\nBEGIN WRITE('Привет'); a := b; END.\n";
    const error = await checkText(process.env.PAS86, text, folder);
    assert.deepStrictEqual(error, { file: '-', line: 3, column: 29, number: 15, text: 'Неизвестный идентификатор' });
    assert.strictEqual(await checkText(process.env.PAS86, 'PROGRAM p;\nBEGIN END.\n', folder), null);
    assert.deepStrictEqual(fs.readdirSync(folder), [], 'pas86 --check wrote into its folder');
  } finally {
    fs.rmSync(folder, { recursive: true });
  }
});

test('a pas86 that cannot be run is an error, not a success', async () => {
  await assert.rejects(checkText(path.join(os.tmpdir(), 'no-such-pas86'), 'PROGRAM p;\n', undefined));
});

test('the error line and the reach of the token it marks', () => {
  assert.deepStrictEqual(parseErrorLine('c:\\work\\a b.pas:12:3: ошибка 26: ";" отсутствует\r'),
    { file: 'c:\\work\\a b.pas', line: 12, column: 3, number: 26, text: '";" отсутствует' });
  assert.strictEqual(parseErrorLine('pas86: something else'), null);
  const line = "  abc1 := 'x y' /* c */;";
  const cases = [[3, 7], [8, 10], [11, 16], [17, 24], [24, 25], [26, 26]];
  for (const [column, end] of cases) assert.strictEqual(tokenEnd(line, column), end, `column ${column}`);
});

test('the .vsix holds the extension with its manifest', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pas86-vsix-'));
  try {
    const vsix = path.join(work, 'pas86.vsix');
    execFileSync(path.join(vscodeDir, 'package.sh'), [process.env.PAS86_VERSION, vsix]);
    execFileSync('unzip', ['-q', vsix, '-d', path.join(work, 'x')]);
    const root = path.join(work, 'x', 'extension');
    for (const file of ['package.json', 'extension.js', 'check.js', 'readme.md', 'language-configuration.json',
      'syntaxes/pas86.tmLanguage.json'])
      assert.ok(fs.existsSync(path.join(root, file)), `${file} is not in the .vsix`);
    assert.ok(!fs.existsSync(path.join(root, 'node_modules')), 'the packager and tokenizer went into the .vsix');
    const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
    assert.strictEqual(manifest.version, process.env.PAS86_VERSION);
    assert.strictEqual(manifest.main, './extension.js');
    const c = manifest.contributes;
    const language = c.languages.find((l) => l.id === 'pas86');
    assert.ok(language && !language.extensions, 'pas86 takes .pas only through its setting');
    assert.deepStrictEqual(c.grammars.map((g) => [g.language, g.scopeName]), [['pas86', 'source.pas86']]);
    assert.deepStrictEqual(c.commands.map((k) => [k.command, k.title]), [['pas86.compile', 'Компилировать'],
      ['pas86.run', 'Запустить'], ['pas86.openListing', 'Открыть листинг']]);
    assert.deepStrictEqual(c.keybindings.map((k) => k.command).sort(), ['pas86.compile', 'pas86.openListing', 'pas86.run']);
    assert.ok('pas86.pasFiles' in c.configuration.properties);
    const matcher = c.problemMatchers.find((m) => m.name === 'pas86');
    const m = new RegExp(matcher.pattern.regexp).exec('prog.pas:4:11: ошибка 19: Неверный синтаксис');
    assert.deepStrictEqual([m[matcher.pattern.file], m[matcher.pattern.line], m[matcher.pattern.column],
      m[matcher.pattern.code], m[matcher.pattern.message]], ['prog.pas', '4', '11', '19', 'Неверный синтаксис']);
    const xml = fs.readFileSync(path.join(work, 'x', 'extension.vsixmanifest'), 'utf8');
    assert.match(xml, new RegExp(`Version="${process.env.PAS86_VERSION.replace(/\./g, '\\.')}"`));
  } finally {
    fs.rmSync(work, { recursive: true });
  }
});
