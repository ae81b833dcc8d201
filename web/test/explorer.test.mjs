// The explorer page in headless chromium, opened from the disk as a user would open it, against the
// native pas86 of the same sources: the same files byte for byte, the same console, the same program
// output; the links between source, tokens and listing; the machine's steps.
//   PAS86_PAGE=build-web/pas86-explorer.html PAS86_NATIVE=build/bin node --test web/test/
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { cp866ToText, decodeText, textToCp866 } from '../src/cp866.js';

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

test('the page is built with the assembler and the machine', async () => {
  assert.equal(await page.evaluate(() => window.pas86.canRun()), true);
});

describe('every example', () => {
  for (const name of examples) {
    test(`${name}: the page's files and console are the native compiler's`, async () => {
      const bytes = readFileSync(join(examplesDir, `${name}.pas`));
      const native = compileNatively(bytes);
      const r = await compileInPage(decodeText(bytes));
      assert.equal(r.exitCode, native.exitCode);
      assert.equal(r.console, native.console);
      assert.equal(r.tokens, native.tokens);
      assert.ok(Buffer.from(r.listingBytes).equals(native.listing), 'EndFil.asm differs');
      assert.equal(r.listing, cp866ToText(native.listing));
      const keys = decodeText(readFileSync(join(examplesDir, `${name}.in`)));
      const run = await page.evaluate((k) => window.pas86.run(k), keys);
      assert.equal(run.screen, cp866ToText(readFileSync(join(examplesDir, `${name}.out`))));
      assert.equal(run.exitCode, 0);
      assert.match(await page.$eval('#exit', (e) => e.textContent), /код возврата 0/);
    });
  }

  test('the screenshot after compiling and running an example', async () => {
    await page.select('#examples', 'privet.pas');
    await page.waitForFunction(() => !document.querySelector('#run').disabled);
    await page.click('#run');
    await page.waitForFunction(() => document.querySelector('#screen .xterm-rows').textContent.includes('зовут'));
    // Cyrillic keys typed into the terminal reach the program in code page 866.
    await page.keyboard.type('Аня\r3\r');
    await page.waitForFunction(() => /код возврата/.test(document.querySelector('#exit').textContent));
    const rows = await terminalRows();
    assert.ok(rows.includes('Здравствуйте, Аня!'), rows.join('\n'));
    assert.ok(rows.includes('До свидания, Аня.'));
    const line = await page.evaluate(() => {
      const r = document.querySelectorAll('#source .cm-line')[10].getBoundingClientRect();
      return { x: r.left + 30, y: r.top + r.height / 2 };
    });
    await page.mouse.click(line.x, line.y);
    await page.screenshot({ path: shotPath });
  });
});

// The text the terminal shows, row by row, without trailing blanks.
async function terminalRows() {
  return page.$$eval('#screen .xterm-rows > div', (rows) => rows.map((r) => r.textContent.trimEnd()));
}

describe('the terminal', () => {
  test('keys typed into the terminal reach the program, its Cyrillic text shows, CLEAR clears', async () => {
    const source =
      "PROGRAM t;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  WRITELN('раз');\r\n  PRESS;\r\n  CLEAR;\r\n" +
      "  WRITE('число: ');\r\n  READ(a);\r\n  WRITELN('Ответ ', a + 1);\r\nEND.\r\n";
    const r = await compileInPage(source);
    assert.equal(r.exitCode, 0, r.console);
    await page.waitForFunction(() => !document.querySelector('#run').disabled);
    await page.click('#run');
    await page.waitForFunction(() => document.querySelector('#screen .xterm-rows').textContent.includes('раз'));
    await page.keyboard.press('x');
    await page.waitForFunction(() => document.querySelector('#screen .xterm-rows').textContent.includes('число'));
    await page.keyboard.type('41');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /код возврата/.test(document.querySelector('#exit').textContent));
    const rows = (await terminalRows()).filter((row) => row !== '');
    assert.deepEqual(rows, ['число: 41', 'Ответ 42']);
    assert.match(await page.$eval('#exit', (e) => e.textContent), /код возврата 0/);
  });
});

describe('steps', () => {
  test('a step moves to the next listing line and changes IP; Продолжить runs on', async () => {
    const bytes = readFileSync(join(examplesDir, 'sum.pas'));
    const r = await compileInPage(cp866ToText(bytes));
    assert.equal(r.exitCode, 0);
    await page.click('#step');
    const first = await page.evaluate(() => window.pas86.runner.state());
    assert.notEqual(first.listingLine, null);
    const seen = [first];
    for (let k = 0; k < 6; ++k) {
      await page.click('#step');
      seen.push(await page.evaluate(() => window.pas86.runner.state()));
    }
    for (let k = 1; k < seen.length; ++k) {
      assert.notEqual(seen[k].listingLine, seen[k - 1].listingLine);
      assert.notEqual(seen[k].registers[12], seen[k - 1].registers[12]);
    }
    // The main procedure's first lines run in their order.
    const lines = r.listing.split('\r\n');
    assert.match(lines[seen[0].listingLine], /push\s+ds/);
    assert.match(lines[seen[1].listingLine], /mov\s+ax,0/);
    assert.equal(seen[2].listingLine, seen[1].listingLine + 1);
    const current = await page.$$eval('#listing .ll.current', (ls) => ls.map((l) => Number(l.dataset.i)));
    assert.deepEqual(current, [seen[seen.length - 1].listingLine]);
    const ip = await page.$eval('#machine [data-reg="IP"]', (e) => e.textContent);
    assert.equal(parseInt(ip, 16), seen[seen.length - 1].registers[12]);
    assert.equal((await page.$$('#source .cm-step')).length, 1);
    await page.click('#continue');
    await page.keyboard.type('17\r5\r');
    await page.waitForFunction(() => /код возврата 0/.test(document.querySelector('#exit').textContent));
    assert.ok((await terminalRows()).includes('a + b = 22'));
  });
});

describe('a step that reads a key', () => {
  test('waits for a key typed into the terminal, then ends on the next line', async () => {
    const r = await compileInPage('PROGRAM k;\r\nVAR c : CHAR;\r\nBEGIN\r\n  READ(c);\r\n  WRITE(c);\r\nEND.\r\n');
    assert.equal(r.exitCode, 0, r.console);
    await page.click('#step');
    const waits = () => page.$eval('#machine', (e) => e.textContent.includes('ждёт клавишу'));
    for (let k = 0; k < 500 && !(await waits()); ++k) await page.click('#step');
    assert.ok(await waits());
    const before = await page.evaluate(() => window.pas86.runner.state());
    await page.keyboard.press('z');
    await page.waitForFunction(() => !document.querySelector('#machine').textContent.includes('ждёт клавишу'));
    const after = await page.evaluate(() => window.pas86.runner.state());
    assert.notEqual(after.listingLine, before.listingLine);
    // READ takes the line up to its Enter.
    await page.click('#continue');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /код возврата 0/.test(document.querySelector('#exit').textContent));
    assert.deepEqual((await terminalRows()).filter((row) => row !== ''), ['z', 'z']);
  });
});

describe('speed', () => {
  test('compiling and assembling an example, and the machine on bench/loops.pas', async (t) => {
    for (const name of examples) {
      const text = decodeText(readFileSync(join(examplesDir, `${name}.pas`)));
      const times = [];
      for (let k = 0; k < 7; ++k) {
        await compileInPage(text);
        const tm = await page.evaluate(() => window.pas86.timings());
        times.push(tm.compile + tm.assemble);
      }
      times.sort((a, b) => a - b);
      t.diagnostic(`${name}: compile and assemble ${times[3].toFixed(1)} ms (median of 7)`);
    }
    const loops = readFileSync(join(root, 'bench/loops.pas'));
    const r = await compileInPage(cp866ToText(loops));
    assert.equal(r.exitCode, 0);
    const run = await page.evaluate(() => window.pas86.run(''));
    assert.equal(run.exitCode, 0);
    const dir = mkdtempSync(join(tmpdir(), 'pas86-web-'));
    try {
      writeFileSync(join(dir, 'EndFil.asm'), Buffer.from(r.listingBytes));
      execFileSync(join(nativeDir, 'asm86'), ['-o', 'LOOPS.EXE', 'EndFil.asm'], { cwd: dir });
      const t0 = performance.now();
      const native = spawnSync(join(nativeDir, 'dos86'), ['--screen=raw', 'LOOPS.EXE'], { cwd: dir });
      const nativeMs = performance.now() - t0;
      assert.equal(native.status, 0);
      assert.equal(run.screen, cp866ToText(native.stdout));
      const inPage = run.instructions / run.milliseconds / 1000;
      const nat = run.instructions / nativeMs / 1000;
      t.diagnostic(
        `loops.pas: ${run.instructions} instructions; page ${run.milliseconds.toFixed(0)} ms = ${inPage.toFixed(1)} ` +
          `million a second; native dos86 ${nativeMs.toFixed(0)} ms = ${nat.toFixed(1)} million; ratio ${(inPage / nat).toFixed(2)}`,
      );
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('downloads', () => {
  async function download(button, name, dir) {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
    await page.click(button);
    const path = join(dir, name);
    for (let k = 0; k < 100 && !existsSync(path); ++k) await new Promise((r) => setTimeout(r, 50));
    await new Promise((r) => setTimeout(r, 100));
    return readFileSync(path);
  }

  test('EndFil.asm, String.txt and EndFil.exe are the native tools\' files', async () => {
    const bytes = readFileSync(join(examplesDir, 'strings.pas'));
    const native = compileNatively(bytes);
    await compileInPage(decodeText(bytes));
    const dir = mkdtempSync(join(tmpdir(), 'pas86-web-'));
    try {
      assert.ok((await download('#save-asm', 'EndFil.asm', dir)).equals(native.listing));
      assert.equal((await download('#save-tokens', 'String.txt', dir)).toString('latin1'), native.tokens);
      writeFileSync(join(dir, 'native.asm'), native.listing);
      execFileSync(join(nativeDir, 'asm86'), ['-o', 'native.exe', 'native.asm'], { cwd: dir });
      assert.ok((await download('#save-exe', 'EndFil.exe', dir)).equals(readFileSync(join(dir, 'native.exe'))));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('programs with errors', () => {
  // The source, the message the console ends with and the source line the editor marks.
  const cases = [
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := 1 $ 2;\r\nEND.\r\n', 'Ошибка 12 ! Недопустимый символ ! 4', 4],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := 1;\r\n  b := 2;\r\nEND.\r\n', 'Ошибка 15 ! Неизвестный идентификатор ! 5', 5],
    ["PROGRAM p;\r\nBEGIN\r\n  WRITE('привет);\r\nEND.\r\n", 'Ошибка 9  ! Незакрытый литерал ! 3', 3],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a = 1;\r\nEND.\r\n', 'Ошибка 18 ! ":=" отсутствует ! 4', 4],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n', 'Ошибка 25 ! Конец файла отсутствует !', null],
    // A character that code page 866 does not have is refused with its line.
    ["PROGRAM p;\r\nBEGIN\r\n  WRITE('5 €');\r\nEND.\r\n", 'Ошибка 12 ! Недопустимый символ ! 3', 3],
  ];
  for (const [source, message, line] of cases) {
    test(message, async () => {
      const native = compileNatively(Buffer.from(source, 'utf8'));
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
      const native = compileNatively(Buffer.from(source, 'utf8'));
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

// The text of the editor as the compiler reads it.
const editorText = () => page.evaluate(() => window.pas86.editorText());

async function waitState(pattern) {
  await page.waitForFunction((p) => new RegExp(p).test(document.querySelector('#state').textContent), { timeout: 10000 }, pattern);
}

describe('nothing lost', () => {
  const edit = '/* моя правка */';

  test('the text is kept over a reload', async () => {
    await compileInPage(cp866ToText(readFileSync(join(examplesDir, 'sum.pas'))));
    await page.click('#source .cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    await page.keyboard.type(edit);
    await page.reload();
    await page.waitForFunction(() => window.pas86 !== undefined);
    await page.evaluate(() => window.pas86.opened);
    assert.ok((await editorText()).endsWith(edit), await editorText());
  });

  test('an example chosen over edits asks first', async () => {
    const before = await editorText();
    assert.ok(before.endsWith(edit));
    let asked = null;
    page.once('dialog', (d) => {
      asked = d.message();
      d.dismiss();
    });
    await page.select('#examples', 'hello.pas');
    assert.match(asked ?? '', /Заменить/);
    assert.equal(await editorText(), before);
    page.once('dialog', (d) => d.accept());
    await page.select('#examples', 'hello.pas');
    assert.equal(await editorText(), decodeText(readFileSync(join(examplesDir, 'hello.pas'))).replace(/\r?\n/g, '\r\n'));
    // An example over an unchanged example does not ask.
    await page.select('#examples', 'sum.pas');
    assert.ok((await editorText()).startsWith('PROGRAM sum'));
  });

  // A program with Cyrillic text, as a DOS editor saves it and as a UTF-8 editor does.
  const cyrillic = "PROGRAM ru;\r\nBEGIN\r\n  WRITELN('Привет, мир');\r\nEND.\r\n";
  for (const [form, bytes] of [
    ['code page 866', Buffer.from(textToCp866(cyrillic))],
    ['UTF-8', Buffer.from(cyrillic, 'utf8')],
  ]) {
    test(`«Открыть» reads a ${form} file as the compiler does`, async () => {
      const dir = mkdtempSync(join(tmpdir(), 'pas86-web-'));
      try {
        writeFileSync(join(dir, 'ru.pas'), bytes);
        const native = compileNatively(bytes);
        assert.equal(native.exitCode, 0, native.console);
        const input = await page.$('#open-file');
        await input.uploadFile(join(dir, 'ru.pas'));
        await page.waitForFunction((t) => window.pas86.editorText() === t, {}, cyrillic);
        await page.waitForFunction(() => /скомпилировано/.test(document.querySelector('#status').textContent));
        assert.equal(await page.$eval('#console', (e) => e.textContent), native.console);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }

  test('«Сохранить» gives NAME.pas in code page 866 with CR LF', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'pas86-web-'));
    try {
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
      await page.click('#save');
      const path = join(dir, 'ru.pas');
      for (let k = 0; k < 100 && !existsSync(path); ++k) await new Promise((r) => setTimeout(r, 50));
      await new Promise((r) => setTimeout(r, 100));
      const saved = readFileSync(path);
      assert.ok(saved.equals(Buffer.from(textToCp866(cyrillic))), cp866ToText(saved));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('«Ссылка» gives an address that opens the program', async () => {
    const text = cp866ToText(readFileSync(join(examplesDir, 'multiply.pas'))).replace(/\r?\n/g, '\r\n');
    await compileInPage(text);
    await page.click('#share');
    await page.waitForFunction(() => location.hash.startsWith('#z='));
    const link = await page.evaluate(() => location.href);
    assert.ok(link.length < text.length * 2, `${link.length} characters`);
    const other = await browser.newPage();
    try {
      await other.goto(link);
      await other.waitForFunction(() => window.pas86 !== undefined);
      await other.evaluate(() => window.pas86.opened);
      assert.equal(await other.evaluate(() => window.pas86.editorText()), text);
    } finally {
      await other.close();
    }
    await page.evaluate(() => history.replaceState(null, '', location.href.split('#')[0]));
  });
});

// The memory of the page's renderer process, in MB (its resident set).
function rendererMegabytes() {
  const out = execFileSync('ps', ['-eo', 'rss=,args=']).toString();
  const dir = browser.process().spawnargs.find((a) => a.startsWith('--user-data-dir='));
  const sizes = out
    .split('\n')
    .filter((l) => l.includes('--type=renderer') && (!dir || l.includes(dir)))
    .map((l) => Number(l.trim().split(/\s+/)[0]) / 1024);
  return Math.max(0, ...sizes);
}

describe('programs under control', () => {
  // A FOR loop counts on the stack: two of them nested run for the best part of an hour.
  const loops = (body) =>
    `PROGRAM e;\r\nVAR a, b : INTEGER;\r\nBEGIN\r\n  FOR a := 1 TO 30000 DO BEGIN\r\n    FOR b := 1 TO 30000 DO BEGIN\r\n${body}    END;\r\n  END;\r\nEND.\r\n`;
  const endless = loops('      a := a;\r\n');
  const printing = loops("      WRITELN('строка без конца');\r\n");
  const prompt = "PROGRAM q;\r\nVAR n : INTEGER;\r\nBEGIN\r\n  WRITE('Введите число: ');\r\n  READ(n);\r\n  WRITELN(n * 2);\r\nEND.\r\n";

  test('Стоп ends an endless loop at once', async () => {
    assert.equal((await compileInPage(endless)).exitCode, 0);
    await page.click('#run');
    await waitState('Выполняется');
    await new Promise((r) => setTimeout(r, 500));
    assert.match(await page.$eval('#state', (e) => e.textContent), /Выполняется/);
    const t0 = performance.now();
    await page.click('#stop');
    await waitState('Остановлена');
    assert.ok(performance.now() - t0 < 1000);
    assert.equal(await page.evaluate(() => window.pas86.runner.mode()), 'ended');
  });

  test('Стоп ends a printing loop; the memory stays bounded and the next prompt shows', async (t) => {
    assert.equal((await compileInPage(printing)).exitCode, 0);
    const before = rendererMegabytes();
    const heapBefore = (await page.metrics()).JSHeapUsedSize / 2 ** 20;
    await page.click('#run');
    let peak = 0;
    for (let k = 0; k < 20; ++k) {
      await new Promise((r) => setTimeout(r, 500));
      peak = Math.max(peak, rendererMegabytes());
    }
    const heap = (await page.metrics()).JSHeapUsedSize / 2 ** 20;
    const figures =
      `printing loop for 10 s: renderer memory ${before.toFixed(0)} MB before, ${peak.toFixed(0)} MB at peak; ` +
      `JS heap ${heapBefore.toFixed(0)} MB before, ${heap.toFixed(0)} MB after`;
    t.diagnostic(figures);
    console.log(figures);
    // Unbounded, the terminal's queue and the kept text grew the tab by gigabytes in this time; a copy of
    // the text for every line written, the kept text as chains of one-character strings and the terminal
    // fed as fast as the machine printed grew it by some 170 MB; now it grows by some 50 to 70 MB.
    assert.ok(peak - before < 150 && heap - heapBefore < 60, figures);
    // The page answers while the program prints.
    const answer = await page.evaluate(() => new Promise((r) => setTimeout(() => r(performance.now()), 0)));
    assert.ok(answer > 0);
    assert.ok((await terminalRows()).includes('строка без конца'));
    await page.click('#stop');
    await waitState('Остановлена кнопкой');
    const stopped = await terminalRows();
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await terminalRows(), stopped);
    // The next program's prompt is not buried by the last one's output.
    await compileInPage(prompt);
    await page.click('#run');
    await waitState('Ждёт клавишу');
    await new Promise((r) => setTimeout(r, 300));
    const rows = await terminalRows();
    assert.equal(rows[0], 'Введите число:');
    assert.ok(!rows.includes('строка без конца'));
    await page.keyboard.type('21\r');
    await waitState('Завершена, код возврата 0');
    assert.ok((await terminalRows()).includes('42'));
  });

  test('Запустить after an edit runs the new text', async () => {
    await compileInPage("PROGRAM a;\r\nBEGIN\r\n  WRITELN('старый');\r\nEND.\r\n");
    const at = await page.evaluate(() => {
      const line = document.querySelectorAll('#source .cm-line')[2];
      const r = line.getBoundingClientRect();
      return { x: r.left + 20, y: r.top + r.height / 2 };
    });
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('End');
    await page.keyboard.type(" WRITELN('новый');");
    await page.click('#run');
    await waitState('Завершена');
    const rows = (await terminalRows()).filter((r) => r !== '');
    assert.deepEqual(rows, ['старый', 'новый']);
  });

  test('the 25th row of the screen is visible at 1024x768 and above', async () => {
    const lines = Array.from({ length: 24 }, (_, k) => `  WRITELN('строка ${k + 1}');\r\n`).join('');
    await compileInPage(`PROGRAM r;\r\nBEGIN\r\n${lines}  WRITE('последняя');\r\nEND.\r\n`);
    try {
      for (const [width, height] of [
        [1024, 768],
        [1280, 720],
        [1366, 768],
      ]) {
        await page.setViewport({ width, height });
        await page.click('#run');
        await waitState('Завершена');
        await new Promise((r) => setTimeout(r, 200));
        const seen = await page.evaluate(() => {
          const rows = document.querySelectorAll('#screen .xterm-rows > div');
          const row = rows[24].getBoundingClientRect();
          const panel = document.querySelector('#screen').getBoundingClientRect();
          return { text: rows[24].textContent.trim(), bottom: row.bottom, panel: panel.bottom, inner: innerHeight, right: rows[24].getBoundingClientRect().right, panelRight: panel.right };
        });
        assert.equal(seen.text, 'последняя');
        assert.ok(seen.bottom <= seen.panel && seen.bottom <= seen.inner, `${width}x${height}: ${JSON.stringify(seen)}`);
        assert.ok(seen.right <= seen.panelRight + 1, `${width}x${height}: ${JSON.stringify(seen)}`);
      }
    } finally {
      await page.setViewport({ width: 1600, height: 1000 });
    }
  });

  test('a narrow page brings the screen into view on a run', async () => {
    await page.setViewport({ width: 400, height: 800 });
    try {
      await compileInPage(prompt);
      await page.evaluate(() => scrollTo(0, 0));
      await page.click('#run');
      await waitState('Ждёт клавишу');
      const top = await page.$eval('#screen', (e) => e.getBoundingClientRect().top);
      assert.ok(top >= 0 && top < 800, String(top));
      await page.evaluate(() => window.pas86.stop());
    } finally {
      await page.setViewport({ width: 1600, height: 1000 });
    }
  });
});

describe('the debugger', () => {
  // Every type the generated program keeps, each given a value on a line of its own.
  const source =
    'PROGRAM v;\r\nVAR i : INTEGER; b : BYTE; c : CHAR; s : STRING;\r\n' +
    '    a : ARRAY[3] OF INTEGER; t : ARRAY[2] OF STRING; w : ARRAY[2] OF CHAR;\r\nBEGIN\r\n' +
    "  i := 0 - 7;\r\n  b := 200;\r\n  c := 'Ж';\r\n  s := 'Привет';\r\n  a[2] := 1000;\r\n" +
    "  t[1] := 'да';\r\n  w[2] := 'q';\r\n  WRITELN(i, ' ', b, ' ', c, ' ', s);\r\nEND.\r\n";

  test('breakpoints stop on their lines with every variable decoded by its type', async () => {
    const r = await page.evaluate((s) => window.pas86.debug(s, { breakpoints: [9, 12] }), source);
    assert.equal(r.exitCode, 0);
    assert.equal(r.screen, '-7 -56 Ж Привет\r\n');
    assert.deepEqual(
      r.stops.map((s) => s.line),
      [9, 12],
    );
    // A BYTE shows as WRITE prints it, signed.
    assert.deepEqual(r.stops[0].variables, { i: -7, b: -56, c: 'Ж', s: 'Привет', a: [0, 0, 0], t: ['', ''], w: ['\0', '\0'] });
    assert.deepEqual(r.stops[1].variables, { i: -7, b: -56, c: 'Ж', s: 'Привет', a: [0, 1000, 0], t: ['да', ''], w: ['\0', 'q'] });
  });

  test('a gutter click sets a breakpoint; Шаг goes one source line; changed values are marked', async () => {
    await compileInPage(source);
    const gutter = await page.$$('#source .cm-lineNumbers .cm-gutterElement');
    // The first gutter element is the spacer that sizes the gutter.
    const lineSeven = await page.evaluate(() => {
      const els = Array.from(document.querySelectorAll('#source .cm-lineNumbers .cm-gutterElement'));
      const e = els.find((x) => x.textContent === '7');
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    assert.ok(gutter.length > 0);
    await page.mouse.click(lineSeven.x, lineSeven.y);
    assert.equal(await page.$$eval('#source .cm-bp', (b) => b.length), 1);
    await page.click('#run');
    await waitState('Пауза: строка 7');
    const value = (name) => page.$eval(`#variables tr[data-name="${name}"] td.value`, (e) => [e.textContent, e.classList.contains('changed')]);
    // The first stop has no earlier one to differ from.
    assert.deepEqual(await value('b'), ['-56', false]);
    await page.click('#step-line');
    await waitState('Пауза: строка 8');
    assert.deepEqual(await value('c'), ["'Ж'", true]);
    assert.deepEqual(await value('b'), ['-56', false]);
    // F8 is the same step, F4 runs to the cursor's line.
    await page.keyboard.press('F8');
    await waitState('Пауза: строка 9');
    await page.evaluate(() => {
      const e = document.querySelectorAll('#source .cm-line')[10];
      const r = e.getBoundingClientRect();
      window.__at = { x: r.left + 10, y: r.top + r.height / 2 };
    });
    const at = await page.evaluate(() => window.__at);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('F4');
    await waitState('Пауза: строка 11');
    assert.deepEqual(await value('t'), ["('да', '')", true]);
    await page.keyboard.down('Control');
    await page.keyboard.press('F2');
    await page.keyboard.up('Control');
    await waitState('Остановлена');
    // The breakpoint goes as it came.
    await page.mouse.click(lineSeven.x, lineSeven.y);
    assert.equal(await page.$$eval('#source .cm-bp', (b) => b.length), 0);
  });
});

describe('keys and help', () => {
  test('Ctrl+Enter compiles without a line break; Alt+F8 steps one instruction; the help names the panels', async () => {
    await compileInPage(cp866ToText(readFileSync(join(examplesDir, 'hello.pas'))));
    const text = await editorText();
    await page.click('#source .cm-content');
    await page.keyboard.type(' ');
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => /скомпилировано/.test(document.querySelector('#status').textContent));
    assert.equal((await editorText()).length, text.length + 1);
    await page.keyboard.down('Alt');
    await page.keyboard.press('F8');
    await page.keyboard.up('Alt');
    await waitState('Пауза');
    assert.equal(await page.evaluate(() => window.pas86.runner.mode()), 'paused');
    await page.evaluate(() => window.pas86.stop());
    assert.match(await page.$eval('#run', (e) => e.title), /Ctrl\+F9/);
    await page.click('#help');
    const help = await page.$eval('#help-panel', (e) => (e.hidden ? '' : e.textContent));
    for (const word of ['Исходный текст', 'Листинг', 'Экран', 'Переменные', 'Машина', 'F7', 'Ctrl+F2', '/usr/share/doc/pas86/ru/', 'student.md', 'teacher.md']) assert.ok(help.includes(word), word);
    await page.click('#help-close');
  });
});

describe('the error token and long lines', () => {
  // The source, the token the editor marks.
  for (const [source, token] of [
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := 1;\r\n  b := 2;\r\nEND.\r\n', 'b'],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a = 1;\r\nEND.\r\n', '='],
    ['PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := 1 $ 2;\r\nEND.\r\n', '$'],
  ]) {
    test(`the error stops at «${token}»`, async () => {
      await compileInPage(source);
      assert.deepEqual(await page.$$eval('#source .cm-error-token', (ts) => ts.map((t) => t.textContent)), [token]);
    });
  }

  test('the text beyond column 255 is shown as not read', async () => {
    const long = `  a := 1; ${' '.repeat(245)}/* за краем */\r\n`;
    await compileInPage(`PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n${long}END.\r\n`);
    const unread = await page.$$eval('#source .cm-unread', (ts) => ts.map((t) => t.textContent).join(''));
    assert.equal(unread, long.slice(255).replace('\r\n', ''));
  });
});

describe('opening the page', () => {
  // Ready is the moment the compile worker holds the compiled module and the editor has drawn its first
  // frame, counted from the start of the navigation, on a processor made four times slower.
  test('the page is ready to compile soon after it opens on a slow processor', async () => {
    const other = await browser.newPage();
    try {
      await other.setViewport({ width: 1600, height: 1000 });
      const cdp = await other.createCDPSession();
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      await other.goto(pathToFileURL(pagePath).href);
      await other.waitForFunction(() => window.pas86 !== undefined);
      const ready = await other.evaluate(() => window.pas86.ready);
      const opened = await other.evaluate(async () => {
        await window.pas86.opened;
        return performance.now();
      });
      const figures = `at 4x CPU throttling: ready to compile ${ready.toFixed(0)} ms, first compile shown ${opened.toFixed(0)} ms after navigation start`;
      console.log(figures);
      // A generous bound: what it guards is that nothing slow (the module compiled on the page, the
      // terminal made) comes back before the page can compile.
      assert.ok(ready < 3000, figures);
    } finally {
      await other.close();
    }
  });
});

describe('a responsive page while compiling', () => {
  test('a timer keeps firing during a compile of 20,000 lines', async () => {
    const source = `PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n${'  a := a + 1;\r\n'.repeat(20000)}END.\r\n`;
    const r = await page.evaluate(async (s) => {
      let at = performance.now();
      let longest = 0;
      let ticks = 0;
      const timer = setInterval(() => {
        const now = performance.now();
        longest = Math.max(longest, now - at);
        at = now;
        ++ticks;
      }, 10);
      const t0 = performance.now();
      await window.pas86.compile(s);
      const took = performance.now() - t0;
      await new Promise((done) => setTimeout(done, 30));
      clearInterval(timer);
      return { longest, ticks, took };
    }, source);
    console.log(`compile of 20,000 lines: ${r.took.toFixed(0)} ms, longest pause of the page ${r.longest.toFixed(0)} ms, ${r.ticks} timer ticks`);
    assert.ok(r.longest < 1000, `${r.longest} ms`);
    assert.ok(r.ticks > r.took / 100);
  });
});

describe('a compile superseded', () => {
  test('a compile asked for while a long one runs shows its own result', async () => {
    const long = `PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n${'  a := a + 1;\r\n'.repeat(20000)}END.\r\n`;
    const short = "PROGRAM s;\r\nBEGIN\r\n  WRITELN('коротко');\r\nEND.\r\n";
    const r = await page.evaluate(async (a, b) => {
      const first = window.pas86.compile(a);
      await new Promise((done) => setTimeout(done, 200));
      const t0 = performance.now();
      const second = await window.pas86.compile(b);
      const took = performance.now() - t0;
      const firstResult = await first;
      return { second: second.exitCode, first: firstResult.tokens === second.tokens, took, run: (await window.pas86.run('')).screen };
    }, long, short);
    assert.equal(r.second, 0);
    // The superseded compile's caller gets the newest result.
    assert.ok(r.first);
    assert.equal(r.run, 'коротко\r\n');
    assert.ok(r.took < 2000, `${r.took} ms`);
  });
});

// The native compiler's recorded events for a source (bytes): pas86 --explain=json.
function explainNatively(sourceBytes) {
  const dir = mkdtempSync(join(tmpdir(), 'pas86-web-'));
  try {
    writeFileSync(join(dir, 'prog.pas'), sourceBytes);
    const r = spawnSync(join(nativeDir, 'pas86'), ['--explain=json', 'prog.pas'], { cwd: dir });
    return r.stdout
      .toString('utf8')
      .split('\n')
      .filter((l) => l)
      .map((l) => JSON.parse(l));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe('the recorded events', () => {
  test('the events of every example are the native compiler\'s and give its files back', async () => {
    for (const name of examples) {
      const bytes = readFileSync(join(examplesDir, `${name}.pas`));
      const { events } = await page.evaluate((s) => window.pas86.explain(s), decodeText(bytes));
      assert.deepEqual(events, explainNatively(bytes), name);
      const native = compileNatively(bytes);
      const lexical = events.filter((e) => e.kind === 'token' && e.phase === 'lexical').map((e) => e.code);
      assert.equal(lexical.join(''), native.tokens, name);
      const listing = events.filter((e) => e.kind === 'emit').map((e) => `${e.text}\r\n`).join('');
      assert.ok(Buffer.from(textToCp866(listing)).equals(native.listing), name);
    }
  });

});

describe('«Как работает компилятор»', () => {
  // The replay of sum.pas: where it stands, what it shows.
  const shown = () =>
    page.evaluate(() => ({
      position: window.pas86.explainMode.position(),
      now: document.querySelector('#explain-now').textContent,
      stack: Array.from(document.querySelectorAll('#explain-stack li')).map((l) => l.textContent),
      lines: Array.from(document.querySelectorAll('#explain-listing .ll')).filter((l) => !l.hidden).length,
      own: Array.from(document.querySelectorAll('#explain-listing .ll.explain-own .ltx')).map((l) => l.textContent),
      names: Array.from(document.querySelectorAll('#explain-tables tr')).filter((r) => !r.hidden).length,
      source: Array.from(document.querySelectorAll('#source .cm-explain, #source .cm-explain-lexical')).map((e) => e.textContent).join(''),
      token: Array.from(document.querySelectorAll('#tokens .tok.explain-current')).map((t) => t.textContent),
    }));

  let events;
  before(async () => {
    const text = cp866ToText(readFileSync(join(examplesDir, 'sum.pas')));
    ({ events } = await page.evaluate((s) => window.pas86.explain(s), text));
    await page.click('#explain-open');
  });
  after(async () => {
    await page.evaluate(() => window.pas86.explainMode.close());
  });

  test('steps forward and back from the beginning through the lexical phase', async () => {
    assert.equal(await page.$eval('#explain', (e) => e.hidden), false);
    await page.evaluate(() => window.pas86.explainMode.go(0));
    assert.equal((await shown()).position, 0);
    await page.click('#explain-forward');
    let s = await shown();
    assert.equal(s.position, 1);
    assert.match(s.now, /PROGRAM.*S1/);
    assert.equal(s.source, 'PROGRAM');
    assert.deepEqual(s.token, ['S1']);
    await page.click('#explain-forward');
    await page.click('#explain-forward');
    s = await shown();
    assert.equal(s.names, 1, 'the identifier sum entered');
    assert.equal(s.source, 'sum');
    await page.click('#explain-back');
    await page.click('#explain-back');
    s = await shown();
    assert.equal(s.position, 1);
    assert.equal(s.names, 0);
  });

  test('the stack at a chosen event, from CompileBody down', async () => {
    const i = events.findIndex((e) => e.kind === 'enter' && e.procedure === 'CompilePlainVariable');
    await page.$eval('#explain-slider', (e, v) => {
      e.value = String(v);
      e.dispatchEvent(new Event('input'));
    }, i + 1);
    const s = await shown();
    assert.equal(s.position, i + 1);
    assert.deepEqual(s.stack.slice(0, 2), ['CompileBody', 'CompileStatement']);
    assert.equal(s.stack.at(-1), 'CompilePlainVariable');
    assert.ok(s.stack.includes('CompileExpression'));
    assert.equal(s.lines, events.slice(0, i + 1).filter((e) => e.kind === 'emit').length);
  });

  test('a click on a listing line jumps to its writing, with its procedure\'s lines marked', async () => {
    await page.evaluate((n) => window.pas86.explainMode.go(n), events.length);
    const n = events.filter((e) => e.kind === 'emit').findIndex((e) => /^\t\tadd\s+ax,bx/.test(e.text));
    assert.ok(n >= 0);
    await page.click(`#explain-listing .ll[data-n="${n}"]`);
    const i = events.findIndex((e) => e.kind === 'emit' && e.number === n + 1);
    const s = await shown();
    assert.equal(s.position, i + 1);
    assert.equal(s.lines, n + 1, 'the listing as it stood then');
    assert.ok(s.own.some((l) => /^\t\tadd\s+ax,bx/.test(l)));
    assert.equal(s.stack.at(-1), 'CompileExpression');
    assert.match(s.now, /CompileExpression пишет строку/);
  });

  test('a click on a token jumps to its reading by the syntax phase', async () => {
    const tokens = await page.$$eval('#tokens .tok', (ts) => ts.map((t) => t.textContent));
    const k = tokens.indexOf('L3');
    await page.click(`#tokens .tok[data-k="${k}"]`);
    const s = await shown();
    const e = events[s.position - 1];
    assert.equal(e.kind, 'token');
    assert.equal(e.phase, 'syntax');
    assert.equal(e.code, 'L3');
    assert.equal(s.source, "'a + b = '");
    assert.deepEqual(s.token, ['L3']);
    assert.ok(s.stack.includes('CompileWrite'));
  });

  test('play runs to the end and pauses', async () => {
    await page.evaluate(() => window.pas86.explainMode.go(0));
    await page.select('#explain-speed', '5');
    await page.click('#explain-play');
    await page.waitForFunction((n) => window.pas86.explainMode.position() === n, { timeout: 20000 }, events.length);
    assert.equal(await page.$eval('#explain-play', (b) => b.textContent), 'Пуск');
    const s = await shown();
    assert.equal(s.lines, events.filter((e) => e.kind === 'emit').length);
    assert.deepEqual(s.stack, []);
  });
});
