// The page's behaviour, in a DOM without a browser (jsdom): what its script
// draws and shows as a person steps through a run, or predicts it. The pages are written by
// traced-string-view, of the demo and of small saved runs made here from
// the demo's own trace lines.
//
//   node PageBehaviourTest.js VIEWER DEMO TRANSCRIPT WORK_DIR STATEMENTS
//                             [NOTED...]
//
// STATEMENTS is ON where the demo has debug information, so that its page
// has the source panel. NOTED are programs whose terminal view gives notes
// with lines (the library's work, unwinding, after main). Needs jsdom (Debian: node-jsdom), found through
// NODE_PATH=/usr/share/nodejs.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { JSDOM, VirtualConsole } = require('jsdom');

const [viewer, demo, transcript, workDir, statements, ...noted] = process.argv.slice(2);
fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });

// The demo's 35 lines, as GBK bytes with their line feeds, by line number.
const demoLines = (() => {
  const bytes = fs.readFileSync(transcript);
  const lines = [null];
  let start = 0;
  for (let i = 0; i < bytes.length; i += 1) {
    if (bytes[i] === 0x0a) {
      lines.push(bytes.subarray(start, i + 1));
      start = i + 1;
    }
  }
  return lines;
})();
// A trace line of each member, as the demo prints it.
const TRACE = {
  constructor: demoLines[1], subscript: demoLines[6], copy_constructor: demoLines[16], destructor: demoLines[23]
};

// Writes the page of a saved run of `calls`, each [member, object, chars,
// other], and returns its file; `environment` is added to the viewer's.
function savedPage(name, calls, environment) {
  const page = path.join(workDir, name + '.html');
  view(['--no-locations', ...savedRun(name, calls), '--html', page], environment);
  return page;
}

// Writes a saved run of `calls`, as savedPage takes them (with a fifth
// field, where given, the thread that wrote the record: 7 is the process's
// first), and returns the viewer's options that read it.
function savedRun(name, calls) {
  const out = path.join(workDir, name + '.out');
  const records = path.join(workDir, name + '.jsonl');
  fs.writeFileSync(out, Buffer.concat(calls.map((call) => TRACE[call[0]])));
  fs.writeFileSync(records, calls.map((call, k) => JSON.stringify(Object.assign(
    { seq: k + 1, pid: 7, member: call[0], object: call[1], count: call[2].length, chars: call[2] },
    call[3] ? { other: call[3] } : {}, call[0] === 'subscript' ? { offset: 0 } : {},
    call[4] ? { thread: call[4] } : {}))).join('\n') + '\n');
  return ['--stdout', out, '--records', records];
}

function view(args, environment) {
  const run = childProcess.spawnSync(viewer, args, {
    env: Object.assign({}, process.env, environment || {}), encoding: 'utf8'
  });
  assert.equal(run.status, 0, run.stderr);
}

function demoPage(name, environment) {
  const page = path.join(workDir, name + '.html');
  view(['--html', page, demo], environment);
  return page;
}

// The errors the script of the page loaded last threw.
let scriptErrors = [];

// The page loaded with its script run, at `hash`. jsdom lays nothing out,
// so it has no scrolling into view: the page's calls of it do nothing.
function load(page, hash) {
  scriptErrors = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.sendTo(console, { omitJSDOMErrors: true });
  virtualConsole.on('jsdomError', (error) => scriptErrors.push(error));
  const dom = new JSDOM(fs.readFileSync(page, 'utf8'), {
    runScripts: 'dangerously',
    virtualConsole,
    url: 'file://' + page + (hash || ''),
    beforeParse(window) { window.Element.prototype.scrollIntoView = function () {}; }
  });
  return dom.window.document;
}

// The page's script fills a sentence's slots as the viewer does: both are
// tested on one table (the viewer in ViewerModelTest.cpp).
test('fills slots by the rule the viewer follows', () => {
  const context = {};
  vm.runInNewContext(fs.readFileSync(path.join(__dirname, '../../viewer/views/page/fill.js'), 'utf8'), context);
  const cases = JSON.parse(fs.readFileSync(path.join(__dirname, 'FillCases.json'), 'utf8'));
  assert.ok(cases.length > 0);
  for (const c of cases) {
    assert.equal(context.fill(c.pattern, (name) => c.values[name]), c.filled, c.pattern);
  }
});

// The rows of the text chart of a saved run read with `args`, each as the
// chart says it after the columns of marks, which hold no "#": what the
// page's rows must say too.
function chartRows(args) {
  const run = childProcess.spawnSync(viewer, ['--chart', ...args], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const chart = run.stdout.slice(run.stdout.indexOf('\nline\n') + 6, run.stdout.lastIndexOf('\n-- '));
  return chart.split('\n').filter((line) => !/^ *end /.test(line)).map((line) => line.slice(line.indexOf('#')));
}

// The page's own words, from its data.
function pageWords(document) {
  return JSON.parse(document.getElementById('run').textContent).words;
}

function nowText(document) { return document.getElementById('now').textContent; }
function rowTexts(document) {
  return Array.from(document.querySelectorAll('svg.labels text.event')).map((e) => e.textContent);
}

test('steps through the run, and a String destroyed leaves Alive', () => {
  const document = load(demoPage('demo'), '#line=16');
  assert.match(nowText(document), /^Line 16 of 35: 复制构造函数执行\.\.\. \(copy constructor\) — #5 "aaabbb" ← copy of #4/);
  assert.match(nowText(document), /Alive: #1 "aaa", #2 "bbb", #3 "", #4 "aaabbb", #5 "aaabbb"$/);
  for (let k = 16; k < 23; k += 1) {
    document.getElementById('next').click();
  }
  assert.match(nowText(document), /^Line 23 of 35: 析构函数执行\.\.\. \(destructor\) — #4 "aaabbb"/);
  assert.match(nowText(document), /Alive: #1 "aaa", #2 "bbb", #3 "", #5 "aaabbb"$/);
  document.getElementById('previous').click();
  assert.match(nowText(document), /^Line 22 of 35/);
  assert.match(nowText(document), /#4 "aaabbb", #5/);
  // Past the last line, the step stays on it.
  const last = load(demoPage('last'), '#line=35');
  last.getElementById('next').click();
  assert.match(nowText(last), /^Line 35 of 35/);
  assert.deepEqual(scriptErrors, []);
  // The table gives a String's characters when built and at the end.
  const row = document.querySelector('#strings tr[data-string="3"]');
  assert.equal(row.children[1].textContent, '"" → "aaabbb"');
  assert.match(document.querySelector('line[data-string="3"]').textContent, /^#3 "" → "aaabbb"/);
});

test('only the program\'s own output has a grey band', () => {
  const document = load(demoPage('bands'));
  const labels = document.querySelector('svg.labels');
  const bands = Array.from(labels.querySelectorAll('rect.output-band')).map((band) => Number(band.getAttribute('y')));
  const output = Array.from(labels.querySelectorAll('text.event.output')).map((text) => Number(text.getAttribute('y')));
  assert.equal(output.length, 1);
  assert.equal(bands.length, 1);
  assert.ok(bands[0] < output[0] && output[0] < bands[0] + 24);
});

test('arrows run from the source to its target', () => {
  const document = load(demoPage('arrows'));
  const lifelines = new Map(Array.from(document.querySelectorAll('line[data-string]'))
    .map((line) => [line.getAttribute('data-string'), Number(line.getAttribute('x1'))]));
  const arrows = Array.from(document.querySelectorAll('path.arrow')).map((arrow) => {
    const [x1, y1, x2, y2] = arrow.getAttribute('d').match(/-?\d+(\.\d+)?/g).map(Number);
    return { title: arrow.textContent, classes: arrow.getAttribute('class'), x1, y1, x2, y2 };
  });
  const copy = arrows.find((a) => a.title.startsWith('#4 → #5 (copy)'));
  assert.ok(copy, JSON.stringify(arrows));
  // It leaves #4's lifeline and ends at the edge of #5's marker.
  assert.ok(Math.abs(copy.x1 - lifelines.get('4')) <= 6 && copy.x2 > copy.x1, JSON.stringify(copy));
  assert.ok(lifelines.get('5') - copy.x2 > 0 && lifelines.get('5') - copy.x2 <= 12);
  const assignment = arrows.find((a) => a.title.startsWith('#5 → #3 (assignment)'));
  assert.ok(assignment && assignment.x1 > assignment.x2, JSON.stringify(assignment));
  // operator+'s operands point down to the working String, built a row below.
  const operands = arrows.filter((a) => a.classes.includes('concatenation'));
  assert.deepEqual(operands.map((a) => a.title).sort(), ['#1 → #4 (concatenation)', '#2 → #4 (concatenation)']);
  operands.forEach((a) => assert.ok(a.y2 > a.y1));
});

test('a String never destroyed, and one subscript folded into its row', () => {
  const calls = [['constructor', 1, 'a'], ['subscript', 1, 'a']];
  const document = load(savedPage('never', calls));
  assert.deepEqual(rowTexts(document), [...chartRows(['--no-locations', ...savedRun('never-chart', calls)]), pageWords(document).endRow]);
  const lifeline = document.querySelector('line[data-string="1"]');
  assert.match(lifeline.getAttribute('class'), /\bopen\b/);
  const never = document.querySelector('g.marker.never[data-string="1"]');
  assert.equal(never.textContent, pageWords(document).neverDestroyed.replace('{n}', '1'));
  // The lifeline reaches the last row, the one for the Strings never
  // destroyed.
  assert.ok(Number(lifeline.getAttribute('y2')) > Number(lifeline.getAttribute('y1')));
  assert.equal(document.querySelector('#strings tr[data-string="1"]').lastChild.textContent, 'longest-lived, never destroyed');
});

test('Strings destroyed at lines not told apart leave Alive there, marked as such', () => {
  // Either thread's destructor may have printed either of the last two
  // lines; once both are printed, both Strings are destroyed.
  const calls = [['constructor', 1, 'a', 0, 7], ['copy_constructor', 2, 'a', 1, 9],
    ['destructor', 2, 'a', 0, 9], ['destructor', 1, 'a', 0, 7]];
  const document = load(savedPage('untold', calls), '#line=3');
  assert.match(nowText(document), /Alive: #1 "a", #2 "a"$/);
  document.getElementById('next').click();
  assert.match(nowText(document), /^Line 4 of 4/);
  assert.match(nowText(document), new RegExp(pageWords(document).aliveNone + '$'));
  assert.equal(document.querySelectorAll('g.marker.never').length, 0);
  for (const n of [1, 2]) {
    const marker = document.querySelector(`g.marker.untold[data-string="${n}"]`);
    assert.equal(marker.textContent, pageWords(document).destroyedUntold.replace('{n}', n).replace('{to}', 4));
    assert.match(document.querySelector(`#strings tr[data-string="${n}"]`).lastChild.textContent,
      /destroyed at a line not told apart$/);
  }
  // The lines of thread 2 say so, in the rows and the step panel alike.
  assert.deepEqual(rowTexts(document), ['#1 "a" built', '#2 "a" copied from #1 (thread 2)',
    'destructor (thread unknown: not labelled)', 'destructor (thread unknown: not labelled)']);
  document.getElementById('previous').click();
  document.getElementById('previous').click();
  assert.match(nowText(document), /^Line 2 of 4: .* #2 "a" ← copy of #1 \(thread 2\)/);
  assert.deepEqual(scriptErrors, []);
});

test('Strings built at lines not told apart join Alive there, marked as such', () => {
  // Either thread's constructor may have printed either of the first two
  // lines; once both are printed, both Strings are built.
  const calls = [['constructor', 1, 'a', 0, 7], ['constructor', 2, 'b', 0, 9],
    ['copy_constructor', 3, 'b', 2, 7], ['destructor', 3, 'b', 0, 7],
    ['destructor', 2, 'b', 0, 7], ['destructor', 1, 'a', 0, 7]];
  const document = load(savedPage('built-untold', calls), '#line=1');
  assert.match(nowText(document), new RegExp(pageWords(document).aliveNone + '$'));
  document.getElementById('next').click();
  assert.match(nowText(document), /Alive: #1 "a", #2 "b"$/);
  for (const n of [1, 2]) {
    const marker = document.querySelector(`g.marker.built.untold[data-string="${n}"]`);
    assert.equal(marker.textContent, String(n) + pageWords(document).builtUntold.replace('{n}', n).replace('{from}', 2));
    assert.match(document.querySelector(`#strings tr[data-string="${n}"]`).lastChild.textContent,
      /built at a line not told apart$/);
  }
  assert.equal(document.querySelectorAll('g.marker.built.untold').length, 2);
  assert.deepEqual(scriptErrors, []);
});

test('a list of more than six names its first six and counts the rest', () => {
  const calls = [];
  for (let n = 1; n <= 8; n += 1) {
    calls.push(['constructor', n, 's'], ['destructor', n, 's']);
  }
  const document = load(savedPage('eight', calls));
  assert.match(document.body.textContent,
    /named locals included \(dashed lifelines\): #1, #2, #3, #4, #5, #6 and 2 more\./);
  const two = load(savedPage('two', calls.slice(0, 4)));
  assert.match(two.body.textContent, /\(dashed lifelines\): #1 and #2\./);
});

test('clicking a String marks all of it, and nothing else', () => {
  const document = load(demoPage('marking'));
  document.querySelector('line[data-string="3"]').dispatchEvent(
    new document.defaultView.MouseEvent('click', { bubbles: true }));
  const marked = Array.from(document.querySelectorAll('.selected'));
  assert.ok(marked.length > 2, String(marked.length));
  assert.ok(marked.every((e) => e.getAttribute('data-string') === '3'));
  assert.ok(document.querySelector('#strings tr[data-string="3"]').classList.contains('selected'));
});

test('a chart longer than the rows drawn at once is drawn as it scrolls', () => {
  const calls = [['constructor', 1, 'a'], ['copy_constructor', 2, 'a', 1], ['destructor', 2, 'a'], ['destructor', 1, 'a']];
  const cases = [
    { rows: '3', inView: true }, { rows: '4', inView: false }, { rows: '3x', inView: false }, { rows: '', inView: false }
  ];
  for (const c of cases) {
    const document = load(savedPage('rows' + c.rows, calls, { TRACED_STRING_VIEW_PAGE_ROWS: c.rows }));
    const chart = document.querySelector('.chart');
    assert.equal(chart.classList.contains('in-view'), c.inView, 'TRACED_STRING_VIEW_PAGE_ROWS=' + c.rows);
    assert.equal(/the page draws the rows in view/.test(document.body.textContent), c.inView);
    // Drawn whole, the chart is as tall as its rows; drawn as it scrolls, a
    // spacer is.
    assert.equal(document.querySelector('.spacer').style.height !== '', c.inView);
    // Drawn either way: every row, and the table of Strings.
    assert.deepEqual(rowTexts(document), chartRows(['--no-locations', ...savedRun('rows-chart', calls)]));
    assert.equal(document.querySelectorAll('#strings tr[data-string]').length, 2);
  }
});

test('drawn as it scrolls, a String built on the last row drawn has its lifeline', () => {
  // Each of the first 150 rows builds a String: whichever row is drawn
  // last, its String is built there.
  const calls = [];
  for (let n = 1; n <= 150; n += 1) {
    calls.push(['constructor', n, 's']);
  }
  for (let n = 150; n >= 1; n -= 1) {
    calls.push(['destructor', n, 's']);
  }
  const document = load(savedPage('scrolled', calls, { TRACED_STRING_VIEW_PAGE_ROWS: '10' }));
  const lifelines = new Set(Array.from(document.querySelectorAll('line[data-string]'))
    .map((line) => line.getAttribute('data-string')));
  const marked = Array.from(document.querySelectorAll('g.marker[data-string]'))
    .map((marker) => marker.getAttribute('data-string'));
  assert.ok(marked.length > 0 && marked.length < 150, String(marked.length));
  assert.deepEqual(marked.filter((n) => !lifelines.has(n)), []);
});

test('the source panel shows each statement with a line of context, and gaps', { skip: statements !== 'ON' }, () => {
  const document = load(demoPage('source'), '#line=16');
  const lines = Array.from(document.querySelectorAll('.source > div')).map((e) => {
    if (e.classList.contains('gap')) {
      return '⋮';
    }
    const number = e.querySelector('.ln') ? e.querySelector('.ln').textContent : '';
    return number + (e.classList.contains('context') ? 'c' : '') + (e.classList.contains('current') ? '*' : '');
  });
  assert.deepEqual(lines.slice(0, 11), ['', '7c', '8', '9', '10', '11c', '⋮', '15c', '16*', '17c', '⋮']);
  // Clicking the current source line goes on to the next line its
  // statement caused.
  const before = nowText(document);
  document.querySelector('.src.current').click();
  assert.notEqual(nowText(document), before);
  assert.ok(document.querySelector('.src.current'));
});

// Predict mode: each statement asked, each guess judged, the score at the end.
function answer(document, guesses) {
  const form = document.querySelector('#predict form');
  ['built', 'copied', 'assigned', 'destroyed'].forEach((name, k) => { form.elements[name].value = String(guesses[k]); });
  form.querySelector('button[type="submit"]').click();
  return Array.from(document.querySelectorAll('#predict .predict-judged li')).map((li) => li.className + ' ' + li.textContent);
}

test('predict mode asks at each statement, judges each guess and scores', { skip: statements !== 'ON' }, () => {
  const page = path.join(workDir, 'predict.html');
  view(['--html', page, '--predict', demo]);
  const document = load(page);
  const panel = document.getElementById('predict');
  assert.ok(document.body.classList.contains('predicting'));
  assert.ok(document.getElementById('predict-switch').checked);
  assert.match(panel.textContent, /^Statement 1 of 5, demo\/Demonstration\.cpp:8: how many Strings does it build, copy, assign to and destroy\?String s1\("aaa"\);/);
  // The answer is not on the panel before the guess.
  assert.doesNotMatch(panel.textContent, /constructor/);
  assert.deepEqual(answer(document, [1, 0, 0, 0]), [
    'right built: 1, right', 'right copied: 0, right', 'right assigned to: 0, right', 'right destroyed: 0, right']);
  assert.match(panel.querySelector('.predict-lines').textContent, /构造函数 \(constructor\) — #1 "aaa"/);
  assert.equal(panel.querySelector('.predict-running').textContent, 'So far 4 of 4 right.');
  for (let k = 2; k <= 3; k += 1) {
    panel.querySelector('button.predict-next').click();
    answer(document, [1, 0, 0, 0]);
  }
  panel.querySelector('button.predict-next').click();
  assert.match(panel.textContent, /^Statement 4 of 5, demo\/Demonstration\.cpp:16: .*s3 = s1 \+ s2;/);
  // A wrong guess is told, with the count.
  assert.deepEqual(answer(document, [2, 1, 1, 2]), [
    'wrong built: 2, wrong: it is 1', 'right copied: 1, right', 'right assigned to: 1, right', 'right destroyed: 2, right']);
  // The statement's lines, lines 4 to 31, numbered as in the run.
  const shown = Array.from(panel.querySelectorAll('.predict-lines li'));
  assert.deepEqual([shown[0].value, shown.length], [4, 28]);
  assert.match(shown[27].textContent, /^析构函数执行\.\.\. \(destructor\) — #5 "aaabbb"/);
  panel.querySelector('button.predict-next').click();
  answer(document, [0, 0, 0, 3]);
  panel.querySelector('button.predict-next').click();
  assert.equal(panel.querySelector('.predict-score').textContent, 'Score: 19 of 20 guesses right.');
  panel.querySelector('button.predict-whole').click();
  assert.ok(!document.body.classList.contains('predicting'));
  assert.equal(panel.textContent, '');
});

test('every page has the switch to predict mode, off unless asked for', () => {
  const document = load(savedPage('switch', [['constructor', 1, 'a'], ['destructor', 1, 'a']]));
  const toggle = document.getElementById('predict-switch');
  assert.equal(toggle.checked, false);
  assert.equal(document.querySelector('label[for="predict-switch"]').textContent, 'Predict, then see');
  assert.equal(document.getElementById('predict').textContent, '');
  toggle.click();
  assert.ok(document.body.classList.contains('predicting'));
  // Without statements there is nothing to ask.
  assert.match(document.getElementById('predict').textContent, /^No statement of the program's own code to predict\./);
});

test('the compare page marks each run\'s own rows and steps through both at once', () => {
  const page = path.join(workDir, 'compare.html');
  const first = savedRun('compare-first', [['constructor', 1, 'a'], ['copy_constructor', 2, 'a', 1],
    ['destructor', 2, 'a'], ['destructor', 1, 'a']]);
  view(['--no-locations', '--compare', '--html', page, ...first,
    ...savedRun('compare-second', [['constructor', 1, 'a'], ['destructor', 1, 'a']])]);
  const firstRows = chartRows(['--no-locations', ...first]);
  const document = load(page);
  const rows = Array.from(document.querySelectorAll('tr.event'));
  assert.deepEqual(rows.map((row) => row.className.replace(' current', '')),
    ['event both', 'event first', 'event first', 'event both']);
  assert.deepEqual(rows[1].textContent, firstRows[1]);
  assert.ok(rows[0].classList.contains('current'));
  document.getElementById('next').click();
  document.dispatchEvent(new document.defaultView.KeyboardEvent('keydown', { key: 'ArrowDown' }));
  assert.ok(rows[2].classList.contains('current'));
  assert.equal(document.querySelectorAll('tr.current').length, 1);
  assert.match(document.getElementById('now-text').textContent, /^Row 3 of 4/);
  rows[3].click();
  assert.equal(rows[3].cells[1].textContent, firstRows[3]);
  assert.ok(rows[3].classList.contains('current'));
});

// The notes the terminal view gives, each with the number of the line it is
// said with: every line it writes between numbered lines but a statement's
// place ("file:line ..."), the way to it ("← ...") and the summary. A note
// cut to the terminal's width ends in "…".
function terminalNotes(view) {
  const notes = [];
  let waiting = [];
  for (const line of view.split('\n')) {
    const numbered = /^ *(\d+)  /.exec(line);
    if (numbered) {
      waiting.forEach((note) => notes.push([Number(numbered[1]), note]));
      waiting = [];
    } else if (/^ +/.test(line) && !/^ +(← |\S+:\d+( |$))/.test(line)) {
      waiting.push(line.trim().replace(/…$/, ''));
    }
  }
  return notes;
}

test('at every line the terminal gives a note, the step panel holds it', { skip: statements !== 'ON' }, () => {
  assert.ok(noted.length > 0);
  for (const program of noted) {
    const page = path.join(workDir, path.basename(program) + '-notes.html');
    const run = childProcess.spawnSync(viewer, ['--html', page, program], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    const notes = terminalNotes(run.stdout);
    assert.ok(notes.length > 0, program + ' gives no note');
    const document = load(page);
    const goTo = document.createElement('span');
    document.body.appendChild(goTo);
    for (const [line, note] of notes) {
      goTo.setAttribute('data-line', String(line));
      goTo.click();
      assert.ok(nowText(document).includes(note), program + ' line ' + line + ': ' + note + '\n' + nowText(document));
    }
  }
});
