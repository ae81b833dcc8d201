// The compile worker: the compiler runs here, away from the page, which stays responsive however long a
// compile takes. The first worker gets the module's bytes as the page carries them, compiles them and hands the compiled module
// back to the page; a later one gets the compiled module. Then come sources; each answer carries the id
// of its request.
import { compileCarried, useModule } from './wasm.js';
import { compileBytes } from './compiler.js';

self.onmessage = async (event) => {
  const { wasm, module, id, bytes, events } = event.data;
  if (wasm) {
    const compiled = compileCarried(wasm);
    useModule(compiled);
    self.postMessage({ module: await compiled });
    return;
  }
  if (module) {
    useModule(module);
    return;
  }
  const result = await compileBytes(bytes, { events });
  self.postMessage({ id, result });
};
