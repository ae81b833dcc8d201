// The source editor: CodeMirror with the compiler's own line ends (CR LF) and the page's marks on it
// (token classes, the error line, the lines linked to the listing, the lexeme of a token pointed at, the
// line the machine stands on).
import { EditorState, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  drawSelection,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';

const kLayers = ['classes', 'error', 'linked', 'hot', 'step'];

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
            : Decoration.mark({ class: r.cls }).range(r.from, Math.min(r.to, doc.length)),
        );
      next = { ...next, [e.value.layer]: Decoration.set(ranges, true) };
    }
    return next;
  },
  provide: (f) => kLayers.map((l) => EditorView.decorations.from(f, (v) => v[l])),
});

export function createEditor(parent, { onClickOffset, onHoverOffset, onChange }) {
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        EditorState.lineSeparator.of('\r\n'),
        // Pasted text gets the compiler's line ends.
        EditorView.clipboardInputFilter.of((text) => text.replace(/\r\n|\r|\n/g, '\r\n')),
        lineNumbers(),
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
    // ranges: [{from, to, cls}] marks, or {from, cls, line: true} for whole lines.
    mark(layer, ranges, scrollTo = null) {
      const effects = [setLayer.of({ layer, ranges })];
      if (scrollTo !== null && scrollTo <= view.state.doc.length)
        effects.push(EditorView.scrollIntoView(scrollTo, { y: 'center' }));
      view.dispatch({ effects });
    },
  };
}
