// The source editor: CodeMirror with the compiler's own line ends (CR LF) and the page's marks on it
// (token classes, the error line, the lines linked to the listing, the lexeme of a token pointed at, the
// line the machine stands on).
import { EditorState, RangeSet, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  GutterMarker,
  drawSelection,
  gutter,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { withCrLf } from './work.js';

const kLayers = ['classes', 'unread', 'error', 'linked', 'hot', 'step', 'explain'];
// The compiler reads this many columns of a line; the rest of a longer line it never sees.
const kReadColumns = 255;

// Replaces one layer of marks: { layer, ranges: [{from, to, cls, line}] }.
const setLayer = StateEffect.define();

const marks = StateField.define({
  create() {
    return Object.fromEntries(kLayers.map((l) => [l, Decoration.none]));
  },
  update(value, tr) {
    let next = value;
    if (tr.docChanged) next = Object.fromEntries(kLayers.map((l) => [l, value[l].map(tr.changes)]));
    for (const e of tr.effects) {
      if (!e.is(setLayer)) continue;
      const doc = tr.state.doc;
      const ranges = e.value.ranges
        .filter((r) => r.from <= doc.length && (r.line || r.from < r.to))
        .map((r) =>
          r.line
            ? Decoration.line({ class: r.cls }).range(doc.lineAt(r.from).from)
            : Decoration.mark({ class: r.cls, attributes: r.title ? { title: r.title } : {} }).range(r.from, Math.min(r.to, doc.length)),
        );
      next = { ...next, [e.value.layer]: Decoration.set(ranges, true) };
    }
    return next;
  },
  provide: (f) => kLayers.map((l) => EditorView.decorations.from(f, (v) => v[l])),
});

// The breakpoints: a marker in the gutter at the start of each line that has one; they move with the
// text as it is edited.
const toggleBreakpoint = StateEffect.define();
class BreakpointMarker extends GutterMarker {
  toDOM() {
    const e = document.createElement('span');
    e.className = 'cm-bp';
    e.textContent = '●';
    return e;
  }
}
const breakpointMarker = new BreakpointMarker();
// The gutter's width comes from a marker of the same size that is never shown.
class SpacerMarker extends GutterMarker {
  toDOM() {
    const e = document.createElement('span');
    e.textContent = '●';
    return e;
  }
}
const breakpointField = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    let next = set.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(toggleBreakpoint)) continue;
      let has = false;
      next.between(e.value, e.value, () => {
        has = true;
      });
      next = next.update(has ? { filter: (from) => from !== e.value } : { add: [breakpointMarker.range(e.value)] });
    }
    return next;
  },
});

export function createEditor(parent, { onClickOffset, onHoverOffset, onChange, onBreakpoints, onDropFile }) {
  const toggleAt = (view, pos) => {
    view.dispatch({ effects: toggleBreakpoint.of(view.state.doc.lineAt(pos).from) });
    onBreakpoints();
    return true;
  };
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        EditorState.lineSeparator.of('\r\n'),
        // Pasted text gets the compiler's line ends.
        EditorView.clipboardInputFilter.of(withCrLf),
        breakpointField,
        gutter({
          class: 'cm-bp-gutter',
          markers: (v) => v.state.field(breakpointField),
          initialSpacer: () => new SpacerMarker(),
          domEventHandlers: { mousedown: (v, line) => toggleAt(v, line.from) },
        }),
        lineNumbers({ domEventHandlers: { mousedown: (v, line) => toggleAt(v, line.from) } }),
        highlightActiveLineGutter(),
        highlightSpecialChars(),
        history(),
        drawSelection(),
        keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
        marks,
        EditorView.updateListener.of((u) => {
          if (u.docChanged) onChange();
        }),
        EditorView.domEventHandlers({
          mouseup(event, v) {
            const pos = v.posAtCoords({ x: event.clientX, y: event.clientY });
            if (pos !== null) onClickOffset(pos);
          },
          mousemove(event, v) {
            const pos = v.posAtCoords({ x: event.clientX, y: event.clientY }, false);
            onHoverOffset(pos);
          },
          mouseleave() {
            onHoverOffset(null);
          },
          // A file dropped on the editor replaces the text, read as the compiler reads files.
          dragover(event) {
            if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
              event.preventDefault();
              return true;
            }
            return false;
          },
          drop(event) {
            const file = event.dataTransfer && event.dataTransfer.files[0];
            if (!file) return false;
            event.preventDefault();
            onDropFile(file);
            return true;
          },
        }),
      ],
    }),
  });
  return {
    view,
    // The text as the compiler reads it, with its CR LF line ends.
    text: () => view.state.sliceDoc(),
    // The text as the editor counts its positions, a line break as one.
    positionText: () => view.state.doc.toString(),
    setText(text) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    },
    // The editor lines (from 1) that have a breakpoint.
    breakpoints() {
      const lines = [];
      const cursor = view.state.field(breakpointField).iter();
      for (; cursor.value; cursor.next()) lines.push(view.state.doc.lineAt(cursor.from).number);
      return lines;
    },
    toggleBreakpoint(line) {
      if (line < 1 || line > view.state.doc.lines) return;
      toggleAt(view, view.state.doc.line(line).from);
    },
    // The editor line (from 1) of the cursor.
    cursorLine: () => view.state.doc.lineAt(view.state.selection.main.head).number,
    // Marks the part of each line that lies beyond the columns the compiler reads.
    markUnread() {
      const ranges = [];
      for (let n = 1; n <= view.state.doc.lines; ++n) {
        const line = view.state.doc.line(n);
        if (line.length > kReadColumns) ranges.push({ from: line.from + kReadColumns, to: line.to, cls: 'cm-unread', title: 'Дальше 255-й колонки компилятор строку не читает' });
      }
      this.mark('unread', ranges);
    },
    focus: () => view.focus(),
    // ranges: [{from, to, cls}] marks, or {from, cls, line: true} for whole lines.
    mark(layer, ranges, scrollTo = null) {
      const effects = [setLayer.of({ layer, ranges })];
      if (scrollTo !== null && scrollTo <= view.state.doc.length)
        effects.push(EditorView.scrollIntoView(scrollTo, { y: 'center' }));
      view.dispatch({ effects });
    },
  };
}
