// The explorer page: the source, its tokens, its listing and the running program, with the links between
// them.
import '@xterm/xterm/css/xterm.css';
import './page.css';
import { createEditor } from './editor.js';
import { compileBytes } from './compiler.js';
import { encodeSource, lineOfOffset, offsetOf } from './source.js';
import { createRunner } from './runner.js';

/* global PAS86_EXAMPLES */
const examples = PAS86_EXAMPLES;
const $ = (id) => document.getElementById(id);

const kClassNames = { S: 'служебное слово', R: 'разделитель', I: 'идентификатор', H: 'число', L: 'литерал' };
const kTableTitles = { I: 'Идентификаторы', H: 'Числа', L: 'Литералы' };
// A long program's tokens and listing are shown up to this many; the files themselves are whole.
const kShownTokens = 20000;
const kShownLines = 20000;

// What the last compile produced, with the source it compiled.
let last = null;

const editor = createEditor($('source'), {
  onClickOffset: (offset) => linkFromSource(offset),
  onHoverOffset: (offset) => hoverFromSource(offset),
  onChange: () => {
    if (last && !last.stale) {
      last.stale = true;
      setStatus('Текст изменён: нажмите «Компилировать», чтобы обновить лексемы и листинг.');
    }
  },
});

const runner = createRunner({
  screen: $('screen'),
  machine: $('machine'),
  exit: $('exit'),
  onStop: (state) => markStep(state),
  setButtons: () => setRunButtons(),
});

function setStatus(text) {
  $('status').textContent = text;
}

function element(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// The token file split into its tokens: a class letter and a number, or the line mark "#".
function parseTokens(text) {
  const tokens = [];
  let k = 0;
  let line = 1;
  for (let i = 0; i < text.length; ) {
    if (text[i] === '#') {
      tokens.push({ text: '#', line });
      ++line;
      ++i;
      continue;
    }
    let j = i + 1;
    while (j < text.length && text[j] >= '0' && text[j] <= '9') ++j;
    tokens.push({ text: text.slice(i, j), cls: text[i], number: Number(text.slice(i + 1, j)), k: k++, line });
    i = j;
  }
  return tokens;
}

function lexemeRange(span) {
  const from = offsetOf(last.source, span.line, span.first);
  const to = offsetOf(last.source, span.line, span.last + 1);
  return { from, to };
}

function lexemeText(span) {
  const r = lexemeRange(span);
  return last.positionText.slice(r.from, r.to);
}

function renderTokens() {
  const box = $('tokens');
  box.replaceChildren();
  const fragment = document.createDocumentFragment();
  let row = null;
  last.tokenElements = [];
  for (const t of last.tokens.slice(0, kShownTokens)) {
    if (!row) {
      row = element('div', 'trow');
      row.append(element('span', 'tln', String(t.line)));
    }
    if (t.cls === undefined) {
      row.append(element('span', 'teol', '#'));
      fragment.append(row);
      row = null;
      continue;
    }
    const e = element('span', `tok t${t.cls}`, t.text);
    e.dataset.k = t.k;
    const span = last.spans[t.k];
    if (span) {
      e.title = `${kClassNames[t.cls] ?? t.cls} № ${t.number}: ${lexemeText(span)} (строка ${span.line})`;
    }
    last.tokenElements[t.k] = e;
    row.append(e);
  }
  if (row) fragment.append(row);
  if (last.tokens.length > kShownTokens) fragment.append(element('div', 'more', `… показаны первые ${kShownTokens} из ${last.tokens.length}`));
  box.append(fragment);
}

function renderTables() {
  const box = $('tables');
  box.replaceChildren();
  const tables = { I: [], H: [], L: [] };
  for (const t of last.tokens) {
    const span = last.spans[t.k];
    if (!tables[t.cls] || !span || tables[t.cls][t.number]) continue;
    tables[t.cls][t.number] = lexemeText(span);
  }
  for (const cls of ['I', 'H', 'L']) {
    const table = element('table', 'names');
    table.append(element('caption', null, `${kTableTitles[cls]} (${cls})`));
    tables[cls].forEach((text, n) => {
      if (text === undefined) return;
      const tr = element('tr');
      tr.append(element('td', 'num', String(n)), element('td', null, text));
      table.append(tr);
    });
    box.append(table);
  }
  const vars = element('table', 'vars');
  vars.append(element('caption', null, 'Переменные'));
  const head = element('tr');
  for (const h of ['№', 'имя', 'тип', 'элемент', 'байт', 'число']) head.append(element('th', null, h));
  vars.append(head);
  last.vars.forEach((v, i) => {
    const tr = element('tr');
    const type = v.type === '@@arr@@' ? 'ARRAY' : v.type;
    for (const cell of [i + 1, v.name, type, v.elemType, v.elemSize, v.elemCount || ''])
      tr.append(element('td', null, String(cell)));
    vars.append(tr);
  });
  box.append(vars);
}

function renderListing() {
  const box = $('listing');
  box.replaceChildren();
  const fragment = document.createDocumentFragment();
  const lines = last.result.listing.split('\r\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  last.listingElements = lines.slice(0, kShownLines).map((text, i) => {
    const e = element('div', 'll');
    e.dataset.i = i;
    e.append(element('span', 'lno', String(i + 1)), element('span', 'ltx', text));
    fragment.append(e);
    return e;
  });
  if (lines.length > kShownLines) fragment.append(element('div', 'more', `… показаны первые ${kShownLines} из ${lines.length} строк`));
  box.append(fragment);
}

function markSourceClasses() {
  // The lexemes in the order of the source, for finding the token at a position.
  last.lexemes = [];
  for (const t of last.tokens.slice(0, kShownTokens)) {
    const span = last.spans[t.k];
    if (span) last.lexemes.push({ ...lexemeRange(span), t });
  }
  editor.mark(
    'classes',
    last.lexemes.map((l) => ({ from: l.from, to: l.to, cls: `cm-t${l.t.cls}` })),
  );
}

// The line named by the compiler's error message, if it names one.
function errorLine(consoleText) {
  const m = /Ошибка\s+\d+\s*!.*!\s*(\d+)\s*$/m.exec(consoleText);
  return m ? Number(m[1]) : null;
}

let linked = [];
function clearLinked() {
  for (const e of linked) e.classList.remove('linked');
  linked = [];
}

// Marks source line `line` and the listing lines its compilation wrote.
function linkLine(line, scrollListing, scrollSource) {
  clearLinked();
  const from = offsetOf(last.source, line, 1);
  editor.mark('linked', [{ from, cls: 'cm-linked', line: true }], scrollSource ? from : null);
  last.listingMap.forEach((l, i) => {
    if (l !== line || !last.listingElements[i]) return;
    last.listingElements[i].classList.add('linked');
    linked.push(last.listingElements[i]);
  });
  if (scrollListing && linked.length) linked[0].scrollIntoView({ block: 'center' });
  for (const t of last.tokens)
    if (t.line === line && last.tokenElements[t.k]) {
      last.tokenElements[t.k].classList.add('linked');
      linked.push(last.tokenElements[t.k]);
    }
}

function tokenAt(offset) {
  let lo = 0;
  let hi = last.lexemes.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const l = last.lexemes[mid];
    if (offset < l.from) hi = mid - 1;
    else if (offset >= l.to) lo = mid + 1;
    else return l.t;
  }
  return null;
}

function linkFromSource(offset) {
  if (!last || last.stale) return;
  linkLine(lineOfOffset(last.source, offset).line, true, false);
  const t = tokenAt(offset);
  if (t && last.tokenElements[t.k]) last.tokenElements[t.k].scrollIntoView({ block: 'nearest' });
}

let hotToken = null;
function showHot(t) {
  if (hotToken) hotToken.classList.remove('hot');
  hotToken = t ? last.tokenElements[t.k] : null;
  if (hotToken) hotToken.classList.add('hot');
  const span = t && last.spans[t.k];
  editor.mark('hot', span ? [{ ...lexemeRange(span), cls: 'cm-hot' }] : []);
}

function hoverFromSource(offset) {
  if (!last || last.stale) return;
  const t = offset === null ? null : tokenAt(offset);
  if ((t ? last.tokenElements[t.k] : null) !== hotToken) showHot(t);
}

$('tokens').addEventListener('mouseover', (event) => {
  if (!last || last.stale) return;
  const e = event.target.closest('.tok');
  showHot(e ? last.tokens.find((t) => t.k === Number(e.dataset.k)) : null);
});
$('tokens').addEventListener('mouseleave', () => last && !last.stale && showHot(null));
$('tokens').addEventListener('click', (event) => {
  const e = event.target.closest('.tok');
  if (!e || !last || last.stale) return;
  const span = last.spans[Number(e.dataset.k)];
  if (span) editor.mark('hot', [{ ...lexemeRange(span), cls: 'cm-hot' }], lexemeRange(span).from);
});

$('listing').addEventListener('click', (event) => {
  const e = event.target.closest('.ll');
  if (!e || !last || last.stale) return;
  const line = last.listingMap[Number(e.dataset.i)];
  if (line) linkLine(line, false, true);
});

// Compiles one after the other, so that a compile asked for while one runs shows its own result.
let compiling = Promise.resolve();
function compile() {
  const next = compiling.then(compileNow);
  compiling = next.catch(() => {});
  return next;
}

async function compileNow() {
  const text = editor.text();
  const source = encodeSource(text);
  const started = performance.now();
  const result = await compileBytes(source.bytes);
  const compiled = performance.now();
  runner.stop();
  let assembled = null;
  if (result.exitCode === 0) assembled = await runner.load(result.listingBytes);
  const done = performance.now();
  last = {
    text,
    positionText: editor.positionText(),
    source,
    result,
    spans: result.spans,
    listingMap: result.listingMap,
    vars: result.vars,
    tokens: parseTokens(result.tokens),
    stale: false,
  };
  // The editor's marks first: the editor measures its own layout, which is cheaper before the long
  // token and listing panels are filled.
  markSourceClasses();
  const line = errorLine(result.console);
  const errorFrom = line === null ? null : offsetOf(source, line, 1);
  editor.mark('error', errorFrom === null ? [] : [{ from: errorFrom, cls: 'cm-error-line', line: true }], errorFrom);
  editor.mark('step', []);
  $('console').textContent = result.console;
  renderTokens();
  renderTables();
  renderListing();
  last.timings = { compile: compiled - started, assemble: done - compiled };
  last.exe = assembled && assembled.exe;
  $('save-exe').disabled = !last.exe;
  $('save-asm').disabled = result.listingBytes.length === 0;
  $('save-tokens').disabled = false;
  const what = result.exitCode === 0 ? 'скомпилировано' : 'ошибка компиляции';
  let status = `${what}: компиляция ${last.timings.compile.toFixed(1)} мс`;
  if (assembled) status += `, ассемблирование ${last.timings.assemble.toFixed(1)} мс`;
  if (assembled && assembled.error) status += `; ассемблер: ${assembled.error}`;
  setStatus(status);
  setRunButtons();
  return result;
}

function setRunButtons() {
  const ready = Boolean(last && last.exe);
  $('run').disabled = !ready;
  $('step').disabled = !ready;
  $('continue').disabled = !ready || runner.mode() !== 'stepping';
}

// The machine stopped at a step: its listing line and the source line that wrote it.
function markStep(state) {
  for (const e of document.querySelectorAll('.ll.current')) e.classList.remove('current');
  if (!state || state.listingLine === null || !last) {
    editor.mark('step', []);
    return;
  }
  const e = last.listingElements[state.listingLine];
  if (e) {
    e.classList.add('current');
    e.scrollIntoView({ block: 'center' });
  }
  const line = last.listingMap[state.listingLine];
  if (line) {
    const from = offsetOf(last.source, line, 1);
    editor.mark('step', [{ from, cls: 'cm-step', line: true }], from);
  }
}

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = element('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

$('compile').addEventListener('click', () => compile());
$('run').addEventListener('click', () => runner.run());
$('step').addEventListener('click', () => runner.step());
$('continue').addEventListener('click', () => runner.continue());
$('save-asm').addEventListener('click', () => last && download('EndFil.asm', last.result.listingBytes));
$('save-tokens').addEventListener('click', () => last && download('String.txt', new TextEncoder().encode(last.result.tokens)));
$('save-exe').addEventListener('click', () => last && last.exe && download('EndFil.exe', last.exe));

const menu = $('examples');
for (const ex of examples) menu.append(element('option', null, `${ex.name}.pas`));
// An example is shown with the line ends the editor keeps, CR LF, whatever its file has.
const withCrLf = (text) => text.replace(/\r\n|\r|\n/g, '\r\n');
menu.addEventListener('change', () => {
  editor.setText(withCrLf(examples[menu.selectedIndex].source));
  compile();
});
editor.setText(examples.length ? withCrLf(examples[0].source) : '');
compile();

// The script face for tests and for anyone driving the page from the console.
window.pas86 = {
  examples,
  async compile(sourceText) {
    if (typeof sourceText === 'string') editor.setText(sourceText);
    const r = await compile();
    return {
      console: r.console,
      exitCode: r.exitCode,
      tokens: r.tokens,
      listing: r.listing,
      listingBytes: r.listingBytes,
    };
  },
  run: (keys) => runner.runWithKeys(keys ?? ''),
  canRun: () => runner.canRun(),
  timings: () => (last ? last.timings : null),
  runner,
};
