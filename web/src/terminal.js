// The program's screen and keyboard on the page: an xterm.js terminal of 80 by 25, the DOS text in code
// page 866 shown as Unicode and the BIOS services turned into the terminal's escape sequences, as dos86
// does on a real terminal.
import { cp866ToText } from './cp866.js';

/* global PAS86_XTERM, pas86Xterm */
// The terminal's package, run from the text the bundle carries the first time a terminal is made.
function terminalClass() {
  if (typeof pas86Xterm === 'undefined') {
    const script = document.createElement('script');
    script.textContent = PAS86_XTERM;
    document.head.append(script);
  }
  return pas86Xterm.Terminal;
}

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

// The program's text kept for the script face: enough for any lesson's program; a program that prints
// without end keeps its first part.
const kKeptText = 1 << 20;
// Above this many characters handed to the terminal and not yet shown, the machine waits for it.
const kPendingLimit = 1 << 16;
// Nor does the machine hand over more than this many characters in a tenth of a second: faster than
// anyone reads, and the terminal's work for each character would otherwise make garbage faster than the
// page collects it (a program printing without end grew the tab by some 150 MB at twice this rate).
const kWindowMs = 100;
const kWindowChars = 1 << 18;
// The font's size in pixels to a cell's width and height (DejaVu Sans Mono, line height 1).
const kCellWidth = 0.602;
const kCellHeight = 1.17;
// A terminal asked for soon is made when the page is next idle, at the latest after this long.
const kOpenLatestMs = 1000;

export function createTerminal(parent) {
  // The terminal itself is made when first needed, or when openSoon() asks for it: making it measures
  // the font and builds its rows, work that would otherwise stand before the page is ready to compile.
  let term = null;
  let onData = null;
  function open() {
    if (term) return term;
    const Terminal = terminalClass();
    term = new Terminal({
      cols: kColumns,
      rows: kRows,
      fontSize: 12,
      fontFamily: '"DejaVu Sans Mono", monospace',
      cursorBlink: true,
      scrollback: 1000,
    });
    term.open(parent);
    if (onData) term.onData(onData);
    new ResizeObserver(fit).observe(parent);
    fit();
    return term;
  }
  // The program's text as it wrote it, without the escape sequences: what a pipe would have received.
  let written = [];
  let writtenSize = 0;
  // What the machine wrote since the last flush, and what the terminal has not shown yet.
  let out = '';
  let pending = 0;
  let drained = null;
  // The characters handed over in the tenth of a second that began at windowStart.
  let windowStart = 0;
  let windowChars = 0;

  // The whole 80 by 25 screen in its panel: the largest font with which it fits.
  function fit() {
    if (!term) return;
    const width = parent.clientWidth - 8;
    const height = parent.clientHeight - 8;
    if (width <= 0 || height <= 0) return;
    const size = Math.max(6, Math.min(18, Math.floor(Math.min(width / (kColumns * kCellWidth), height / (kRows * kCellHeight)) * 2) / 2));
    if (size !== term.options.fontSize) term.options.fontSize = size;
  }

  const append = (text) => {
    out += text;
  };

  return {
    fit,
    focus: () => open().focus(),
    openSoon() {
      if (term) return;
      if (typeof requestIdleCallback === 'function') requestIdleCallback(open, { timeout: kOpenLatestMs });
      else setTimeout(open, 0);
    },
    // Keys typed into the terminal.
    onData(handler) {
      onData = handler;
      if (term) term.onData(handler);
    },
    // A clean screen for the next program. The reset goes through the terminal's queue, behind whatever
    // it still has to show, so that nothing of an earlier program comes after it.
    reset() {
      written = [];
      writtenSize = 0;
      out = '';
      open().write('\x1bc\x1b[3J');
    },
    // Drops what the machine wrote and the terminal has not been handed yet.
    discard() {
      out = '';
    },
    // Hands the machine's output to the terminal; resolves when the terminal has caught up enough for the
    // machine to go on.
    flush() {
      const now = performance.now();
      if (now - windowStart >= kWindowMs) {
        windowStart = now;
        windowChars = 0;
      }
      if (out !== '') {
        const text = out;
        out = '';
        pending += text.length;
        windowChars += text.length;
        open().write(text, () => {
          pending -= text.length;
          if (pending <= kPendingLimit && drained) {
            const d = drained;
            drained = null;
            d();
          }
        });
      }
      const waits = [];
      if (pending > kPendingLimit) {
        waits.push(
          new Promise((resolve) => {
            drained = resolve;
          }),
        );
      }
      if (windowChars > kWindowChars) waits.push(new Promise((resolve) => setTimeout(resolve, windowStart + kWindowMs - now)));
      return waits.length ? Promise.all(waits) : null;
    },
    // Whether the machine has written as much as the terminal takes at a time: its slice ends there.
    full: () => out.length >= kPendingLimit,
    text: () => written.join(''),
    // The handlers through which the machine's screen reaches the terminal.
    handlers: {
      onScreenWrite(bytes) {
        const text = cp866ToText(bytes);
        if (writtenSize < kKeptText) {
          written.push(text);
          writtenSize += text.length;
        }
        append(text);
      },
      onScreenCursor(row, column) {
        append(`\x1b[${row + 1};${column + 1}H`);
      },
      onScreenScroll(top, left, bottom, right, lines) {
        append(scrollSequence(top, left, bottom, right, lines));
      },
    },
  };
}
