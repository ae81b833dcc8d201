// The page's WebAssembly module (the compiler, the assembler and the DOS machine from the C++ sources),
// compiled once and instantiated as often as needed. The page compiles it from the bytes its bundle
// embeds and hands the compiled module to the compile worker, which has no bytes of its own.
import createPas86Module from 'pas86-module';

let compiled = null;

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
