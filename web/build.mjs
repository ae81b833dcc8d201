// Builds the one self-contained page: the page's script bundled with its packages (esbuild), the
// WebAssembly module embedded in it, the examples converted from code page 866, the styles inlined.
//   node build.mjs MODULE_DIR EXAMPLES_DIR OUT.html
import * as esbuild from 'esbuild';
import { readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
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

const result = await esbuild.build({
  entryPoints: [join(here, 'src/main.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'es2020',
  write: false,
  outdir: 'out',
  loader: { '.wasm': 'binary' },
  alias: {
    'pas86-module': join(moduleDir, 'pas86-module.js'),
    'pas86-module.wasm': join(moduleDir, 'pas86-module.wasm'),
  },
  define: { PAS86_EXAMPLES: JSON.stringify(examples), PAS86_WORKER: JSON.stringify(workerScript) },
  logLevel: 'warning',
});

const script = result.outputFiles.find((f) => f.path.endsWith('.js')).text;
const style = result.outputFiles.find((f) => f.path.endsWith('.css')).text;
// Inlined, the script and the styles must not close their own element.
if (/<\/script/i.test(script) || /<\/style/i.test(style)) throw new Error('an inlined part closes its element');
const page = readFileSync(join(here, 'src/page.html'), 'utf8')
  .replace('/*PAGE-STYLE*/', () => style)
  .replace('/*PAGE-SCRIPT*/', () => script);
writeFileSync(outFile, page);
console.log(`${outFile}: ${page.length} bytes`);
