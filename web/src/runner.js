// The machine on the page: the listing assembled by asm86, the program run by dos86 in slices between
// which the page stays responsive, the keyboard and screen a terminal, and a step mode that runs one
// listing line at a time.
import { createTerminal } from './terminal.js';
import { showMachineState } from './machineview.js';
import { instantiate } from './wasm.js';
import { cp866ToText, textToCp866 } from './cp866.js';

// Why a slice of the machine ended (as dos86 tells it).
const kSliceDone = 0;
const kWaitingForKey = 1;
const kExited = 2;

// A slice runs for about this long before the page gets its turn again.
const kSliceMs = 12;
// A step that has not left its listing line after this many machine steps (instructions, and each
// element of a repeated string instruction) stops anyway.
const kStepLimit = 1000000;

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

export function createRunner({ screen, machine, exit, onStop, setButtons }) {
  const terminal = createTerminal(screen);
  const term = terminal.term;
  let m = null;
  const ready = instantiate(terminal.handlers).then((instance) => {
    m = instance;
    return instance;
  });

  // The program last assembled: its executable and where each listing line's bytes lie.
  let program = null;
  // idle, running, stepping (stopped between steps), ended
  let mode = 'idle';
  let waiting = false; // the program waits for a key
  let stepAfterKey = false;
  let runId = 0;
  let finished = null; // resolves a runWithKeys
  let runStarted = 0;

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
    return { registers: r, linear, listingLine: line ? line.index : null };
  }

  function showMachine() {
    if (!m || !program) {
      machine.replaceChildren();
      return;
    }
    const s = state();
    const memory = m.HEAPU8.subarray(m._pas86_memory(), m._pas86_memory() + (1 << 20));
    showMachineState(machine, s.registers, memory, s.listingLine, m._pas86_instructions(), waiting);
  }

  function showEnd() {
    const fault = readFault();
    exit.textContent = `— завершена, код возврата ${m._pas86_exit_code()}${fault ? ` (${fault})` : ''}`;
  }

  // A text of the module's memory (code page 866, ending with a zero byte).
  function readText(at) {
    let end = at;
    while (m.HEAPU8[end] !== 0) ++end;
    return cp866ToText(m.HEAPU8.subarray(at, end));
  }

  const readFault = () => readText(m._pas86_fault());

  function end() {
    mode = 'ended';
    waiting = false;
    showEnd();
    showMachine();
    onStop(null);
    setButtons();
    if (finished) {
      const f = finished;
      finished = null;
      f({
        screen: terminal.text(),
        exitCode: m._pas86_exit_code(),
        instructions: m._pas86_instructions(),
        milliseconds: performance.now() - runStarted,
      });
    }
  }

  // A fresh machine with the program; false when it cannot be loaded.
  function start() {
    runId++;
    terminal.reset();
    exit.textContent = '';
    waiting = false;
    stepAfterKey = false;
    if (!m._pas86_load()) {
      mode = 'ended';
      exit.textContent = `— не загружена: ${readFault()}`;
      return false;
    }
    const map = m.HEAPU32.subarray(m._pas86_line_map() >> 2, (m._pas86_line_map() >> 2) + 2 * m._pas86_line_count());
    const lines = [];
    for (let i = 0; i < map.length / 2; ++i)
      if (map[2 * i + 1] !== 0) lines.push({ index: i, from: map[2 * i], to: map[2 * i] + map[2 * i + 1] });
    lines.sort((a, b) => a.from - b.from);
    program.lines = lines;
    runStarted = performance.now();
    return true;
  }

  async function loop() {
    const id = runId;
    mode = 'running';
    setButtons();
    let slice = 100000;
    while (id === runId && mode === 'running') {
      const until = performance.now() + kSliceMs;
      let stop = kSliceDone;
      while (stop === kSliceDone && performance.now() < until) {
        const t0 = performance.now();
        stop = m._pas86_run(slice);
        const took = performance.now() - t0;
        // About a millisecond a call keeps the slice's end close to its time.
        if (took < 0.5 && slice < 1 << 26) slice *= 2;
        else if (took > 2 && slice > 1000) slice >>= 1;
      }
      if (stop === kWaitingForKey) {
        waitForKey();
        return;
      }
      if (stop >= kExited) {
        end();
        return;
      }
      await yieldToPage();
    }
  }

  // The program reads a key that has not come yet: the terminal takes the keyboard.
  function waitForKey() {
    waiting = true;
    term.focus();
    showMachine();
  }

  function stepOnce() {
    const before = state();
    const line = lineAt(before.linear);
    const from = line ? line.from : before.linear;
    const to = line ? line.to : before.linear + 1;
    const stop = m._pas86_step(from, to, kStepLimit);
    if (stop === kWaitingForKey) {
      stepAfterKey = true;
      waitForKey();
    } else if (stop >= kExited) {
      end();
      return;
    }
    mode = 'stepping';
    showMachine();
    onStop(state());
    setButtons();
  }

  term.onData((data) => {
    if (!m || mode === 'idle' || mode === 'ended') return;
    // Keys with escape sequences (arrows, function keys) mean nothing to the program.
    const plain = data.startsWith('\x1b') ? '' : data;
    for (const b of keyBytes(plain)) m._pas86_key(b);
    if (!waiting || plain === '') return;
    waiting = false;
    if (stepAfterKey) {
      stepAfterKey = false;
      stepOnce();
    } else if (mode === 'running') {
      loop();
    }
  });

  return {
    ready,
    // Whether the page was built with the assembler and the machine.
    async canRun() {
      await ready;
      return Boolean(m._pas86_assemble);
    },
    // Assembles the listing; resolves to { exe, error } (exe null when it does not assemble).
    async load(listingBytes) {
      await ready;
      runId++;
      mode = 'idle';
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
      program = { exe, lines: [] };
      return { exe, error: null };
    },
    stop() {
      runId++;
      mode = 'idle';
      waiting = false;
      program = null;
      showMachine();
      onStop(null);
    },
    run() {
      if (!program || !start()) return;
      term.focus();
      loop();
    },
    step() {
      if (!program) return;
      if (mode !== 'stepping' || waiting) {
        if (waiting && mode === 'stepping') return;
        if (!start()) return;
        mode = 'stepping';
        term.focus();
        showMachine();
        onStop(state());
        setButtons();
        return;
      }
      stepOnce();
    },
    continue() {
      if (!program || mode !== 'stepping') return;
      onStop(null);
      term.focus();
      if (waiting) {
        stepAfterKey = false;
        mode = 'running';
        return;
      }
      loop();
    },
    // Runs the program with these keys and then the end of input, as from a pipe.
    runWithKeys(keys) {
      return new Promise((resolve) => {
        if (!program || !start()) {
          resolve({ screen: '', exitCode: null });
          return;
        }
        for (const b of keyBytes(keys)) m._pas86_key(b);
        m._pas86_end_of_input();
        finished = resolve;
        loop();
      });
    },
    state: () => (m && program ? state() : null),
    mode: () => mode,
  };
}
