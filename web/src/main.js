// The explorer page: the source, its tokens, its listing and the running program, with the links between
// them.
// The compile worker first: it compiles the module while the rest of the page sets itself up.
import { Superseded, compileInWorker, compilerReady } from './compileclient.js';
import '@xterm/xterm/css/xterm.css';
import './page.css';
import { createEditor } from './editor.js';
import { createExplain } from './explain.js';
import { compileBytes, parseEvents } from './compiler.js';
import { encodeSource, lineOfOffset, offsetOf } from './source.js';
import { createRunner } from './runner.js';
import { showValue } from './variables.js';
import { keepText, keptText, linkOf, programName, readSourceFile, sourceFileBytes, textOfLink, withCrLf } from './work.js';

/* global PAS86_EXAMPLES */
const examples = PAS86_EXAMPLES;
const $ = (id) => document.getElementById(id);

const kClassNames = { S: 'служебное слово', R: 'разделитель', I: 'идентификатор', H: 'число', L: 'литерал' };
const kTableTitles = { I: 'Идентификаторы', H: 'Числа', L: 'Литералы' };
// A long program's tokens and listing are shown up to this many; the files themselves are whole.
const kShownTokens = 20000;
const kShownLines = 20000;
// A worker's stack is smaller than the page's: a short source nested too deeply for the worker is
// compiled again on the page itself, which takes it as deep as the command line does. A long one would
// hold the page too long for that.
const kPageCompileBytes = 256 * 1024;

// What the last compile produced, with the source it compiled.
let last = null;

// The text the editor was last given whole (an example, a file, a link): edits beyond it are the user's.
let baseline = null;
let keepTimer = 0;
const keepNow = () => {
  clearTimeout(keepTimer);
  keepTimer = 0;
  keepText(editor.text());
};

const editor = createEditor($('source'), {
  onClickOffset: (offset) => linkFromSource(offset),
  onHoverOffset: (offset) => hoverFromSource(offset),
  onChange: () => {
    if (!keepTimer) keepTimer = setTimeout(keepNow, 300);
    if (last && !last.stale) {
      last.stale = true;
      setStatus('Текст изменён: «Компилировать», «Запустить» или «Шаг» скомпилируют его заново.');
    }
  },
  onBreakpoints: () => runner.setBreakpoints(editor.breakpoints()),
  onDropFile: (file) => openFile(file),
});
addEventListener('pagehide', keepNow);
addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && keepNow());

const runner = createRunner({
  screen: $('screen'),
  machine: $('machine'),
  exit: $('exit'),
  onStop: (state) => markStep(state),
  onState: (state) => showState(state),
  setButtons: () => setRunButtons(),
});

function showState({ kind, text, detail }) {
  const e = $('state');
  e.textContent = text;
  e.className = `state-${kind}`;
  e.title = detail || '';
  if (kind !== 'running' && kind !== 'idle') showVariables();
  if (kind === 'idle') previousValues = new Map();
}

// The variables panel: every variable of the table with its value at this stop; a value that differs
// from the last stop's is marked.
let previousValues = new Map();
function showVariables() {
  const box = $('variables');
  const vars = runner.variables();
  if (!vars) {
    box.replaceChildren();
    return;
  }
  const table = element('table', 'vars');
  const head = element('tr');
  for (const h of ['имя', 'тип', 'значение']) head.append(element('th', null, h));
  table.append(head);
  const values = new Map();
  for (const v of vars) {
    const shown = showValue(v.value);
    values.set(v.name, shown);
    const tr = element('tr');
    tr.dataset.name = v.name;
    const type = v.type === '@@arr@@' ? `ARRAY[${v.elemCount}] OF ${v.elemType}` : v.type;
    const value = element('td', 'value', shown);
    if (previousValues.has(v.name) && previousValues.get(v.name) !== shown) value.classList.add('changed');
    tr.append(element('td', null, v.name), element('td', null, type), value);
    table.append(tr);
  }
  previousValues = values;
  box.replaceChildren(table);
}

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

// Long panels are filled a part at a time, the page getting its turn between the parts; `alive` tells
// whether the compile they show is still the newest.
const kPart = 2000;
const breath = () => new Promise((resolve) => setTimeout(resolve, 0));

async function renderTokens(alive) {
  const box = $('tokens');
  box.replaceChildren();
  let fragment = document.createDocumentFragment();
  let row = null;
  last.tokenElements = [];
  let n = 0;
  for (const t of last.tokens.slice(0, kShownTokens)) {
    if (++n % kPart === 0) {
      box.append(fragment);
      fragment = document.createDocumentFragment();
      await breath();
      if (!alive()) return;
    }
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

async function renderListing(alive) {
  const box = $('listing');
  box.replaceChildren();
  let fragment = document.createDocumentFragment();
  const lines = last.result.listing.split('\r\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  last.listingElements = [];
  const shown = lines.slice(0, kShownLines);
  for (let i = 0; i < shown.length; ++i) {
    if (i > 0 && i % kPart === 0) {
      box.append(fragment);
      fragment = document.createDocumentFragment();
      await breath();
      if (!alive()) return;
    }
    const e = element('div', 'll');
    e.dataset.i = i;
    e.append(element('span', 'lno', String(i + 1)), element('span', 'ltx', shown[i]));
    fragment.append(e);
    last.listingElements.push(e);
  }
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
  if (explain.isOpen()) {
    explain.jumpToToken(Number(e.dataset.k));
    return;
  }
  const span = last.spans[Number(e.dataset.k)];
  if (span) editor.mark('hot', [{ ...lexemeRange(span), cls: 'cm-hot' }], lexemeRange(span).from);
});

$('listing').addEventListener('click', (event) => {
  const e = event.target.closest('.ll');
  if (!e || !last || last.stale) return;
  const line = last.listingMap[Number(e.dataset.i)];
  if (line) linkLine(line, false, true);
});

// The editor range of the token at which the compiler stopped on line `line`: the syntax phase's current
// token (its first occurrence on the line), or, when the scanner stopped, the word after the last token
// it read on the line.
function errorToken(result, tokens, source, text, line) {
  const stop = result.stop;
  if (stop && stop.token) {
    const t = tokens.find((k) => k.line === line && k.cls !== undefined && (k.text === stop.token || k.text.slice(1) === stop.token));
    const span = t && result.spans[t.k];
    return span && span.line === line ? lexemeRange(span) : null;
  }
  const spans = result.spans.filter((s) => s.line === line);
  const after = spans.length ? spans[spans.length - 1].last + 1 : 1;
  const lineFrom = offsetOf(source, line, 1);
  const lineTo = offsetOf(source, line + 1, 1);
  const rest = text.slice(offsetOf(source, line, after), lineTo);
  const m = /^[ \t]*(\S+)/.exec(rest.replace(/[\r\n]+$/, ''));
  if (!m) return null;
  const from = offsetOf(source, line, after) + m[0].length - m[1].length;
  return lineFrom <= from ? { from, to: from + m[1].length } : null;
}

// A compile supersedes one still running; the caller of a superseded compile gets the newest result.
let latest = null;
let compileCount = 0;
function compile() {
  const next = compileNow(++compileCount).then((r) => r ?? latest);
  latest = next;
  return next;
}

async function compileNow(count) {
  const text = editor.text();
  const source = encodeSource(text);
  const started = performance.now();
  $('state').textContent = 'Компиляция…';
  $('state').className = 'state-compiling';
  let result;
  try {
    result = await compileInWorker(source.bytes, { events: recordEvents() });
  } catch (e) {
    if (e instanceof Superseded) return null;
    throw e;
  }
  if (result.stackExhausted && source.bytes.length <= kPageCompileBytes) {
    result = await compileBytes(source.bytes, { events: recordEvents() });
    if (count !== compileCount) return null;
  }
  const compiled = performance.now();
  runner.unload();
  let assembled = null;
  if (result.exitCode === 0)
    assembled = await runner.load(result.listingBytes, { listingMap: result.listingMap, vars: result.vars });
  else showState({ kind: 'idle', text: 'Не запущена' });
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
  editor.markUnread();
  const line = errorLine(result.console);
  const errorFrom = line === null ? null : offsetOf(source, line, 1);
  const errorMarks = errorFrom === null ? [] : [{ from: errorFrom, cls: 'cm-error-line', line: true }];
  const token = line === null ? null : errorToken(result, last.tokens, source, last.positionText, line);
  if (token) errorMarks.push({ ...token, cls: 'cm-error-token', title: 'Здесь компилятор остановился' });
  editor.mark('error', errorMarks, errorFrom);
  editor.mark('step', []);
  $('variables').replaceChildren();
  $('console').textContent = result.console;
  const alive = () => count === compileCount;
  await breath();
  if (!alive()) return null;
  await renderTokens(alive);
  if (!alive()) return null;
  renderTables();
  await renderListing(alive);
  if (!alive()) return null;
  result.events = result.eventsBytes ? parseEvents(result.eventsBytes) : null;
  explain.load(result.events);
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
  // A changed text is compiled before it runs, so the buttons wait only for a first compile.
  const ready = Boolean(last && (last.exe || last.stale));
  for (const id of ['run', 'step', 'step-line', 'run-to']) $(id).disabled = !ready;
  $('continue').disabled = !ready || runner.mode() !== 'paused';
  $('stop').disabled = runner.mode() !== 'running' && runner.mode() !== 'paused';
}

// The program to run is the editor's text: compiled first when it changed since the last compile.
async function current() {
  if (!last || last.stale || last.text !== editor.text()) await compile();
  return Boolean(last && last.exe && !last.stale);
}

// On a narrow page the panels stand one under another: a run brings the screen into view.
function showScreen() {
  if (matchMedia('(max-width: 900px)').matches) $('screen').scrollIntoView({ block: 'start' });
}

// The editor's line (from 1) as the compiler counts lines.
function sourceLineOfCursor() {
  return editor.cursorLine();
}

async function run() {
  if (!(await current())) return;
  showScreen();
  runner.run();
}
async function runOrContinue() {
  if (runner.mode() === 'paused' && last && last.text === editor.text()) runner.continue();
  else await run();
}
async function stepLine() {
  if (runner.mode() !== 'paused' && !(await current())) return;
  showScreen();
  runner.stepLine();
}
async function stepInstruction() {
  if (runner.mode() !== 'paused' && !(await current())) return;
  runner.step();
}
async function runToCursor() {
  const line = sourceLineOfCursor();
  if (runner.mode() !== 'paused' && !(await current())) return;
  showScreen();
  runner.runTo(line);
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
$('run').addEventListener('click', () => run());
$('step').addEventListener('click', () => stepInstruction());
$('step-line').addEventListener('click', () => stepLine());
$('run-to').addEventListener('click', () => runToCursor());
$('continue').addEventListener('click', () => runner.continue());
$('stop').addEventListener('click', () => runner.stop());
// The replay of the last compile, over the page's own panels. The compiler records its events only
// while the replay is open (or a script asks for them): a long program's events are many.
let eventsAsked = false;
const recordEvents = () => eventsAsked || explain.isOpen();
const explain = createExplain($('explain'), {
  needEvents: () => compile(),
  lexemeRange: (span) => lexemeRange(span),
  tokenElement: (k) => (last && last.tokenElements ? last.tokenElements[k] : null),
  markSource: (ranges, scrollTo) => editor.mark('explain', ranges, scrollTo),
});
$('explain-open').addEventListener('click', () => (explain.isOpen() ? explain.close() : explain.open()));
$('help').addEventListener('click', () => {
  $('help-panel').hidden = !$('help-panel').hidden;
});
$('help-close').addEventListener('click', () => {
  $('help-panel').hidden = true;
});

// Keys as the classic Pascal environments have them; none of them reaches the editor or the program.
const kKeys = [
  [(e) => e.altKey && e.key === 'F9', () => compile()],
  [(e) => e.ctrlKey && e.key === 'Enter', () => compile()],
  [(e) => e.ctrlKey && e.key === 'F9', () => runOrContinue()],
  [(e) => e.altKey && e.key === 'F8', () => stepInstruction()],
  [(e) => e.ctrlKey && e.key === 'F8', () => editor.toggleBreakpoint(sourceLineOfCursor())],
  [(e) => !e.ctrlKey && !e.altKey && (e.key === 'F7' || e.key === 'F8'), () => stepLine()],
  [(e) => !e.ctrlKey && !e.altKey && e.key === 'F4', () => runToCursor()],
  [(e) => e.ctrlKey && e.key === 'F2', () => runner.stop()],
];
addEventListener(
  'keydown',
  (event) => {
    const hit = kKeys.find(([test]) => test(event));
    if (!hit) return;
    event.preventDefault();
    event.stopPropagation();
    hit[1]();
  },
  true,
);

// Work in and out of the page.
function setSource(text) {
  editor.setText(text);
  baseline = text;
  keepNow();
}

async function openFile(file) {
  setSource(await readSourceFile(file));
  setStatus(`Открыт файл ${file.name}`);
  compile();
}
$('open').addEventListener('click', () => $('open-file').click());
$('open-file').addEventListener('change', () => {
  const file = $('open-file').files[0];
  $('open-file').value = '';
  if (file) openFile(file);
});
$('save').addEventListener('click', () => download(`${programName(editor.text())}.pas`, sourceFileBytes(editor.text())));
$('share').addEventListener('click', async () => {
  const link = await linkOf(editor.text());
  history.replaceState(null, '', link);
  try {
    await navigator.clipboard.writeText(link);
    setStatus('Ссылка на программу скопирована в буфер обмена.');
  } catch {
    setStatus('Ссылка на программу — в адресной строке.');
  }
});
$('save-asm').addEventListener('click', () => last && download('EndFil.asm', last.result.listingBytes));
$('save-tokens').addEventListener('click', () => last && download('String.txt', new TextEncoder().encode(last.result.tokens)));
$('save-exe').addEventListener('click', () => last && last.exe && download('EndFil.exe', last.exe));

const menu = $('examples');
for (const ex of examples) menu.append(element('option', null, `${ex.name}.pas`));
// An example is shown with the line ends the editor keeps, CR LF, whatever its file has.
let shownExample = 0;
const exampleText = (i) => withCrLf(examples[i].source);
const edited = () => editor.text() !== baseline && editor.text().trim() !== '';
menu.addEventListener('change', () => {
  if (edited() && !confirm('Заменить ваш текст примером? Изменения пропадут (сохраните их кнопкой «Сохранить»).')) {
    menu.selectedIndex = shownExample;
    return;
  }
  shownExample = menu.selectedIndex;
  setSource(exampleText(menu.selectedIndex));
  compile();
});

// On opening: the program of the address, else the text kept from the last visit, else the first example.
async function opening() {
  const linked = await textOfLink(location.hash);
  const kept = keptText();
  if (linked !== null) {
    setSource(withCrLf(linked));
  } else if (kept !== null) {
    editor.setText(kept);
    const i = examples.findIndex((_, k) => exampleText(k) === kept);
    baseline = i >= 0 ? kept : null;
    if (i >= 0) menu.selectedIndex = shownExample = i;
  } else {
    setSource(examples.length ? exampleText(0) : '');
  }
  return compile();
}
const opened = opening();
// Ready to compile: the worker holds the compiled module and the editor has drawn its first frame. The
// figure is the time since the page's navigation started.
const ready = Promise.all([compilerReady, new Promise(requestAnimationFrame)]).then(() => performance.now());

// The script face for tests and for anyone driving the page from the console.
window.pas86 = {
  examples,
  async compile(sourceText) {
    if (typeof sourceText === 'string') setSource(sourceText);
    const r = await compile();
    return {
      console: r.console,
      exitCode: r.exitCode,
      tokens: r.tokens,
      listing: r.listing,
      listingBytes: r.listingBytes,
    };
  },
  opened,
  ready,
  editorText: () => editor.text(),
  run: (keys) => runner.runWithKeys(keys ?? ''),
  stop: () => runner.stop(),
  // Runs the source with breakpoints on these lines and these keys; at every stop the variables as the
  // panel shows them.
  async debug(sourceText, { breakpoints = [], keys = '' } = {}) {
    const r = await this.compile(sourceText);
    if (r.exitCode !== 0) return { stops: [], screen: '', exitCode: null, console: r.console };
    const stops = [];
    runner.setBreakpoints(breakpoints);
    try {
      const end = await runner.runWithKeys(keys, (state) => {
        const variables = {};
        for (const v of runner.variables()) variables[v.name] = v.value;
        stops.push({ line: state.sourceLine, variables });
        setTimeout(() => runner.continue());
      });
      return { stops, screen: end ? end.screen : '', exitCode: end ? end.exitCode : null };
    } finally {
      runner.setBreakpoints(editor.breakpoints());
    }
  },
  // The recorded events of compiling the source (the editor's text when none is given).
  async explain(sourceText) {
    if (typeof sourceText === 'string') setSource(sourceText);
    eventsAsked = true;
    try {
      const r = await compile();
      return { events: r.events ?? [] };
    } finally {
      eventsAsked = false;
    }
  },
  // The replay's mode: opened, moved to a number of events done, and what it shows.
  explainMode: {
    open: () => explain.open(),
    close: () => explain.close(),
    go: (n) => explain.go(n),
    position: () => explain.position(),
  },
  canRun: () => runner.canRun(),
  timings: () => (last ? last.timings : null),
  runner,
};
