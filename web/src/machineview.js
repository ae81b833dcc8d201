// The machine panel: the registers, the flags and the top of the stack, where CS:IP stands and how many
// instructions have run.
const kRegisterNames = ['AX', 'CX', 'DX', 'BX', 'SP', 'BP', 'SI', 'DI', 'ES', 'CS', 'SS', 'DS', 'IP'];
const kFlags = [
  ['O', 0x800],
  ['D', 0x400],
  ['I', 0x200],
  ['T', 0x100],
  ['S', 0x80],
  ['Z', 0x40],
  ['A', 0x10],
  ['P', 0x4],
  ['C', 0x1],
];
const kStackWords = 6;

const hex = (v) => v.toString(16).toUpperCase().padStart(4, '0');

function element(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// registers: AX CX DX BX SP BP SI DI ES CS SS DS IP FLAGS; memory: the machine's 1 MiB.
export function showMachineState(panel, registers, memory, listingLine, instructions, waiting) {
  const r = registers;
  const table = element('table', 'regs');
  for (let row = 0; row < 4; ++row) {
    const tr = element('tr');
    for (let col = 0; col < 4; ++col) {
      const i = col * 4 + row;
      if (i >= kRegisterNames.length) continue;
      const value = element('td', null, hex(r[i]));
      value.dataset.reg = kRegisterNames[i];
      tr.append(element('th', null, kRegisterNames[i]), value);
    }
    table.append(tr);
  }
  const flags = element('div', 'flags', 'Флаги: ' + kFlags.map(([n, bit]) => `${n}=${r[13] & bit ? 1 : 0}`).join(' '));
  const words = [];
  for (let k = 0; k < kStackWords; ++k) {
    const at = r[10] * 16 + ((r[4] + 2 * k) & 0xffff);
    if (at + 1 < memory.length) words.push(hex(memory[at] | (memory[at + 1] << 8)));
  }
  const stack = element('div', 'stack', `Вершина стека (SS:SP = ${hex(r[10])}:${hex(r[4])}): ${words.join(' ')}`);
  const where = element(
    'div',
    'where',
    `CS:IP = ${hex(r[9])}:${hex(r[12])}` +
      (listingLine === null ? '' : `, строка листинга ${listingLine + 1}`) +
      `; выполнено команд: ${instructions}`,
  );
  panel.replaceChildren(where, table, flags, stack);
  if (waiting) panel.append(element('div', 'waiting', 'Программа ждёт клавишу: нажмите её в окне экрана.'));
}
