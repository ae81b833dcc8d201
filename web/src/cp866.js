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

const decoder = [];
for (let b = 0; b < 256; ++b) decoder.push(b < 128 ? String.fromCharCode(b) : upperHalf[b - 128]);

export function cp866ToText(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    const part = bytes.subarray(i, i + 8192);
    let piece = '';
    for (const b of part) piece += decoder[b];
    text += piece;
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
