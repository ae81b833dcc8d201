// The page's WebAssembly module (the compiler, the assembler and the DOS machine from the C++ sources),
// compiled once and instantiated as often as needed. The page carries its bytes deflated, in base64; the
// compile worker compiles them and hands the compiled module back to the page.
import createPas86Module from 'pas86-module';

let compiled = null;

// Compiles the module's bytes as the page carries them, inflating them on the way.
export function compileCarried(base64) {
  const deflated = Uint8Array.fromBase64 ? Uint8Array.fromBase64(base64) : Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const inflated = new Response(new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate-raw')), {
    headers: { 'Content-Type': 'application/wasm' },
  });
  if (WebAssembly.compileStreaming) return WebAssembly.compileStreaming(inflated);
  return inflated.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
}

// The compiled module (a promise of a WebAssembly.Module) that instantiate() uses from now on.
export function useModule(module) {
  compiled = Promise.resolve(module);
}

// A new instance with the given handlers (onConsole, onScreenWrite, ...); resolves when it is ready.
export async function instantiate(handlers) {
  const module = await compiled;
  return createPas86Module({
    print: () => {},
    printErr: () => {},
    ...handlers,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
}
