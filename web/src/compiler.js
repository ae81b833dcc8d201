// The compiler on the page: the same C++ sources as the command-line pas86, built for WebAssembly. Each
// compile runs `pas86 source.pas` in a new instance of the module, so that it starts from the state of a
// new process, and reads back the files it wrote: the token file, the listing, and the token spans,
// listing map and variable table that the page's entry writes beside them.
import { instantiate } from './wasm.js';
import { cp866ToText } from './cp866.js';

// The page's own notice when the browser's stack ends before the compiler's recursion does.
const kStackExhausted = 'Компиляция прервана: не хватило стека браузера (слишком глубокая вложенность).';

function readFile(m, name) {
  try {
    return m.FS.readFile(name);
  } catch {
    return null;
  }
}

function concat(chunks) {
  const size = chunks.reduce((n, c) => n + c.length, 0);
  const all = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

function parseSpans(bytes) {
  if (!bytes) return [];
  return cp866ToText(bytes)
    .split('\n')
    .filter((l) => l)
    .map((l) => {
      const [line, first, last] = l.split(' ').map(Number);
      return { line, first, last };
    });
}

function parseMap(bytes) {
  if (!bytes) return [];
  return cp866ToText(bytes)
    .split('\n')
    .filter((l) => l)
    .map(Number);
}

function parseVars(bytes) {
  if (!bytes) return [];
  return cp866ToText(bytes)
    .split('\n')
    .filter((l) => l)
    .map((l) => {
      const [name, type, elemType, elemSize, elemCount] = l.split('\t');
      return { name, type, elemType, elemSize: Number(elemSize), elemCount: Number(elemCount) };
    });
}

// The recorded events of the compile, for the replay of its work.
export function parseEvents(bytes) {
  if (!bytes) return [];
  return new TextDecoder()
    .decode(bytes)
    .split('\n')
    .filter((l) => l)
    .map((l) => JSON.parse(l));
}

// The line and the token at which the syntax phase stood at the end.
function parseStop(bytes) {
  if (!bytes) return null;
  const [line, token] = cp866ToText(bytes).replace(/\n$/, '').split('\t');
  return { line: Number(line), token: token ?? '' };
}

// Compiles the source bytes (code page 866, CR LF lines). Resolves to the console text, the exit code
// and the files as the compiler left them (a file it did not reach is null). With `events` the compiler
// records its events too, handed over as the bytes of their file (parseEvents reads them).
export async function compileBytes(sourceBytes, { events = false } = {}) {
  const consoleChunks = [];
  const stderr = [];
  const m = await instantiate({
    onConsole: (bytes) => consoleChunks.push(bytes),
    print: (text) => stderr.push(text),
    printErr: (text) => stderr.push(text),
  });
  m.FS.writeFile('/source.pas', sourceBytes);
  let exitCode;
  let fault = null;
  try {
    exitCode = m.callMain(events ? ['--events', 'source.pas'] : ['source.pas']);
  } catch (e) {
    fault = e instanceof RangeError ? kStackExhausted : `Компиляция прервана: ${e}`;
    exitCode = null;
  }
  let consoleText = cp866ToText(concat(consoleChunks));
  if (stderr.length) consoleText += stderr.join('\n') + '\n';
  if (fault) consoleText += fault + '\n';
  const tokenBytes = readFile(m, '/String.txt');
  const listingBytes = readFile(m, '/EndFil.asm');
  return {
    console: consoleText,
    exitCode,
    stackExhausted: fault === kStackExhausted,
    tokens: tokenBytes ? cp866ToText(tokenBytes) : '',
    listing: listingBytes ? cp866ToText(listingBytes) : '',
    listingBytes: listingBytes ?? new Uint8Array(0),
    spans: parseSpans(readFile(m, '/String.pos')),
    listingMap: parseMap(readFile(m, '/EndFil.map')),
    vars: parseVars(readFile(m, '/Vars.txt')),
    stop: parseStop(readFile(m, '/Stop.txt')),
    eventsBytes: events ? readFile(m, '/Events.jsonl') ?? new Uint8Array(0) : null,
  };
}
