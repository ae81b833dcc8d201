// The program's variables as the data segment holds them, each decoded by its type as WRITE shows it:
// INTEGER a signed word, BYTE a signed byte, CHAR its character, STRING its length byte and text, an
// array element by element. A type the generated program keeps no item for has no value.
import { cp866ToText } from './cp866.js';

const kStringSize = 256;

// The data items of the listing: name (upper case) to listing line index.
export function dataItems(listingLines) {
  const items = new Map();
  listingLines.forEach((text, i) => {
    const m = /^\t\t([^\s;]+)\t(db|dw)\b/.exec(text);
    if (m && !items.has(m[1].toUpperCase())) items.set(m[1].toUpperCase(), i);
  });
  return items;
}

// The listing line of a variable's item: its name, or its name with "_" where the assembler would take
// the name for a word of its own.
export function itemLine(items, name) {
  const key = name.toUpperCase();
  return items.get(key) ?? items.get(`${key}_`) ?? null;
}

// How one value of a simple type is kept: its size and how to read it.
function simple(type) {
  const t = type.toUpperCase();
  if (t.startsWith('C')) return { size: 1, read: (mem, at) => cp866ToText(mem.subarray(at, at + 1)) };
  if (t.startsWith('I') || t.startsWith('BO')) return { size: 2, read: (mem, at) => ((mem[at] | (mem[at + 1] << 8)) << 16) >> 16 };
  if (t.startsWith('W')) return { size: 2, read: (mem, at) => mem[at] | (mem[at + 1] << 8) };
  if (t.startsWith('BY')) return { size: 1, read: (mem, at) => (mem[at] << 24) >> 24 };
  if (t.startsWith('S')) return { size: kStringSize, read: (mem, at) => cp866ToText(mem.subarray(at + 1, at + 1 + mem[at])) };
  return null;
}

// The value of variable v (a record of the variable table) at linear address `at` of memory `mem`; null
// when its type has no item.
export function readValue(v, mem, at) {
  if (v.type !== '@@arr@@') {
    const s = simple(v.type);
    return s ? s.read(mem, at) : null;
  }
  const s = simple(v.elemType);
  if (!s) return null;
  const values = [];
  for (let k = 0; k < v.elemCount; ++k) values.push(s.read(mem, at + k * s.size));
  return values;
}

// A value as the panel shows it.
export function showValue(value) {
  if (value === null) return '—';
  if (Array.isArray(value)) return `(${value.map(showValue).join(', ')})`;
  if (typeof value === 'string') return `'${value}'`;
  return String(value);
}
