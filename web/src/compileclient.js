// The page's side of the compile worker. The worker starts with the page and compiles the module from
// the bytes the bundle embeds while the page sets itself up; the compiled module it hands back serves
// the page's own instances (the machine, a compile too deep for the worker) and every later worker. A
// compile asked for while another still runs supersedes it: the worker busy with the old one is ended
// and a new one takes the new source, so that the answer is always the newest text's.
import { compileCarried, useModule } from './wasm.js';

/* global PAS86_WORKER, PAS86_WASM */
let workerUrl = null;
let workerReady = null; // a promise of the worker
let busy = null; // { id, resolve, reject } of the compile the worker is on
let nextId = 1;
// The module's bytes, named once: the bundler writes out a global's text at every use.
const carried = PAS86_WASM;
// How to settle the promise of the compiled module until a worker has handed it back.
let owed = null;
const compiledModule = new Promise((resolve, reject) => {
  owed = { resolve, reject };
});
useModule(compiledModule);

// Resolves when the page can compile: the worker holds the compiled module.
export const compilerReady = compiledModule.then(() => undefined);

// Superseded compiles are rejected with this, so that their callers drop them quietly.
export class Superseded extends Error {}

function settleModule(module) {
  if (!owed) return;
  owed.resolve(module);
  owed = null;
}

async function newWorker() {
  workerUrl ??= URL.createObjectURL(new Blob([PAS86_WORKER], { type: 'text/javascript' }));
  const w = new Worker(workerUrl);
  w.onmessage = (event) => {
    if (event.data.module) {
      settleModule(event.data.module);
      return;
    }
    if (!busy || event.data.id !== busy.id) return;
    const b = busy;
    busy = null;
    b.resolve(event.data.result);
  };
  w.onerror = (event) => {
    if (owed) {
      owed.reject(new Error(event.message));
      owed = null;
    }
    if (!busy) return;
    const b = busy;
    busy = null;
    b.reject(new Error(event.message));
  };
  if (owed) w.postMessage({ wasm: carried });
  else w.postMessage({ module: await compiledModule });
  return w;
}

// The first worker, at once.
workerReady = newWorker();

// Compiles the source bytes in the worker; resolves as compileBytes does.
export async function compileInWorker(bytes, { events = false } = {}) {
  if (busy) {
    const old = workerReady;
    workerReady = null;
    old.then((w) => w.terminate());
    // A worker ended before it handed the module back leaves the page to compile it.
    if (owed) settleModule(compileCarried(carried));
    busy.reject(new Superseded('superseded'));
    busy = null;
  }
  const id = nextId++;
  const answer = new Promise((resolve, reject) => {
    busy = { id, resolve, reject };
  });
  workerReady ??= newWorker();
  const w = await workerReady;
  // A newer compile may have come while the worker started.
  if (busy && busy.id === id) w.postMessage({ id, bytes, events });
  return answer;
}

// Whether a compile is on its way.
export const compiling = () => busy !== null;
