// The explorer page in headless chromium, opened from the disk as a user would open it, against the
// native pas86 of the same sources: the same files byte for byte, the same console, the same program
// output; the links between source, tokens and listing; the machine's steps.
//   PAS86_PAGE=build-web/pas86-explorer.html PAS86_NATIVE=build/bin node --test web/test/
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { cp866ToText, textToCp866 } from '../src/cp866.js';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pagePath = resolve(process.env.PAS86_PAGE ?? join(root, 'build-web/pas86-explorer.html'));
const nativeDir = resolve(process.env.PAS86_NATIVE ?? join(root, 'build/bin'));
const examplesDir = join(root, 'examples');
const shotPath = join(dirname(pagePath), 'screenshot.png');

const examples = readdirSync(examplesDir)
  .filter((f) => f.endsWith('.pas'))
  .map((f) => f.slice(0, -4))
  .sort();

// The native compiler's files and console for a source (bytes), in a folder of its own.
function compileNatively(sourceBytes) {
  const dir = mkdtempSync(join(tmpdir(), 'pas86-web-'));
  try {
    writeFileSync(join(dir, 'prog.pas'), sourceBytes);
    const r = spawnSync(join(nativeDir, 'pas86'), ['prog.pas'], {
      cwd: dir,
      env: { ...process.env, PAS86_CONSOLE: 'cp866' },
    });
    const read = (name) => {
      try {
        return readFileSync(join(dir, name));
      } catch {
        return Buffer.alloc(0);
      }
    };
    return {
      exitCode: r.status,
      console: cp866ToText(r.stdout),
      tokens: read('String.txt').toString('latin1'),
      listing: read('EndFil.asm'),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function nested(kind, depth) {
  const open = kind === 'if' ? 'IF a = 1 THEN BEGIN\r\n' : 'FOR a := 1 TO 2 DO BEGIN\r\n';
  return `PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n${open.repeat(depth)}a := 1;\r\n${'END;\r\n'.repeat(depth)}END.\r\n`;
}

let browser;
let page;

before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.PAS86_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    // Run as root in CI, chromium needs its sandbox off.
    args: ['--no-sandbox', '--disable-gpu'],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 1600, height: 1000 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForFunction(() => window.pas86 !== undefined);
  assert.deepEqual(errors, []);
});

after(async () => {
  await browser?.close();
});

// Compiles a source given as text in the page and returns the page's result, bytes as an array.
async function compileInPage(text) {
  return page.evaluate(async (source) => {
    const r = await window.pas86.compile(source);
    return { ...r, listingBytes: Array.from(r.listingBytes) };
  }, text);
}

describe('every example', () => {
  for (const name of examples) {
    test(`${name}: the page's files and console are the native compiler's`, async () => {
      const bytes = readFileSync(join(examplesDir, `${name}.pas`));
      const native = compileNatively(bytes);
      const r = await compileInPage(cp866ToText(bytes));
      assert.equal(r.exitCode, native.exitCode);
      assert.equal(r.console, native.console);
      assert.equal(r.tokens, native.tokens);
      assert.ok(Buffer.from(r.listingBytes).equals(native.listing), 'EndFil.asm differs');
      assert.equal(r.listing, cp866ToText(native.listing));
    });
  }
});

describe('programs with errors', () => {
  // The source, the message the console ends with and the source line the editor marks.
  const cases = [
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := 1 $ 2;\r\nEND.\r\n', 'Ошибка 12 ! Недопустимый символ ! 4', 4],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := 1;\r\n  b := 2;\r\nEND.\r\n', 'Ошибка 15 ! Неизвестный идентификатор ! 5', 5],
    ["PROGRAM p;\r\nBEGIN\r\n  WRITE('привет);\r\nEND.\r\n", 'Ошибка 9  ! Незакрытый литерал ! 3', 3],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a = 1;\r\nEND.\r\n', 'Ошибка 18 ! ":=" отсутствует ! 4', 4],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n', 'Ошибка 25 ! Конец файла отсутствует !', null],
  ];
  for (const [source, message, line] of cases) {
    test(message, async () => {
      const native = compileNatively(Buffer.from(textToCp866(source)));
      const r = await compileInPage(source);
      assert.equal(r.exitCode, 1);
      assert.equal(r.console, native.console);
      assert.equal(r.tokens, native.tokens);
      assert.ok(Buffer.from(r.listingBytes).equals(native.listing));
      assert.equal(r.console.trimEnd().split('\n').pop().trimEnd(), message);
      const shown = await page.$eval('#console', (e) => e.textContent);
      assert.ok(shown.includes(message));
      const marked = await page.$$eval('#source .cm-error-line', (lines) => lines.map((l) => l.textContent));
      assert.deepEqual(marked, line === null ? [] : [source.split('\r\n')[line - 1]]);
    });
  }
});

describe('deep nesting', () => {
  // The browser's stack is smaller than the native compiler's thread stack: what fits in the one code
  // segment compiles as natively, and a deeper program ends with the page's notice instead of a hang.
  for (const [kind, depth] of [
    ['if', 1000],
    ['for', 1000],
    ['if', 3000],
  ]) {
    test(`${depth} nested ${kind} statements compile as natively`, async () => {
      const source = nested(kind, depth);
      const native = compileNatively(Buffer.from(textToCp866(source)));
      const r = await compileInPage(source);
      assert.equal(r.exitCode, native.exitCode);
      assert.equal(r.console, native.console);
      assert.ok(Buffer.from(r.listingBytes).equals(native.listing));
    });
  }
  test('100,000 nested IF statements end with the page notice', async () => {
    const r = await compileInPage(nested('if', 100000));
    assert.equal(r.exitCode, null);
    assert.match(r.console, /не хватило стека браузера/);
  });
});

describe('links', () => {
  before(async () => {
    const bytes = readFileSync(join(examplesDir, 'sum.pas'));
    await compileInPage(cp866ToText(bytes));
  });

  // Clicks at the middle of the text of editor line n (from 1).
  async function clickSourceLine(n) {
    const box = await page.evaluate((i) => {
      const line = document.querySelectorAll('#source .cm-line')[i - 1];
      const r = line.getBoundingClientRect();
      return { x: r.left + 20, y: r.top + r.height / 2 };
    }, n);
    await page.mouse.click(box.x, box.y);
  }

  test('a click on a source line marks the listing lines it wrote', async () => {
    await clickSourceLine(9); // s := a + b;
    const linked = await page.$$eval('#listing .ll.linked .ltx', (ls) => ls.map((l) => l.textContent));
    assert.ok(linked.length > 0);
    assert.ok(linked.some((l) => /\badd\b/.test(l)));
    assert.ok(linked.some((l) => /\bmov\s+s,/.test(l)));
    const source = await page.$$eval('#source .cm-linked', (ls) => ls.map((l) => l.textContent));
    assert.deepEqual(source, ['  s := a + b;']);
  });

  test('a click on a listing line marks its source line', async () => {
    const i = await page.$$eval('#listing .ll .ltx', (ls) => ls.findIndex((l) => /\bmov\s+r,/.test(l.textContent)));
    assert.ok(i >= 0);
    await page.click(`#listing .ll[data-i="${i}"]`);
    const source = await page.$$eval('#source .cm-linked', (ls) => ls.map((l) => l.textContent));
    assert.deepEqual(source, ['  r := a // b;']);
  });

  test('pointing at a token marks its lexeme, pointing at a lexeme marks its token', async () => {
    const tokens = await page.$$eval('#tokens .tok', (ts) => ts.map((t) => t.textContent));
    const k = tokens.indexOf('L3');
    assert.ok(k >= 0);
    await page.hover(`#tokens .tok[data-k="${k}"]`);
    const hot = await page.$$eval('#source .cm-hot', (hs) => hs.map((h) => h.textContent).join(''));
    assert.equal(hot, "'a + b = '");
    const at = await page.evaluate(() => {
      const r = document.querySelector('#source .cm-hot').getBoundingClientRect();
      return { x: r.left + 3, y: r.top + r.height / 2 };
    });
    await page.mouse.move(0, 0);
    await page.mouse.move(at.x, at.y);
    const marked = await page.$$eval('#tokens .tok.hot', (ts) => ts.map((t) => t.textContent));
    assert.deepEqual(marked, ['L3']);
  });

  test('the name tables and the variable table', async () => {
    const tables = await page.$$eval('#tables table', (ts) =>
      ts.map((t) => Array.from(t.querySelectorAll('tr')).map((r) => Array.from(r.cells).map((c) => c.textContent))),
    );
    assert.deepEqual(tables[0], [['1', 'sum'], ['2', 'a'], ['3', 'b'], ['4', 's'], ['5', 'q'], ['6', 'r']]);
    assert.deepEqual(tables[2][0], ['1', "'a = '"]);
    assert.deepEqual(tables[3][1], ['1', 'a', 'INTEGER', '', '2', '']);
  });
});
