// The machine on the page: the listing assembled by asm86, the program run by dos86 in slices between
// which the page stays responsive, the keyboard and screen a terminal; steps of one listing line or of
// one source line, breakpoints on source lines, and the program's state for the page to show.
import { createTerminal } from './terminal.js';
import { showMachineState } from './machineview.js';
import { instantiate } from './wasm.js';
import { cp866ToText, textToCp866 } from './cp866.js';
import { dataItems, itemLine, readValue } from './variables.js';

// Why a slice of the machine ended (as dos86 tells it), and the page's own stop at a source line.
const kSliceDone = 0;
const kWaitingForKey = 1;
const kExited = 2;
const kFault = 3;
const kAtLine = 100;

// A slice runs for about this long before the page gets its turn again.
const kSliceMs = 12;
// A step that has not left its listing line after this many machine steps (instructions, and each
// element of a repeated string instruction) stops anyway.
const kStepLimit = 1000000;
const kMemorySize = 1 << 20;
const kLines = 1 << 16;
// The terminal is made at the latest this long after the module is ready (making it is slow, and the page
// can compile without it).
const kTerminalLatestMs = 1000;

// The machine's faults (as dos86 words them) in the page's words; a fault of another kind shows as
// dos86 words it.
const kFaultTexts = [
  [/^step budget of (\d+) instructions/, (m) => `выполнено ${m[1]} команд, а программа не закончилась (бесконечный цикл?)`],
  [/^time limit/, () => 'истекло время процессора'],
  [/^division fault/, () => 'деление на ноль или переполнение при делении'],
  [/^invalid opcode/, () => 'неизвестная команда процессора'],
  [/^memory access outside/, () => 'обращение за пределы памяти'],
  [/^unsupported (IN|OUT)/, () => 'обращение к порту ввода-вывода'],
  [/^unsupported/, () => 'неподдерживаемая функция DOS или BIOS'],
  [/\bHLT\b|halt/i, () => 'процессор остановлен навсегда (HLT при запрещённых прерываниях)'],
];

function faultText(fault) {
  for (const [pattern, text] of kFaultTexts) {
    const m = pattern.exec(fault);
    if (m) return text(m);
  }
  return `сбой машины: ${fault}`;
}

// Yields to the page without the clamping of nested timers.
const channel = new MessageChannel();
const pending = [];
channel.port1.onmessage = () => pending.shift()();
const yieldToPage = () =>
  new Promise((resolve) => {
    pending.push(resolve);
    channel.port2.postMessage(0);
  });

// The keys of a string as a DOS program reads them: CR LF, LF or CR is one Enter (0Dh), a DEL key is a
// backspace, the rest in code page 866.
function keyBytes(text) {
  return textToCp866(text.replace(/\r\n|\n/g, '\r').replace(/\x7f/g, '\b'));
}

export function createRunner({ screen, machine, exit, onStop, onState, setButtons }) {
  const terminal = createTerminal(screen);
  let m = null;
  let lineOf = 0; // the module's table of the source line of every linear address
  let breaks = 0; // the module's table of the source lines with a breakpoint
  const ready = instantiate(terminal.handlers).then((instance) => {
    m = instance;
    if (m._pas86_run_lines) {
      lineOf = m._malloc(2 * kMemorySize);
      breaks = m._malloc(kLines);
      m.HEAPU8.fill(0, breaks, breaks + kLines);
    }
    // The terminal once the page has shown its first compile, or a little later without one.
    setTimeout(terminal.openSoon, kTerminalLatestMs);
    return instance;
  });

  // The program last assembled: its executable, where each listing line's bytes lie, its source lines.
  let program = null;
  // idle, running, paused (between steps), ended
  let mode = 'idle';
  let waiting = false; // the program waits for a key
  let resume = null; // what a key the program waited for goes on with
  let runId = 0;
  let finished = null; // resolves a runWithKeys
  let runStarted = 0;
  let lineNow = 0; // the source line the program stands on
  let breakpoints = new Set();
  let cursorLine = 0; // the line a run to the cursor stops at, 0 for none
  let onPause = null; // the script face's hook at a stop
  let slice = 100000;
  let lineSlice = 10000;

  const registers = () => m.HEAPU16.subarray(m._pas86_registers() >> 1, (m._pas86_registers() >> 1) + 14);

  function lineAt(linear) {
    const lines = program.lines;
    let lo = 0;
    let hi = lines.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const l = lines[mid];
      if (linear < l.from) hi = mid - 1;
      else if (linear >= l.to) lo = mid + 1;
      else return l;
    }
    return null;
  }

  function state() {
    const r = Array.from(registers());
    const linear = r[9] * 16 + r[12];
    const line = lineAt(linear);
    const listingLine = line ? line.index : null;
    const sourceLine = listingLine === null ? 0 : program.listingMap[listingLine] || 0;
    return { registers: r, linear, listingLine, sourceLine };
  }

  function report(kind, text, detail = '') {
    onState({ kind, text, detail });
  }

  function showMachine() {
    if (!m || !program || mode === 'idle') {
      machine.replaceChildren();
      return;
    }
    const s = state();
    const memory = m.HEAPU8.subarray(m._pas86_memory(), m._pas86_memory() + kMemorySize);
    showMachineState(machine, s.registers, memory, s.listingLine, m._pas86_instructions(), waiting);
  }

  // A text of the module's memory (code page 866, ending with a zero byte).
  function readText(at) {
    let end = at;
    while (m.HEAPU8[end] !== 0) ++end;
    return cp866ToText(m.HEAPU8.subarray(at, end));
  }

  const readFault = () => readText(m._pas86_fault());

  function settle(result) {
    if (!finished) return;
    const f = finished;
    finished = null;
    f(result);
  }

  function result() {
    return {
      screen: terminal.text(),
      exitCode: mode === 'ended' ? m._pas86_exit_code() : null,
      instructions: m._pas86_instructions(),
      milliseconds: performance.now() - runStarted,
    };
  }

  function end(stop) {
    mode = 'ended';
    waiting = false;
    cursorLine = 0;
    terminal.flush();
    const fault = readFault();
    const code = m._pas86_exit_code();
    exit.textContent = `— завершена, код возврата ${code}${fault ? ` (${fault})` : ''}`;
    if (stop === kExited) report('ended', `Завершена, код возврата ${code}`);
    else report('fault', `Остановлена: ${fault ? faultText(fault) : 'сбой'} (код ${code})`, fault);
    showMachine();
    onStop(null);
    setButtons();
    settle(result());
  }

  // The table of source lines by linear address, for the steps over source lines and the breakpoints.
  function fillLineTable() {
    if (!lineOf) return;
    const table = m.HEAPU16.subarray(lineOf >> 1, (lineOf >> 1) + kMemorySize);
    table.fill(0);
    for (const l of program.lines) {
      const source = program.listingMap[l.index] || 0;
      if (source > 0 && source < kLines) table.fill(source, l.from, Math.min(l.to, kMemorySize));
    }
  }

  function fillBreaks() {
    if (!breaks) return;
    m.HEAPU8.fill(0, breaks, breaks + kLines);
    for (const line of breakpoints) if (line > 0 && line < kLines) m.HEAPU8[breaks + line] = 1;
    if (cursorLine > 0 && cursorLine < kLines) m.HEAPU8[breaks + cursorLine] = 1;
  }

  // A fresh machine with the program; false when it cannot be loaded.
  function start() {
    runId++;
    settle(null);
    terminal.reset();
    exit.textContent = '';
    waiting = false;
    resume = null;
    cursorLine = 0;
    if (!m._pas86_load()) {
      mode = 'ended';
      exit.textContent = `— не загружена: ${readFault()}`;
      report('fault', `Не загружена: ${readFault()}`);
      return false;
    }
    const map = m.HEAPU32.subarray(m._pas86_line_map() >> 2, (m._pas86_line_map() >> 2) + 2 * m._pas86_line_count());
    const lines = [];
    program.address = [];
    for (let i = 0; i < map.length / 2; ++i) {
      program.address[i] = map[2 * i];
      if (map[2 * i + 1] !== 0) lines.push({ index: i, from: map[2 * i], to: map[2 * i] + map[2 * i + 1] });
    }
    lines.sort((a, b) => a.from - b.from);
    program.lines = lines;
    fillLineTable();
    fillBreaks();
    lineNow = 0;
    runStarted = performance.now();
    return true;
  }

  // Stopped at a step or a breakpoint: the page shows where, and the variables.
  function pause() {
    mode = 'paused';
    cursorLine = 0;
    fillBreaks();
    terminal.flush();
    const s = state();
    if (s.sourceLine) lineNow = s.sourceLine;
    report('paused', s.sourceLine ? `Пауза: строка ${s.sourceLine}` : 'Пауза');
    showMachine();
    onStop(s);
    setButtons();
    if (onPause) onPause(s);
  }

  // Runs until the end, a key the program waits for, or (by `lines`: 'step' any, 'breaks' a marked) the
  // start of another source line.
  async function loop(lines) {
    const id = runId;
    mode = 'running';
    report('running', 'Выполняется…');
    setButtons();
    const byLine = Boolean(lineOf) && (lines === 'step' || breakpoints.size > 0 || cursorLine > 0);
    while (id === runId && mode === 'running') {
      const until = performance.now() + kSliceMs;
      let stop = kSliceDone;
      while (stop === kSliceDone && performance.now() < until && !terminal.full()) {
        const t0 = performance.now();
        if (byLine) {
          stop = m._pas86_run_lines(lineOf, breaks, lines === 'step' ? 1 : 0, lineSlice, lineNow);
          lineNow = m._pas86_line_now();
        } else {
          stop = m._pas86_run(slice);
        }
        const took = performance.now() - t0;
        // About a millisecond a call keeps the slice's end close to its time.
        const n = byLine ? lineSlice : slice;
        const next = took < 0.5 && n < 1 << 26 ? n * 2 : took > 2 && n > 1000 ? n >> 1 : n;
        if (byLine) lineSlice = next;
        else slice = next;
      }
      if (stop === kAtLine) {
        pause();
        return;
      }
      if (stop === kWaitingForKey) {
        waitForKey(() => loop(lines));
        return;
      }
      if (stop >= kExited) {
        end(stop);
        return;
      }
      const drained = terminal.flush();
      if (drained) await drained;
      await yieldToPage();
    }
  }

  // The program reads a key that has not come yet: the terminal takes the keyboard.
  function waitForKey(then) {
    waiting = true;
    resume = then;
    terminal.flush();
    report('waiting', 'Ждёт клавишу: нажмите её в окне экрана');
    terminal.focus();
    showMachine();
    setButtons();
  }

  function stepInstruction() {
    const before = state();
    const line = lineAt(before.linear);
    const from = line ? line.from : before.linear;
    const to = line ? line.to : before.linear + 1;
    const stop = m._pas86_step(from, to, kStepLimit);
    if (stop === kWaitingForKey) {
      mode = 'paused';
      waitForKey(stepInstruction);
      return;
    }
    if (stop >= kExited) {
      end(stop);
      return;
    }
    pause();
  }

  terminal.onData((data) => {
    if (!m || mode === 'idle' || mode === 'ended') return;
    // Keys with escape sequences (arrows, function keys) mean nothing to the program.
    const plain = data.startsWith('\x1b') ? '' : data;
    for (const b of keyBytes(plain)) m._pas86_key(b);
    if (!waiting || plain === '') return;
    waiting = false;
    const then = resume;
    resume = null;
    if (then) then();
  });

  // Starts the program afresh unless it is paused, then runs it by `lines`.
  function go(lines) {
    if (!program) return;
    if (mode !== 'paused') {
      if (!start()) return;
    }
    onStop(null);
    terminal.focus();
    if (waiting) {
      // The key the program waits for goes on with this run.
      resume = () => loop(lines);
      mode = 'running';
      report('waiting', 'Ждёт клавишу: нажмите её в окне экрана');
      return;
    }
    loop(lines);
  }

  return {
    ready,
    terminal,
    // Whether the page was built with the assembler and the machine.
    async canRun() {
      await ready;
      return Boolean(m._pas86_assemble);
    },
    // Assembles the listing; resolves to { exe, error } (exe null when it does not assemble). `info`
    // gives the listing's source lines and the variable table.
    async load(listingBytes, info) {
      await ready;
      runId++;
      mode = 'idle';
      report('idle', 'Не запущена');
      // A module built without the assembler and the machine only compiles.
      if (!m._pas86_assemble) return null;
      const at = m._malloc(listingBytes.length + 1);
      m.HEAPU8.set(listingBytes, at);
      const errors = m._pas86_assemble(at, listingBytes.length);
      m._free(at);
      if (errors !== 0) {
        program = null;
        return { exe: null, error: readText(m._pas86_assembly_error()) };
      }
      const exe = m.HEAPU8.slice(m._pas86_executable(), m._pas86_executable() + m._pas86_executable_size());
      terminal.openSoon();
      const listingLines = cp866ToText(listingBytes).split('\r\n');
      program = { exe, lines: [], listingMap: info.listingMap, vars: info.vars, items: dataItems(listingLines) };
      return { exe, error: null };
    },
    // Forgets the program (a new compile comes).
    unload() {
      runId++;
      settle(null);
      terminal.discard();
      mode = 'idle';
      waiting = false;
      program = null;
      showMachine();
      onStop(null);
    },
    // The user's Stop: the program runs no more and its output ends where it was.
    stop() {
      if (mode !== 'running' && mode !== 'paused') return false;
      runId++;
      terminal.discard();
      mode = 'ended';
      waiting = false;
      resume = null;
      cursorLine = 0;
      exit.textContent = '— остановлена';
      report('stopped', 'Остановлена кнопкой «Стоп»');
      showMachine();
      onStop(null);
      setButtons();
      settle(result());
      return true;
    },
    // Runs the program from its start (or on from a pause) to its end or a breakpoint.
    run() {
      if (mode === 'paused') mode = 'idle';
      go('breaks');
    },
    continue() {
      if (mode !== 'paused') return;
      go('breaks');
    },
    // One source line: on to the start of the next line the program comes to.
    stepLine() {
      go('step');
    },
    // On to the start of source line `line` (or an earlier breakpoint).
    runTo(line) {
      if (!program || !line) return;
      if (mode !== 'paused' && !start()) return;
      if (mode !== 'paused') mode = 'paused';
      cursorLine = line;
      fillBreaks();
      go('breaks');
    },
    // One listing line (the instructions it holds); the first starts the program.
    step() {
      if (!program) return;
      if (mode !== 'paused') {
        if (!start()) return;
        terminal.focus();
        pause();
        return;
      }
      if (waiting) return;
      stepInstruction();
    },
    setBreakpoints(lines) {
      breakpoints = new Set(lines);
      if (m) fillBreaks();
    },
    // Runs the program with these keys and then the end of input, as from a pipe; with `pauses`, calls it
    // at every stop (it may go on with continue()).
    runWithKeys(keys, pauses = null) {
      return new Promise((resolve) => {
        if (!program || !start()) {
          resolve({ screen: '', exitCode: null });
          return;
        }
        for (const b of keyBytes(keys)) m._pas86_key(b);
        m._pas86_end_of_input();
        finished = resolve;
        onPause = pauses;
        loop('breaks');
      }).finally(() => {
        onPause = null;
      });
    },
    // The variables with their values (null for a type without an item), or null without a program.
    variables() {
      if (!m || !program || mode === 'idle' || !m._pas86_memory()) return null;
      const memory = m.HEAPU8.subarray(m._pas86_memory(), m._pas86_memory() + kMemorySize);
      return program.vars.map((v) => {
        const line = itemLine(program.items, v.name);
        const at = line === null ? null : program.address[line];
        return { ...v, value: at ? readValue(v, memory, at) : null };
      });
    },
    state: () => (m && program && mode !== 'idle' ? state() : null),
    mode: () => mode,
    waiting: () => waiting,
  };
}
