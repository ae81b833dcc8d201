// The work around the program: the text kept in the browser, a file opened or saved, a link that holds
// the program itself.
import { decodeText, textToCp866 } from './cp866.js';

const kStoreKey = 'pas86.source';
const kLinkPrefix = '#z=';

// The compiler's line ends, CR LF, whatever a text has.
export const withCrLf = (text) => text.replace(/\r\n|\r|\n/g, '\r\n');

export function keepText(text) {
  try {
    localStorage.setItem(kStoreKey, text);
  } catch {
    // A browser that keeps nothing (private mode, a full store) leaves the text to the page.
  }
}

export function keptText() {
  try {
    return localStorage.getItem(kStoreKey);
  } catch {
    return null;
  }
}

// A file's text as the compiler reads files: UTF-8 or code page 866.
export async function readSourceFile(file) {
  return withCrLf(decodeText(new Uint8Array(await file.arrayBuffer())));
}

// The program's name from its heading, for the file name it is saved as.
export function programName(text) {
  const m = /^\s*PROGRAM\s+([A-Za-z0-9]{1,8})/i.exec(text);
  return m ? m[1] : 'program';
}

// The source as the DOS tools take it: code page 866, CR LF line ends.
export const sourceFileBytes = (text) => textToCp866(withCrLf(text));

function toBase64Url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
  return bytes;
}

async function through(stream, bytes) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

// The page's address with the program in it, compressed, after "#".
export async function linkOf(text) {
  const packed = await through(new CompressionStream('deflate-raw'), new TextEncoder().encode(text));
  return `${location.href.split('#')[0]}${kLinkPrefix}${toBase64Url(packed)}`;
}

// The program an address holds, or null.
export async function textOfLink(hash) {
  if (!hash.startsWith(kLinkPrefix)) return null;
  try {
    const bytes = await through(new DecompressionStream('deflate-raw'), fromBase64Url(hash.slice(kLinkPrefix.length)));
    return new TextDecoder().decode(bytes);
  } catch {
    return null;
  }
}
