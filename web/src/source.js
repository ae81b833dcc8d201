// The source as the compiler reads it: the editor's text in UTF-8, and the way between the compiler's line
// and column numbers and the editor's offsets. A line ends at CR LF, CR or LF, Ctrl-Z ends the file, and
// the compiler counts its columns in characters of code page 866, one for each character of the text.

export function encodeSource(text) {
  // For each character, its position in the editor, which counts a line break as one and a character
  // outside the basic plane as two.
  const offsets = [];
  const lineStarts = [0];
  let position = 0;
  let ended = false;
  // The byte order mark of a UTF-8 text is no character of its first line.
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  position = i;
  for (; i < text.length; ++i) {
    offsets.push(position);
    const c = text.charCodeAt(i);
    if (c === 0x1a) ended = true;
    if (c === 0x0d && text.charCodeAt(i + 1) === 0x0a) {
      offsets.push(position);
      ++i;
      if (!ended) lineStarts.push(offsets.length);
    } else if (c === 0x0d || c === 0x0a) {
      if (!ended) lineStarts.push(offsets.length);
    } else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      ++position;
      ++i;
    }
    ++position;
  }
  offsets.push(position);
  return { bytes: new TextEncoder().encode(text), offsets, lineStarts };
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
  let index = 0;
  let lo = 0;
  let hi = source.offsets.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (source.offsets[mid] <= offset) {
      index = mid;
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
    if (source.lineStarts[mid] <= index) {
      line = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return { line: line + 1, column: index - source.lineStarts[line] + 1 };
}
