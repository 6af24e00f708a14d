<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Lifetimes: /bin/true</title>
<style>body { font-family: system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.3em; }
.chart { overflow: auto; max-height: 80vh; border: 1px solid #bbb; }
.rows { display: flex; width: max-content; }
.labels { position: sticky; left: 0; z-index: 1; background: #fff; border-right: 1px solid #ddd; }
svg text { font-family: ui-monospace, "Noto Sans Mono CJK SC", "DejaVu Sans Mono", monospace; font-size: 13px; }
.line-number { fill: #777; text-anchor: end; }
.output-band { fill: #eeeeee; }
.event.output { font-style: italic; }
.event.unprinted { fill: #a00; }
.lifeline { stroke: #444; stroke-width: 3; }
.lifeline.short { stroke: #999; stroke-width: 2; stroke-dasharray: 5 3; }
.lifeline.longest { stroke: #000; stroke-width: 6; }
.lifeline.open { stroke-dasharray: 1 4; stroke-linecap: round; }
.marker text { font-size: 10px; fill: #fff; text-anchor: middle; font-weight: bold; }
.built rect { fill: #1b7a5a; }
.copied rect { fill: #5e4fa2; }
.assigned path { fill: #e08214; stroke: #000; }
.operand path { fill: #f4a6d7; stroke: #000; }
.source circle { fill: #fff; stroke: #000; stroke-width: 2; }
.destroyed rect { fill: #222; }
.destroyed path { stroke: #fff; stroke-width: 2; }
.never path { fill: none; stroke: #a00; stroke-width: 2; }
.arrow { stroke: #5e4fa2; stroke-width: 1.5; fill: none; }
.arrow.assignment { stroke: #b35806; }
.arrow.concatenation { stroke: #c51b7d; }
.arrow.avoidable { stroke-dasharray: 6 3; stroke-width: 2.5; }
.selected.lifeline { stroke: #0057d9; }
.selected rect, .selected path, .selected circle { stroke: #0057d9; stroke-width: 3; }
table { border-collapse: collapse; margin-top: 1em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; font-size: 0.9em; }
td.chars { font-family: ui-monospace, monospace; }
.key svg { vertical-align: middle; }
.key span { margin-right: 1.2em; white-space: nowrap; }
@media print {
  .chart { max-height: none; overflow: visible; border: none; }
  body { margin: 0; }
}
.step { margin: 0.6em 0; }
.step button { font-size: 1em; padding: 0.2em 0.8em; }
#now { border: 1px solid #0057d9; background: #f3f7ff; padding: 0.4em 0.8em; margin-bottom: 0.8em; }
#now p { margin: 0.2em 0; }
#now .statement code, #now .alive, #now .path { font-family: ui-monospace, "Noto Sans Mono CJK SC", monospace; }
#now .path { color: #555; }
.panes { display: flex; gap: 1em; align-items: flex-start; }
/* The chart keeps its width, so that no lifeline is cut off; the source
   gives way, its long lines wrapped under their text. Too narrow for both
   side by side, the source goes above the chart. */
.panes .chart { flex: 0 1 auto; min-width: 0; }
.source { font-family: ui-monospace, "Noto Sans Mono CJK SC", "DejaVu Sans Mono", monospace; font-size: 13px; max-height: 80vh; overflow: auto; border: 1px solid #bbb; flex: 1 1 18em; min-width: 14em; max-width: 40em; }
@media (max-width: 1000px) {
  .panes { flex-direction: column; align-items: stretch; }
  .source { max-width: none; max-height: 40vh; }
}
.source .name { background: #eee; padding: 0.2em 0.5em; font-weight: bold; }
.source .src { padding: 0 0.5em; cursor: pointer; }
.source .line { white-space: pre-wrap; overflow-wrap: anywhere; padding-left: 4em; text-indent: -4em; }
.source .src.context { color: #888; cursor: default; }
.source .src .ln { display: inline-block; min-width: 3em; color: #777; text-align: right; margin-right: 1em; text-indent: 0; }
.source .src.current { background: #ffe9a8; }
.source .gap { color: #aaa; padding-left: 4em; }
.now-row { fill: #ffe9a8; }
svg .event, svg .line-number { cursor: pointer; }
.chart.in-view { height: 80vh; }
.chart.in-view .spacer { width: max-content; }
.chart.in-view .rows { position: sticky; top: 0; }
@media print {
  .chart.in-view { height: auto; }
  .chart.in-view .spacer { height: auto !important; }
}
</style>
</head>
<body>
<h1>Lifetimes of the Strings in <code>/bin/true</code></h1>
<p>0 Strings, 0 trace lines; exit status 0.</p>
<p class="key"><span><svg class="key-mark" data-mark="built" width="30" height="22"></svg>built</span><span><svg class="key-mark" data-mark="copied" width="30" height="22"></svg>built as a copy</span><span><svg class="key-mark" data-mark="source" width="30" height="22"></svg>copied from</span><span><svg class="key-mark" data-mark="assigned" width="30" height="22"></svg>assigned to</span><span><svg class="key-mark" data-mark="operand" width="30" height="22"></svg>operand of +</span><span><svg class="key-mark" data-mark="destroyed" width="30" height="22"></svg>destroyed</span><span>Click a String to mark it.</span></p>
<p class="step"><button id="previous" type="button">← previous</button> <button id="next" type="button">next →</button> Step through the run with the buttons or the arrow keys; click a row or a source line to go there.</p>
<div id="now"><p>Line 1.</p></div>
<div class="panes">
<div class="chart"><div class="spacer"><div class="rows">
<svg class="labels" xmlns="http://www.w3.org/2000/svg" width="0" height="0"></svg>
<svg class="lines" xmlns="http://www.w3.org/2000/svg" width="0" height="0"><defs><marker id="head" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="7" markerHeight="7" orient="auto-start-reverse"><path d="M0 0 L10 5 L0 10 z" fill="context-stroke"/></marker></defs></svg>
</div></div></div>
</div>
<table id="strings">
<tr><th>String</th><th>characters</th><th>built at</th><th>lines</th><th>lived (rows)</th><th>notes</th></tr>
</table>
<script type="application/json" id="run">{"first":1,"rowsAtOnce":4000,"widest":0,"openEnded":false,
"words":{"step":"Line {line} of {last}: {text}","noStatement":"No statement known for this line.","ownOutput":"The program's own output.","alive":"Alive: {list}","aliveNone":"none","aliveString":"#{n} {chars}","more":"and {count} more","end":"end","endRow":"never destroyed: the run ended first","neverDestroyed":"#{n} was never destroyed","string":"#{n}","lines":"{from}–{to}","click":"Click a String to mark it."},
"statements":[],
"lines":[],
"gaps":[],
"strings":[],
"kinds":[],
"stringKinds":[],
"texts":[]}</script>
<script>(function () {
'use strict';

// --- dom.js
// Making elements of the page, HTML and SVG.
function element(tag, className, text) {
  var e = document.createElement(tag);
  if (className) {
    e.className = className;
  }
  if (text !== undefined) {
    e.textContent = text;
  }
  return e;
}

var SVG = 'http://www.w3.org/2000/svg';
function svg(tag, attributes, text) {
  var e = document.createElementNS(SVG, tag);
  Object.keys(attributes).forEach(function (name) { e.setAttribute(name, String(attributes[name])); });
  if (text !== undefined) {
    e.textContent = text;
  }
  return e;
}
function titled(e, text) {
  e.appendChild(svg('title', {}, text));
  return e;
}

// --- run.js
// The run, as the data in the element #run holds it (in the format that
// viewer/views/PageData.h describes): its lines and their rows, its
// Strings, and the patterns every sentence is filled from, with their
// values. Every sentence and what every mark means come from the data: the
// script only fills in patterns, places shapes and steps.
var run = JSON.parse(document.getElementById('run').textContent);
var lines = run.lines;
var texts = run.texts;
var kinds = run.kinds;
var words = run.words;
var statements = run.statements;

// Fills the {slots} of a pattern with value(name).
function fill(pattern, value) {
  return pattern.replace(/\{([A-Za-z]+)\}/g, function (slot, name) { return String(value(name)); });
}
function values(object) { return function (name) { return object[name]; }; }

function field(line, k) { return line[k] || 0; }
function kindOf(i) { return kinds[lines[i][0]]; }
function self(i) { return field(lines[i], 1); }
function statementOf(i) { return field(lines[i], 3) - 1; }

// Each line's number, each line's row in the chart, and each row's line.
var lineNumbers = new Float64Array(lines.length);
var rowOf = new Int32Array(lines.length);
var chartLines = [];
(function () {
  var gap = 0;
  var row = -1;
  for (var i = 0; i < lines.length; i += 1) {
    if (gap < run.gaps.length && run.gaps[gap][0] === i) {
      lineNumbers[i] = run.gaps[gap][1];
      gap += 1;
    } else {
      lineNumbers[i] = i === 0 ? run.first : lineNumbers[i - 1] + 1;
    }
    if (kindOf(i).row !== null) {
      chartLines.push(i);
      row += 1;
    }
    rowOf[i] = Math.max(row, 0);
  }
}());

// The String that chart row `row` builds, for the arrows of operator+.
function builtByRow(row) {
  return row < chartLines.length ? self(chartLines[row]) : 0;
}

// The values of line i's slots.
function lineValues(i) {
  var line = lines[i];
  return function (name) {
    switch (name) {
      case 'self': return field(line, 1);
      case 'chars': return texts[field(line, 2)];
      case 'other': return field(line, 4);
      case 'otherChars': return texts[field(line, 5)];
      case 'offset': return field(line, 6);
      case 'subscripts': return field(line, 7);
      case 'constSubscripts': return field(line, 8);
      case 'pid': return field(line, 9);
      case 'line': return lineNumbers[i];
      case 'place': return statementOf(i) >= 0 ? statements[statementOf(i)][0] : '';
      case 'next': return builtByRow(rowOf[i] + 1);
      default: return '';
    }
  };
}
function lineText(i, pattern) { return fill(kindOf(i)[pattern], lineValues(i)); }
function who(i, name) { return lineValues(i)(name); }

var rowCount = chartLines.length + (run.openEnded ? 1 : 0);
var strings = [];
var byNumber = new Map();
var columns = 0;
(function () {
  var number = 0;
  var built = 0;
  run.strings.forEach(function (entry) {
    number += entry[0];
    built += entry[2] || 0;
    var kind = run.stringKinds[entry[4] || 0];
    var destroyed = kind.never === '';
    var ended = built + (entry[3] || 0);
    var life = {
      number: number, column: entry[1] || 0, built: built, ended: ended,
      last: destroyed ? ended : rowCount - 1, kind: kind,
      first: texts[entry[5] || 0], lastChars: texts[entry[6] || 0],
      builtLine: entry[7] ? entry[7] - 1 : chartLines[built],
      endedLine: entry[8] ? entry[8] - 1 : (destroyed ? chartLines[ended] : lines.length - 1)
    };
    columns = Math.max(columns, life.column + 1);
    strings.push(life);
    byNumber.set(number, life);
  });
}());

function stringValues(life) {
  return function (name) {
    switch (name) {
      case 'n': return life.number;
      case 'first': return life.first;
      case 'last': return life.lastChars;
      case 'place': {
        var k = statementOf(life.builtLine);
        return k >= 0 ? statements[k][1] : '';
      }
      case 'from': return lineNumbers[life.builtLine];
      case 'to': return lineNumbers[life.endedLine];
      case 'span': return life.ended - life.built;
      default: return '';
    }
  };
}

// --- chart.js
// The chart: the row texts, the lifelines, the markers in their shapes and
// the arrows, drawn from the run's data; and the table of Strings.
// The chart's geometry, in pixels: a row per chart line, a column per
// String.
var TOP = 16;
var ROW = 24;
var COLUMN = 30;
var TEXT_LEFT = 56; // where the row texts start, after the line numbers
var CHAR_WIDTH = 7; // one monospace column, or a little more

// The shape of each kind of marker, each its own so that they differ in
// grey, centred on x, y; built and copied ones carry the String's number.
function shapes(mark, x, y, label) {
  switch (mark) {
    case 'built':
    case 'copied': {
      var width = Math.max(22, 7 * label.length + 6);
      return [svg('rect', { x: x - Math.floor(width / 2), y: y - 8, width: width, height: 16, rx: 8 }),
        svg('text', { x: x, y: y + 4 }, label)];
    }
    case 'assigned':
      return [svg('path', { d: 'M' + x + ' ' + (y - 9) + ' l9 9 l-9 9 l-9 -9 z' })];
    case 'operand':
      return [svg('path', { d: 'M' + x + ' ' + (y - 8) + ' l8 15 h-16 z' })];
    case 'source':
      return [svg('circle', { cx: x, cy: y, r: 5 })];
    case 'destroyed':
      return [svg('rect', { x: x - 7, y: y - 7, width: 14, height: 14 }),
        svg('path', { d: 'M' + (x - 4) + ' ' + (y - 4) + ' l8 8 m0 -8 l-8 8' })];
    default:
      return [];
  }
}
function markerGroup(mark, x, y, label, attributes) {
  attributes['class'] = 'marker ' + mark;
  var g = svg('g', attributes);
  shapes(mark, x, y, label).forEach(function (shape) { g.appendChild(shape); });
  return g;
}

// The chart. A run of up to run.rowsAtOnce rows is drawn whole, once.
// A longer one is drawn as it scrolls: the drawings are as tall as the
// view and stay in it, inside a spacer as tall as the whole chart (or,
// beyond what a browser lays out, a fixed height that scrolls through it
// in proportion); the rows in view and a margin either side are drawn,
// and drawn anew when the view nears the edge of what is drawn.
function chartDrawing(chart) {
  var inView = chart.classList.contains('in-view');
  var MARGIN = 60; // rows drawn beyond the view, either side
  var MOST_PIXELS = 8000000;
  var spacer = chart.querySelector('.spacer');
  var labels = chart.querySelector('svg.labels');
  var lifelines = chart.querySelector('svg.lines');
  var table = document.getElementById('strings');
  var total = TOP + rowCount * ROW + TOP;
  var labelsWidth = TEXT_LEFT + run.widest * CHAR_WIDTH + 8;
  var linesWidth = columnX(columns) + COLUMN;
  var labelGroup = svg('g', {});
  var lineGroup = svg('g', {});
  labels.appendChild(labelGroup);
  lifelines.appendChild(lineGroup);
  labels.setAttribute('width', String(labelsWidth));
  lifelines.setAttribute('width', String(linesWidth));
  var drawnFrom = 0;
  var drawnTo = -1;
  var origin = 0; // the chart's y at the top of the drawings as drawn
  var nowRow = -1;
  var tableRows = [];

  function columnX(column) { return 12 + column * COLUMN + COLUMN / 2; }
  function rowY(row) { return TOP + row * ROW + ROW / 2; }

  function viewHeight() { return inView ? chart.clientHeight : total; }
  function spacerHeight() { return Math.max(Math.min(total, MOST_PIXELS), viewHeight()); }
  // The chart's y at the top of the view, and the scroll position that
  // puts chart y there.
  function scale() {
    var room = spacerHeight() - viewHeight();
    return room > 0 ? Math.max(total - viewHeight(), 0) / room : 0;
  }
  function viewTop() { return inView ? chart.scrollTop * scale() : 0; }
  function scrollFor(y) {
    var s = scale();
    return s > 0 ? y / s : 0;
  }

  // The String whose lifeline an end of a mark or an arrow is on.
  function lifeOf(i, end) {
    return byNumber.get(who(i, end));
  }

  function arrowsOf(row, into) {
    var i = chartLines[row];
    kindOf(i).arrows.forEach(function (arrow) {
      var source = lifeOf(i, arrow[0]);
      var target = lifeOf(i, arrow[1]);
      if (!source || !target) {
        return;
      }
      var x1 = columnX(source.column);
      var x2 = columnX(target.column);
      var y1 = rowY(row) - origin;
      var y2 = rowY(arrow[1] === 'next' ? row + 1 : row) - origin;
      // End at the edge of the target's marker rather than its middle.
      var gap = 12;
      if (x1 === x2) {
        y2 -= gap;
      } else {
        x2 += x2 > x1 ? -gap : gap;
        x1 += x2 > x1 ? 6 : -6;
      }
      into.appendChild(titled(svg('path', {
        'class': 'arrow ' + arrow[2], d: 'M' + x1 + ' ' + y1 + ' L' + x2 + ' ' + y2, 'marker-end': 'url(#head)'
      }), fill(arrow[3], lineValues(i))));
    });
  }

  function markersOf(row, into) {
    var i = chartLines[row];
    var marks = kindOf(i).marks;
    if (marks.length === 0) {
      return;
    }
    var title = lineText(i, 'title');
    marks.forEach(function (mark) {
      var life = lifeOf(i, mark[0]);
      if (life) {
        into.appendChild(titled(markerGroup(mark[1], columnX(life.column), rowY(row) - origin,
          String(life.number), { 'data-string': life.number }), title));
      }
    });
  }

  function lifeline(life, into) {
    var x = columnX(life.column);
    into.appendChild(titled(svg('line', {
      'class': life.kind.classes, 'data-string': life.number,
      x1: x, y1: rowY(life.built) - origin, x2: x, y2: rowY(life.last) - origin
    }), fill(life.kind.lifeline, stringValues(life))));
    if (life.kind.never && life.last <= drawnTo) {
      var never = svg('g', { 'class': 'marker never', 'data-string': life.number });
      never.appendChild(svg('path', { d: 'M' + (x - 6) + ' ' + (rowY(life.last) - origin - 6) + ' l6 8 l6 -8' }));
      into.appendChild(titled(never, fill(life.kind.never, stringValues(life))));
    }
  }

  function band(className, row, width) {
    return svg('rect', { 'class': className, x: 0, y: rowY(row) - ROW / 2 - origin, width: width, height: ROW });
  }

  function label(row, into) {
    var y = rowY(row) + 4 - origin;
    if (row >= chartLines.length) {
      into.appendChild(svg('text', { 'class': 'line-number', x: TEXT_LEFT - 12, y: y }, words.end));
      into.appendChild(svg('text', { 'class': 'event unprinted', x: TEXT_LEFT, y: y }, words.endRow));
      return;
    }
    var i = chartLines[row];
    into.appendChild(svg('text', { 'class': 'line-number', 'data-line': lineNumbers[i], x: TEXT_LEFT - 12, y: y },
      String(lineNumbers[i])));
    into.appendChild(svg('text', { 'class': kindOf(i).label, 'data-line': lineNumbers[i], x: TEXT_LEFT, y: y },
      lineText(i, 'row')));
  }

  // The Strings whose lifelines cross rows from..to, in the order of
  // their numbers.
  function crossing(from, to) {
    return strings.filter(function (life) { return life.built <= to && life.last >= from; });
  }

  function tableRow(life) {
    var tr = element('tr');
    tr.setAttribute('data-string', String(life.number));
    var value = stringValues(life);
    var place = value('place');
    [fill(words.string, value), fill(life.kind.life, value), place, fill(words.lines, value),
      String(value('span')), life.kind.notes].forEach(function (text, k) {
      tr.appendChild(element('td', k === 1 ? 'chars' : '', text));
    });
    return tr;
  }

  function draw() {
    var top = viewTop();
    var first = inView ? Math.max(0, Math.floor((top - TOP) / ROW) - MARGIN) : 0;
    var last = inView ? Math.min(rowCount - 1, Math.ceil((top + viewHeight() - TOP) / ROW) + MARGIN) : rowCount - 1;
    drawnFrom = first;
    drawnTo = last;
    origin = inView ? Math.max(0, rowY(first) - ROW / 2) : 0;
    var height = inView ? rowY(last) + ROW / 2 - origin : total;
    labels.setAttribute('height', String(height));
    lifelines.setAttribute('height', String(height));
    var labelsDrawn = svg('g', {});
    var linesDrawn = svg('g', {});
    for (var row = first; row <= last; row += 1) {
      if (row < chartLines.length && kindOf(chartLines[row]).band) {
        labelsDrawn.appendChild(band('output-band', row, labelsWidth));
        linesDrawn.appendChild(band('output-band', row, linesWidth));
      }
    }
    if (nowRow >= first && nowRow <= last) {
      labelsDrawn.appendChild(band('now-row', nowRow, labelsWidth));
      linesDrawn.appendChild(band('now-row', nowRow, linesWidth));
    }
    for (row = first; row <= last; row += 1) {
      label(row, labelsDrawn);
    }
    // The lifelines, then the arrows, then the markers on top.
    var alongside = crossing(first, last);
    alongside.forEach(function (life) { lifeline(life, linesDrawn); });
    for (row = first; row <= Math.min(last, chartLines.length - 1); row += 1) {
      arrowsOf(row, linesDrawn);
    }
    for (row = first; row <= Math.min(last, chartLines.length - 1); row += 1) {
      markersOf(row, linesDrawn);
    }
    labels.replaceChild(labelsDrawn, labelGroup);
    lifelines.replaceChild(linesDrawn, lineGroup);
    labelGroup = labelsDrawn;
    lineGroup = linesDrawn;
    place();

    // The table: the Strings alive in the rows drawn.
    tableRows.forEach(function (tr) { tr.remove(); });
    tableRows = alongside.map(tableRow);
    tableRows.forEach(function (tr) { table.appendChild(tr); });
    markSelected();
  }

  // Keeps the drawings in view, moved so that the rows drawn sit where the
  // view shows them.
  function place() {
    var at = 'translate(0,' + (origin - viewTop()) + ')';
    labelGroup.setAttribute('transform', at);
    lineGroup.setAttribute('transform', at);
  }

  function update() {
    var top = viewTop();
    var firstInView = Math.floor((top - TOP) / ROW);
    var lastInView = Math.ceil((top + viewHeight() - TOP) / ROW);
    if ((firstInView < drawnFrom && drawnFrom > 0) || (lastInView > drawnTo && drawnTo < rowCount - 1)) {
      draw();
    } else {
      place();
    }
  }

  function layout() {
    spacer.style.height = spacerHeight() + 'px';
    labels.style.height = viewHeight() + 'px';
    lifelines.style.height = viewHeight() + 'px';
    draw();
  }

  if (inView) {
    chart.addEventListener('scroll', update);
    window.addEventListener('resize', layout);
    layout();
  } else {
    draw();
  }

  return {
    // Marks the row shown, and scrolls it into view if it is not.
    showRow: function (row) {
      nowRow = row;
      if (!inView) {
        labels.querySelectorAll('.now-row').forEach(function (e) { e.remove(); });
        lifelines.querySelectorAll('.now-row').forEach(function (e) { e.remove(); });
        labelGroup.insertBefore(band('now-row', row, labelsWidth), labelGroup.firstChild);
        lineGroup.insertBefore(band('now-row', row, linesWidth), lineGroup.firstChild);
        return;
      }
      var y = rowY(row);
      var top = viewTop();
      if (y - ROW < top || y + ROW > top + viewHeight()) {
        chart.scrollTop = scrollFor(Math.max(0, y - viewHeight() / 2));
      }
      draw();
    }
  };
}

// --- steps.js
// Stepping through the run one line at a time: the line, its statement
// and the Strings alive at that moment in #now, the row and the source
// line marked, and the page's address #line=N.
function stepThrough(drawing) {
  var now = document.getElementById('now');
  var current = -1;
  var alive = new Map(); // String number -> its characters, after line `current`

  function apply(i) {
    var effect = kindOf(i).alive;
    if (effect < 0) {
      alive.delete(self(i));
    } else if (effect > 0) {
      alive.set(self(i), texts[field(lines[i], 2)]);
    }
  }

  // The Strings alive after line index i: replayed forwards from where the
  // page is, or from the start when going back.
  function replayTo(i) {
    if (i < current) {
      alive = new Map();
      current = -1;
    }
    while (current < i) {
      current += 1;
      apply(current);
    }
  }

  // The Strings alive, at most this many of them named.
  var NAMED_ALIVE = 200;

  function show(i) {
    i = Math.max(0, Math.min(lines.length - 1, i));
    replayTo(i);
    now.textContent = '';
    now.appendChild(element('p', 'trace', fill(words.step, values({
      line: lineNumbers[i], last: lineNumbers[lines.length - 1], text: lineText(i, 'step')
    }))));
    var k = statementOf(i);
    var statement = k >= 0 ? statements[k] : null;
    var where = element('p', 'statement');
    if (statement) {
      where.appendChild(document.createTextNode(statement[0] + '  '));
      where.appendChild(element('code', '', statement[2]));
    } else {
      where.textContent = kindOf(i).band ? words.ownOutput : words.noStatement;
    }
    now.appendChild(where);
    if (statement && statement[4]) {
      now.appendChild(element('p', 'path', statement[4]));
    }
    var numbers = Array.from(alive.keys()).sort(function (a, b) { return a - b; });
    var names = numbers.slice(0, NAMED_ALIVE).map(function (n) {
      return fill(words.aliveString, values({ n: n, chars: alive.get(n) }));
    });
    if (numbers.length > NAMED_ALIVE) {
      names.push(fill(words.more, values({ count: numbers.length - NAMED_ALIVE })));
    }
    now.appendChild(element('p', 'alive', fill(words.alive, values({
      list: names.length ? names.join(', ') : words.aliveNone
    }))));

    document.querySelectorAll('.src.current').forEach(function (e) { e.classList.remove('current'); });
    if (statement) {
      var source = document.getElementById(statement[3]);
      if (source) {
        source.classList.add('current');
        source.scrollIntoView({ block: 'nearest' });
      }
    }
    drawing.showRow(rowOf[i]);
    if (history.replaceState) {
      history.replaceState(null, '', '#line=' + lineNumbers[i]);
    }
  }

  // The index of the first line numbered n or more.
  function indexOfLine(n) {
    var low = 0;
    var high = lines.length - 1;
    while (low < high) {
      var middle = Math.floor((low + high) / 2);
      if (lineNumbers[middle] >= n) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

  function fromAddress() {
    var match = /^#line=(\d+)$/.exec(location.hash);
    show(match ? indexOfLine(Number(match[1])) : 0);
  }

  document.getElementById('previous').addEventListener('click', function () { show(current - 1); });
  document.getElementById('next').addEventListener('click', function () { show(current + 1); });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowLeft') {
      show(current - 1);
      event.preventDefault();
    } else if (event.key === 'ArrowRight') {
      show(current + 1);
      event.preventDefault();
    }
  });
  window.addEventListener('hashchange', fromAddress);

  // A row of the chart shows its line; a line of source, the next line of
  // the run that its statement caused.
  document.addEventListener('click', function (event) {
    var row = event.target instanceof Element ? event.target.closest('[data-line]') : null;
    if (row) {
      show(indexOfLine(Number(row.getAttribute('data-line'))));
    }
  });
  document.querySelectorAll('.src[data-statements]').forEach(function (source) {
    source.addEventListener('click', function () {
      var wanted = source.getAttribute('data-statements').split(' ').map(Number);
      for (var k = 1; k <= lines.length; k += 1) {
        var i = (current + k) % lines.length;
        if (wanted.indexOf(statementOf(i)) >= 0) {
          show(i);
          return;
        }
      }
    });
  });
  fromAddress();
}

// --- page.js
// The page's behaviour: the key's marks, marking a String, drawing the
// chart and stepping through the run. The page's script is dom.js, run.js,
// chart.js, steps.js and this file, in that order, in one function of
// their own (Embed.cmake puts them together).

// The key's marks.
document.querySelectorAll('svg.key-mark').forEach(function (key) {
  key.appendChild(markerGroup(key.getAttribute('data-mark'), 15, 11, '#', {}));
});

// Clicking a lifeline, a marker or a row of the table marks everything
// that belongs to the same String; drawings made later are marked too.
var selected = null;
function markSelected() {
  document.querySelectorAll('.selected').forEach(function (e) { e.classList.remove('selected'); });
  if (selected !== null) {
    document.querySelectorAll('[data-string="' + selected + '"]').forEach(function (e) { e.classList.add('selected'); });
  }
}
document.addEventListener('click', function (event) {
  var target = event.target instanceof Element ? event.target.closest('[data-string]') : null;
  if (target) {
    selected = target.getAttribute('data-string');
    markSelected();
  }
});

var drawing = chartDrawing(document.querySelector('.chart'));

if (lines.length > 0) {
  stepThrough(drawing);
}
}());
</script>
</body>
</html>
