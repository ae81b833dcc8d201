// Code page 866, the character set of the compiler's files and of the DOS screen, and its Unicode form.
// Every byte has exactly one character, so the page's text and the compiler's bytes convert both ways
// without loss; a character outside the code page becomes "?", as the compiler's own conversion does.

// The characters of the bytes 128 to 255.
const upperHalf =
  'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп' +
  '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0';

const byteOf = new Map();
for (let i = 0; i < 128; ++i) byteOf.set(upperHalf[i], 128 + i);

// The UTF-16 code unit of every byte (each character of the code page is one).
const unitOf = new Uint16Array(256);
for (let b = 0; b < 256; ++b) unitOf[b] = b < 128 ? b : upperHalf.charCodeAt(b - 128);

// The text is made a part at a time from code units, so that it is one flat string of its characters
// rather than a chain of one-character pieces (which takes tens of bytes a character until the engine
// flattens it).
const kPart = 8192;
const units = new Uint16Array(kPart);

export function cp866ToText(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += kPart) {
    const n = Math.min(kPart, bytes.length - i);
    for (let k = 0; k < n; ++k) units[k] = unitOf[bytes[i + k]];
    text += String.fromCharCode.apply(null, units.subarray(0, n));
  }
  return text;
}

export function textToCp866(text) {
  const out = new Uint8Array(text.length);
  let n = 0;
  for (const ch of text) {
    const c = ch.codePointAt(0);
    out[n++] = c < 128 ? c : (byteOf.get(ch) ?? 0x3f);
  }
  return out.subarray(0, n);
}

// The text of a file in either form the compiler reads: UTF-8 when it begins with the byte order mark
// or is valid UTF-8 holding a character beyond ASCII, code page 866 otherwise.
export function decodeText(bytes) {
  const hasMark = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  if (hasMark || bytes.some((b) => b >= 0x80)) {
    try {
      return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
    } catch {
      if (hasMark) return new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
    }
  }
  return cp866ToText(bytes);
}
