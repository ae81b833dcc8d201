// The compile worker: the compiler runs here, away from the page, which stays responsive however long a
// compile takes. The page sends the compiled module first, then sources; each answer carries the id of
// its request.
import { useModule } from './wasm.js';
import { compileBytes } from './compiler.js';

self.onmessage = async (event) => {
  const { module, id, bytes, events } = event.data;
  if (module) {
    useModule(module);
    return;
  }
  const result = await compileBytes(bytes, { events });
  self.postMessage({ id, result });
};
