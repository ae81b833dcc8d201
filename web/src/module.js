// The module's bytes as the bundle embeds them, compiled once when the page opens.
import wasmBytes from 'pas86-module.wasm';
import { useModule } from './wasm.js';

export const compiledModule = WebAssembly.compile(wasmBytes);
useModule(compiledModule);
