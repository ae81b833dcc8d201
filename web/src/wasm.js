// The page's WebAssembly module (the compiler, the assembler and the DOS machine from the C++ sources),
// compiled once when the page opens and instantiated as often as needed.
import createPas86Module from 'pas86-module';
import wasmBytes from 'pas86-module.wasm';

const compiled = WebAssembly.compile(wasmBytes);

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
