// The page's side of the compile worker. A compile asked for while another still runs supersedes it:
// the worker busy with the old one is ended and a new one takes the new source, so that the answer is
// always the newest text's.
import { compiledModule } from './module.js';

/* global PAS86_WORKER */
let workerUrl = null;
let workerReady = null; // a promise of the worker
let busy = null; // { id, resolve, reject } of the compile the worker is on
let nextId = 1;

// Superseded compiles are rejected with this, so that their callers drop them quietly.
export class Superseded extends Error {}

async function newWorker() {
  workerUrl ??= URL.createObjectURL(new Blob([PAS86_WORKER], { type: 'text/javascript' }));
  const w = new Worker(workerUrl);
  w.postMessage({ module: await compiledModule });
  w.onmessage = (event) => {
    if (!busy || event.data.id !== busy.id) return;
    const b = busy;
    busy = null;
    b.resolve(event.data.result);
  };
  w.onerror = (event) => {
    if (!busy) return;
    const b = busy;
    busy = null;
    b.reject(new Error(event.message));
  };
  return w;
}

// Compiles the source bytes in the worker; resolves as compileBytes does.
export async function compileInWorker(bytes, { events = false } = {}) {
  if (busy) {
    const old = workerReady;
    workerReady = null;
    old.then((w) => w.terminate());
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
