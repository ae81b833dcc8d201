// Builds the one self-contained page: the page's script bundled with its packages (esbuild), the
// WebAssembly module embedded in it compressed, the examples converted from code page 866, the styles
// inlined.
//   node build.mjs MODULE_DIR EXAMPLES_DIR OUT.html
import * as esbuild from 'esbuild';
import { readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodeText } from './src/cp866.js';

const here = dirname(fileURLToPath(import.meta.url));
const [moduleArg, examplesDir, outFile] = process.argv.slice(2);
const moduleDir = moduleArg && resolve(moduleArg);
if (!outFile) {
  console.error('usage: node build.mjs MODULE_DIR EXAMPLES_DIR OUT.html');
  process.exit(2);
}

// The examples in the menu: their sources (in either form the compiler reads) and keyboard input as
// text.
const examples = readdirSync(examplesDir)
  .filter((f) => f.endsWith('.pas'))
  .sort()
  .map((f) => {
    const name = f.slice(0, -4);
    const input = join(examplesDir, `${name}.in`);
    return {
      name,
      source: decodeText(readFileSync(join(examplesDir, f))),
      input: existsSync(input) ? decodeText(readFileSync(input)) : '',
    };
  });

// The compile worker: its own script, without the module's bytes (the page hands it the compiled
// module), carried in the page's script as a text from which the page makes the worker.
const workerBuild = await esbuild.build({
  entryPoints: [join(here, 'src/worker.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'es2020',
  write: false,
  alias: { 'pas86-module': join(moduleDir, 'pas86-module.js') },
  logLevel: 'warning',
});
const workerScript = workerBuild.outputFiles[0].text;

// The terminal's package: carried as a text that the page runs when it makes its terminal, so that the
// browser does not parse it before the page is ready to compile.
const xtermBuild = await esbuild.build({
  stdin: { contents: "export { Terminal } from '@xterm/xterm';", resolveDir: here },
  bundle: true,
  minify: true,
  format: 'iife',
  globalName: 'pas86Xterm',
  target: 'es2020',
  write: false,
  logLevel: 'warning',
});
const xtermScript = xtermBuild.outputFiles[0].text;

// The module's bytes, compressed (the page's size is much of its opening time) and in base64; the worker
// inflates them as it compiles them.
const wasm = deflateRawSync(readFileSync(join(moduleDir, 'pas86-module.wasm')), { level: 9 }).toString('base64');

const result = await esbuild.build({
  entryPoints: [join(here, 'src/main.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'es2020',
  write: false,
  outdir: 'out',
  alias: { 'pas86-module': join(moduleDir, 'pas86-module.js') },
  define: {
    PAS86_EXAMPLES: JSON.stringify(examples),
    PAS86_WORKER: JSON.stringify(workerScript),
    PAS86_WASM: JSON.stringify(wasm),
    PAS86_XTERM: JSON.stringify(xtermScript),
  },
  logLevel: 'warning',
});

const script = result.outputFiles.find((f) => f.path.endsWith('.js')).text;
const style = result.outputFiles.find((f) => f.path.endsWith('.css')).text;
// Inlined, the scripts and the styles must not close their own element.
if (/<\/script/i.test(script) || /<\/style/i.test(style)) throw new Error('an inlined part closes its element');
const page = readFileSync(join(here, 'src/page.html'), 'utf8')
  .replace('/*PAGE-STYLE*/', () => style)
  .replace('/*PAGE-SCRIPT*/', () => script);
writeFileSync(outFile, page);
console.log(`${outFile}: ${page.length} bytes`);
