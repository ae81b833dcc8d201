// «Как работает компилятор»: the replay of the last compile from the events its recorder wrote. Each
// position of the replay is a number of events done; the source, the token panel, the name tables, the
// stack of active procedures and the listing show the compile as it stood after them.

const kTableTitles = { I: 'Идентификаторы', H: 'Числа', L: 'Литералы' };
const kSpeeds = [1, 4, 16, 64, 256, 2048]; // events a second

function element(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// What each event leaves behind: the stack of active procedures as a chain of frames, the token panel's
// number of a token, the listing line of an emit and the procedure frame that wrote it.
function prepare(events) {
  const frames = [];
  const tokenK = []; // by event: the token panel's number of its token
  const tokenAt = new Map(); // token number -> event of its reading (else of its writing)
  let top = null;
  let lexical = 0;
  let read = 0;
  const emits = [];
  const names = [];
  events.forEach((e, i) => {
    if (e.kind === 'enter') top = { procedure: e.procedure, parent: top, depth: top ? top.depth + 1 : 0 };
    if (e.kind === 'token' && e.code !== '#') {
      const k = e.phase === 'lexical' ? lexical++ : read++;
      tokenK[i] = k;
      if (e.phase === 'syntax' || !tokenAt.has(k)) tokenAt.set(k, i);
    }
    if (e.kind === 'emit') emits.push({ i, frame: top, text: e.text });
    if (e.kind === 'name') names.push({ i, table: e.table, number: e.number, text: e.text });
    frames.push(top);
    if (e.kind === 'leave' && top) top = top.parent;
  });
  return { events, frames, tokenK, tokenAt, emits, names };
}

function describe(e, frame) {
  const who = frame ? frame.procedure : '';
  switch (e.kind) {
    case 'token':
      if (e.phase === 'lexical')
        return e.code === '#' ? `Лексический анализ: конец строки ${e.line} — «#»` : `Лексический анализ: «${e.lexeme}» → токен ${e.code} (строка ${e.line})`;
      return `${who} читает токен ${e.code} «${e.lexeme}» (строка ${e.line})`;
    case 'name':
      return `Лексический анализ: новая запись таблицы ${e.table}: ${e.number} = ${e.text}`;
    case 'enter':
      return `Вход в ${e.procedure}`;
    case 'leave':
      return `Выход из ${e.procedure}`;
    case 'emit':
      return `${who} пишет строку ${e.number} листинга`;
    case 'error':
      return e.line ? `Ошибка ${e.number} в строке ${e.line}` : `Ошибка ${e.number}`;
    default:
      return '';
  }
}

// hooks: lexemeRange({line, first, last}) -> editor range, markSource(ranges, scrollTo), tokenElement(k),
// needEvents() to compile again with the events recorded.
export function createExplain(box, hooks) {
  const $ = (id) => box.querySelector(`#${id}`);
  let replay = null;
  let at = 0; // events done
  let timer = 0;
  let currentToken = null;
  let markedLines = [];

  function build(events) {
    replay = prepare(events);
    const listing = $('explain-listing');
    listing.replaceChildren();
    replay.lineElements = replay.emits.map((l, n) => {
      const e = element('div', 'll', undefined);
      e.dataset.n = n;
      e.append(element('span', 'lno', String(n + 1)), element('span', 'ltx', l.text));
      e.hidden = true;
      listing.append(e);
      return e;
    });
    const tables = $('explain-tables');
    tables.replaceChildren();
    const bodies = {};
    for (const cls of ['I', 'H', 'L']) {
      const table = element('table', 'names');
      table.append(element('caption', null, `${kTableTitles[cls]} (${cls})`));
      bodies[cls] = table;
      tables.append(table);
    }
    replay.nameElements = replay.names.map((n) => {
      const tr = element('tr');
      tr.append(element('td', 'num', String(n.number)), element('td', null, n.text));
      tr.hidden = true;
      bodies[n.table]?.append(tr);
      return tr;
    });
    replay.shownLines = 0;
    replay.shownNames = 0;
    const slider = $('explain-slider');
    slider.max = String(events.length);
    go(0);
  }

  // Shows the first `count` of the elements whose event index is below `at`.
  function reveal(items, elements, shown) {
    let n = shown;
    while (n < items.length && items[n].i < at) elements[n++].hidden = false;
    while (n > 0 && items[n - 1].i >= at) elements[--n].hidden = true;
    return n;
  }

  function go(position) {
    if (!replay) return;
    at = Math.max(0, Math.min(position, replay.events.length));
    replay.shownLines = reveal(replay.emits, replay.lineElements, replay.shownLines);
    replay.shownNames = reveal(replay.names, replay.nameElements, replay.shownNames);
    const e = at > 0 ? replay.events[at - 1] : null;
    const frame = at > 0 ? replay.frames[at - 1] : null;
    $('explain-slider').value = String(at);
    $('explain-position').textContent = `${at} / ${replay.events.length}`;
    $('explain-now').textContent = e ? describe(e, frame) : 'Начало: ещё ничего не прочитано';
    showStack(e && e.kind === 'leave' ? frame?.parent ?? null : frame);
    showToken();
    markProcedureLines(e && e.kind === 'leave' ? null : frame);
  }

  function showStack(frame) {
    const chain = [];
    for (let f = frame; f; f = f.parent) chain.unshift(f.procedure);
    $('explain-stack').replaceChildren(...chain.map((p) => element('li', null, p)));
  }

  // The token of the event in the source and in the token panel; any other event shows the last token.
  function showToken() {
    let i = at - 1;
    while (i >= 0 && replay.tokenK[i] === undefined) --i;
    const t = i >= 0 ? replay.events[i] : null;
    if (currentToken) currentToken.classList.remove('explain-current');
    currentToken = t ? hooks.tokenElement(replay.tokenK[i]) : null;
    if (currentToken) {
      currentToken.classList.add('explain-current');
      currentToken.scrollIntoView({ block: 'nearest' });
    }
    const range = t && t.from > 0 ? hooks.lexemeRange({ line: t.line, first: t.from, last: t.to }) : null;
    hooks.markSource(range ? [{ ...range, cls: t.phase === 'lexical' ? 'cm-explain-lexical' : 'cm-explain' }] : [], range ? range.from : null);
  }

  function markProcedureLines(frame) {
    for (const e of markedLines) e.classList.remove('explain-own');
    markedLines = [];
    replay.emits.forEach((l, n) => {
      if (!frame || l.frame !== frame || l.i >= at) return;
      replay.lineElements[n].classList.add('explain-own');
      markedLines.push(replay.lineElements[n]);
    });
    const last = replay.shownLines > 0 ? replay.lineElements[replay.shownLines - 1] : null;
    if (last) last.scrollIntoView({ block: 'nearest' });
  }

  function pause() {
    clearInterval(timer);
    timer = 0;
    $('explain-play').textContent = 'Пуск';
  }

  function play() {
    if (!replay) return;
    if (at >= replay.events.length) go(0);
    const speed = kSpeeds[Number($('explain-speed').value)] ?? 4;
    const step = Math.max(1, Math.round(speed / 30));
    timer = setInterval(() => {
      go(at + step);
      if (at >= replay.events.length) pause();
    }, Math.max(1000 / speed, 33));
    $('explain-play').textContent = 'Пауза';
  }

  $('explain-back').addEventListener('click', () => go(at - 1));
  $('explain-forward').addEventListener('click', () => go(at + 1));
  $('explain-play').addEventListener('click', () => (timer ? pause() : play()));
  $('explain-speed').addEventListener('change', () => {
    if (timer) {
      pause();
      play();
    }
  });
  $('explain-slider').addEventListener('input', () => go(Number($('explain-slider').value)));
  $('explain-listing').addEventListener('click', (event) => {
    const e = event.target.closest('.ll');
    if (e && replay) go(replay.emits[Number(e.dataset.n)].i + 1);
  });
  $('explain-close').addEventListener('click', () => close());

  function close() {
    pause();
    box.hidden = true;
    if (currentToken) currentToken.classList.remove('explain-current');
    currentToken = null;
    hooks.markSource([], null);
  }

  return {
    // A new compile: its events replace the replay's, which starts from the beginning.
    // null: a compile without its events, which the replay asks for again once it is opened.
    load(events) {
      pause();
      if (events) build(events);
      else replay = null;
      if (box.hidden) close();
    },
    open() {
      box.hidden = false;
      if (replay) go(at);
      else hooks.needEvents();
    },
    close,
    isOpen: () => !box.hidden,
    go,
    position: () => at,
    // The moment the token of number k was read (or written, when the syntax phase never read it).
    jumpToToken(k) {
      if (replay && replay.tokenAt.has(k)) go(replay.tokenAt.get(k) + 1);
    },
  };
}
