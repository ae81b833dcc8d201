// The source as the compiler reads it: the editor's text in code page 866 bytes, and the way between the
// compiler's line and column numbers and the editor's offsets. A line ends at CR, an LF directly after it
// is skipped, Ctrl-Z ends the file; each character is one byte.
import { textToCp866 } from './cp866.js';

export function encodeSource(text) {
  // The editor counts a line break as one position, and a character outside the basic plane as two;
  // in the source a CR LF is two bytes and every character one.
  const offsets = [];
  let position = 0;
  for (let i = 0; i < text.length; ++i) {
    offsets.push(position);
    const c = text.charCodeAt(i);
    if (c === 0x0d && text.charCodeAt(i + 1) === 0x0a) {
      offsets.push(position);
      ++i;
    } else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      ++position;
      ++i;
    }
    ++position;
  }
  offsets.push(position);
  const bytes = textToCp866(text);
  const lineStarts = [0];
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 0x1a) break;
    if (bytes[i] === 0x0d) {
      if (bytes[i + 1] === 0x0a) ++i;
      lineStarts.push(i + 1);
    }
  }
  return { bytes, offsets, lineStarts };
}

// The editor offset of column `column` (from 1) of compiler line `line` (from 1).
export function offsetOf(source, line, column) {
  const start = source.lineStarts[line - 1];
  if (start === undefined) return source.offsets[source.offsets.length - 1];
  const at = Math.min(start + column - 1, source.offsets.length - 1);
  return source.offsets[at];
}

// The compiler line (from 1) of an editor offset.
export function lineOfOffset(source, offset) {
  let byte = 0;
  let lo = 0;
  let hi = source.offsets.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (source.offsets[mid] <= offset) {
      byte = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  lo = 0;
  hi = source.lineStarts.length - 1;
  let line = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (source.lineStarts[mid] <= byte) {
      line = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return { line: line + 1, column: byte - source.lineStarts[line] + 1 };
}
