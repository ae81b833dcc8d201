// The program's screen and keyboard on the page: an xterm.js terminal of 80 by 25, the DOS text in code
// page 866 shown as Unicode and the BIOS services turned into the terminal's escape sequences, as dos86
// does on a real terminal.
import { Terminal } from '@xterm/xterm';
import { cp866ToText } from './cp866.js';

const kRows = 25;
const kColumns = 80;

// The escape sequences that blank the window or scroll it up by `lines` rows (INT 10h AH=06h).
function scrollSequence(top, left, bottom, right, lines) {
  bottom = Math.min(bottom, kRows - 1);
  right = Math.min(right, kColumns - 1);
  if (top > bottom || left > right) return '';
  const height = bottom - top + 1;
  const whole = top === 0 && left === 0 && bottom === kRows - 1 && right === kColumns - 1;
  if ((lines === 0 || lines >= height) && whole) return '\x1b[2J';
  if (lines === 0 || lines >= height) {
    // Blank the window row by row, leaving the cursor where it was.
    let text = '\x1b7';
    for (let row = top; row <= bottom; ++row) text += `\x1b[${row + 1};${left + 1}H\x1b[${right - left + 1}X`;
    return `${text}\x1b8`;
  }
  // A terminal scrolls whole rows: the rows of the window scroll across the full width.
  return `\x1b7\x1b[${top + 1};${bottom + 1}r\x1b[${lines}S\x1b[r\x1b8`;
}

export function createTerminal(parent) {
  const term = new Terminal({
    cols: kColumns,
    rows: kRows,
    fontSize: 12,
    fontFamily: '"DejaVu Sans Mono", monospace',
    cursorBlink: true,
    scrollback: 1000,
  });
  term.open(parent);
  // The program's text as it wrote it, without the escape sequences: what a pipe would have received.
  let written = [];
  return {
    term,
    reset() {
      written = [];
      term.reset();
    },
    text: () => written.join(''),
    // The handlers through which the machine's screen reaches the terminal.
    handlers: {
      onScreenWrite(bytes) {
        const text = cp866ToText(bytes);
        written.push(text);
        term.write(text);
      },
      onScreenCursor(row, column) {
        term.write(`\x1b[${row + 1};${column + 1}H`);
      },
      onScreenScroll(top, left, bottom, right, lines) {
        term.write(scrollSequence(top, left, bottom, right, lines));
      },
    },
  };
}
