// The page's behaviour: marking a String, and stepping through the run one
// line at a time, with the statement behind each line and the Strings alive
// at that moment. The run comes as data in the element #run; a run too long
// to be written as SVG is drawn here, the rows in view at a time.
(function () {
  'use strict';

  var run = JSON.parse(document.getElementById('run').textContent);
  var lines = run.lines;
  var texts = run.texts;
  var members = run.members;
  var statements = run.statements;

  // A line of the run is [code, self, text, statement + 1, other, other's
  // characters, offset, subscripts, constant subscripts, pid], the zeros at
  // its end left out; the code is the member's index, or 9 for the
  // program's own output, plus ten times its flags.
  var OUTPUT = 9;
  var CUT_BEFORE = 1;
  var CUT_AFTER = 2;
  var NOT_PRINTED = 1;
  var AVOIDABLE = 2;
  var NO_RECORD = 4;
  var PROCESS_UNKNOWN = 8;
  var FOLDED = 16;
  var PRINTED_UNKNOWN = 32;
  function field(line, k) { return line[k] || 0; }
  function kind(line) { return line[0] % 10; }
  function flags(line) { return Math.floor(line[0] / 10); }
  function has(line, flag) { return (flags(line) & flag) !== 0; }
  function isTrace(line) { return kind(line) !== OUTPUT; }
  function memberOf(line) { return members[kind(line)]; }
  function named(line, name) { return isTrace(line) && memberOf(line)[4] === name; }
  function self(line) { return field(line, 1); }
  function other(line) { return field(line, 4); }
  function pid(line) { return field(line, 9); }
  function statementOf(line) { return field(line, 3) - 1; }
  function hasRecord(line) { return isTrace(line) && !has(line, NO_RECORD); }
  // Whether the chart draws the line's marks: a call of the first process's.
  function charted(line) { return hasRecord(line) && pid(line) === 0; }

  // What the views say, as the viewer's own wording says it.
  var PROCESS_UNKNOWN_TEXT = '(process unknown: not labelled)';
  function numberName(n) { return n === 0 ? '#?' : '#' + n; }
  function sourceName(line) { return other(line) === self(line) ? 'itself' : numberName(other(line)); }
  function processOf(line) { return pid(line) === 0 ? '' : ' (pid ' + pid(line) + ')'; }
  function chars(line) { return texts[field(line, 2)]; }
  function otherChars(line) { return texts[field(line, 5)]; }

  function traceText(line) {
    if (has(line, PROCESS_UNKNOWN)) {
      return PROCESS_UNKNOWN_TEXT;
    }
    if (!hasRecord(line)) {
      return '';
    }
    var text = numberName(self(line)) + ' ' + chars(line);
    switch (memberOf(line)[4]) {
      case 'copy_constructor':
        text += ' ← copy of ' + sourceName(line);
        break;
      case 'subscript':
      case 'const_subscript':
        text += ' [' + field(line, 6) + ']';
        break;
      case 'assignment':
        text += ' ← assigned from ' + sourceName(line);
        break;
      case 'concatenation':
        text += ' + ' + numberName(other(line)) + ' ' + otherChars(line);
        break;
      default:
        break;
    }
    return text + processOf(line);
  }

  function chartText(line) {
    if (!isTrace(line)) {
      return '| ' + (has(line, CUT_BEFORE) ? '…' : '') + chars(line) + (has(line, CUT_AFTER) ? '…' : '');
    }
    var gloss = memberOf(line)[1];
    if (has(line, PROCESS_UNKNOWN)) {
      return gloss + ' ' + PROCESS_UNKNOWN_TEXT;
    }
    if (!hasRecord(line)) {
      return gloss;
    }
    var name = numberName(self(line));
    var text;
    switch (memberOf(line)[4]) {
      case 'constructor':
        text = name + ' ' + chars(line) + ' built';
        break;
      case 'default_constructor':
        text = name + ' ' + chars(line) + ' built by the default constructor';
        break;
      case 'length_constructor':
        text = name + ' built for operator+';
        break;
      case 'copy_constructor':
        text = name + ' ' + chars(line) + ' copied from ' + sourceName(line);
        break;
      case 'destructor':
        text = name + ' ' + chars(line) + ' destroyed';
        break;
      case 'assignment':
        text = name + ' assigned from ' + sourceName(line) + ': ' + chars(line);
        break;
      case 'concatenation':
        text = name + ' + ' + numberName(other(line)) + ' (' + chars(line) + ' + ' + otherChars(line) + ')';
        break;
      default:
        text = name + ' ' + gloss;
        break;
    }
    return text + processOf(line) + printedText(line);
  }

  // As the viewer says it of a line that may never have been printed.
  function printedText(line) {
    if (!has(line, NOT_PRINTED)) {
      return '';
    }
    return has(line, PRINTED_UNKNOWN) ? ' [printed? unknown]' : ' [not printed]';
  }

  function foldedSubscripts(line) {
    var text = field(line, 7) > 0 ? field(line, 7) + '× operator[]' : '';
    if (field(line, 8) > 0) {
      text += (text ? ', ' : '') + field(line, 8) + '× operator[]const';
    }
    return text;
  }

  function rowText(line) {
    var folded = foldedSubscripts(line);
    return chartText(line) + (folded ? ' (' + folded + ')' : '');
  }

  // A line of the run as the step panel says it.
  function lineText(line) {
    if (!isTrace(line)) {
      return chartText(line);
    }
    var about = traceText(line);
    return memberOf(line)[0] + ' (' + memberOf(line)[1] + ')' + (about ? ' — ' + about : '') +
      printedText(line);
  }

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
      if (!has(lines[i], FOLDED) || !isTrace(lines[i])) {
        chartLines.push(i);
        row += 1;
      }
      rowOf[i] = Math.max(row, 0);
    }
  }());

  // A String is [its number less the one before's, its column, its first
  // row less the one before's, the rows it lived, its flags, its first
  // characters, its last characters + 1 or 0 where they are the same, its
  // constructor's line index + 1 and its last line index + 1 where the rows
  // do not tell them].
  var DESTROYED = 1;
  var SHORT = 2;
  var LONGEST = 4;
  var rowCount = chartLines.length + (run.openEnded ? 1 : 0);
  var strings = [];
  var byNumber = new Map();
  (function () {
    var number = 0;
    var built = 0;
    run.strings.forEach(function (entry) {
      number += entry[0];
      built += entry[2] || 0;
      var f = entry[4] || 0;
      var destroyed = (f & DESTROYED) !== 0;
      var ended = built + (entry[3] || 0);
      var life = {
        number: number, column: entry[1] || 0, built: built, ended: ended,
        last: destroyed ? ended : rowCount - 1, flags: f,
        first: texts[entry[5] || 0], lastChars: entry[6] ? texts[entry[6] - 1] : null,
        builtLine: entry[7] ? entry[7] - 1 : chartLines[built],
        endedLine: entry[8] ? entry[8] - 1 : (destroyed ? chartLines[ended] : lines.length - 1)
      };
      strings.push(life);
      byNumber.set(number, life);
    });
  }());

  function lifeText(life) {
    return life.first + (life.lastChars === null ? '' : ' → ' + life.lastChars);
  }
  function builtAt(life) {
    var k = statementOf(lines[life.builtLine]);
    return k >= 0 ? statements[k][1] : '';
  }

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

  var chart = document.querySelector('.chart');
  var drawing = run.drawn ? drawnChart() : null;

  if (lines.length === 0) {
    return;
  }
  var now = document.getElementById('now');
  var current = -1;
  var alive = new Map(); // String number -> its characters, after line `current`

  function apply(line) {
    if (!charted(line) || self(line) === 0) {
      return;
    }
    if (named(line, 'destructor')) {
      alive.delete(self(line));
    } else {
      alive.set(self(line), chars(line));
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
      apply(lines[current]);
    }
  }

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

  // The Strings alive, at most this many of them named.
  var NAMED_ALIVE = 200;

  function show(i) {
    i = Math.max(0, Math.min(lines.length - 1, i));
    replayTo(i);
    var line = lines[i];
    now.textContent = '';
    now.appendChild(element('p', 'trace', 'Line ' + lineNumbers[i] + ' of ' + lineNumbers[lines.length - 1] + ': ' + lineText(line)));
    var k = statementOf(line);
    var statement = k >= 0 ? statements[k] : null;
    var where = element('p', 'statement');
    if (statement) {
      where.appendChild(document.createTextNode(statement[0] + '  '));
      where.appendChild(element('code', '', statement[2]));
    } else {
      where.textContent = isTrace(line) ? 'No statement known for this line.' : 'The program\'s own output.';
    }
    now.appendChild(where);
    var numbers = Array.from(alive.keys()).sort(function (a, b) { return a - b; });
    var names = numbers.slice(0, NAMED_ALIVE).map(function (n) { return '#' + n + ' ' + alive.get(n); });
    if (numbers.length > NAMED_ALIVE) {
      names.push('and ' + (numbers.length - NAMED_ALIVE) + ' more');
    }
    now.appendChild(element('p', 'alive', 'Alive: ' + (names.length ? names.join(', ') : 'none')));

    document.querySelectorAll('.src.current').forEach(function (e) { e.classList.remove('current'); });
    if (statement) {
      var source = document.getElementById(statement[3]);
      if (source) {
        source.classList.add('current');
        source.scrollIntoView({ block: 'nearest' });
      }
    }
    if (drawing) {
      drawing.showRow(rowOf[i]);
    } else {
      document.querySelectorAll('.now-row').forEach(function (band) {
        band.setAttribute('y', String(run.top + rowOf[i] * run.row));
        band.setAttribute('visibility', 'visible');
      });
    }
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
        if (wanted.indexOf(statementOf(lines[i])) >= 0) {
          show(i);
          return;
        }
      }
    });
  });
  fromAddress();

  // The chart of a long run: the drawings are as tall as the view and stay
  // in it, inside a spacer as tall as the whole chart (or, beyond what a
  // browser lays out, a fixed height that scrolls through it in
  // proportion). The rows in view and a margin either side are drawn; when
  // the view nears the edge of what is drawn, it is drawn anew.
  function drawnChart() {
    var SVG = 'http://www.w3.org/2000/svg';
    var MARGIN = 60; // rows drawn beyond the view, either side
    var MOST_PIXELS = 8000000;
    var spacer = chart.querySelector('.spacer');
    var labels = chart.querySelector('svg.labels');
    var lifelines = chart.querySelector('svg.lines');
    var table = document.getElementById('strings');
    var total = run.top + rowCount * run.row + run.top;
    var labelGroup = svg('g', {});
    var lineGroup = svg('g', {});
    labels.appendChild(labelGroup);
    lifelines.appendChild(lineGroup);
    var drawnFrom = 0;
    var drawnTo = -1;
    var origin = 0; // the chart's y at the top of the drawings as drawn
    var nowRow = -1;
    var tableRows = [];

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
    function columnX(column) { return 12 + column * run.column + run.column / 2; }
    function rowY(row) { return run.top + row * run.row + run.row / 2; }

    function viewHeight() { return chart.clientHeight; }
    function spacerHeight() { return Math.max(Math.min(total, MOST_PIXELS), viewHeight()); }
    // The chart's y at the top of the view, and the scroll position that
    // puts chart y there.
    function scale() {
      var room = spacerHeight() - viewHeight();
      return room > 0 ? Math.max(total - viewHeight(), 0) / room : 0;
    }
    function viewTop() { return chart.scrollTop * scale(); }
    function scrollFor(y) {
      var s = scale();
      return s > 0 ? y / s : 0;
    }

    function shape(mark, x, y, label) {
      switch (mark) {
        case 'built':
        case 'copied': {
          var width = Math.max(22, 7 * label.length + 6);
          var g = svg('g', {});
          g.appendChild(svg('rect', { x: x - Math.floor(width / 2), y: y - 8, width: width, height: 16, rx: 8 }));
          g.appendChild(svg('text', { x: x, y: y + 4 }, label));
          return g;
        }
        case 'assigned':
          return svg('path', { d: 'M' + x + ' ' + (y - 9) + ' l9 9 l-9 9 l-9 -9 z' });
        case 'operand':
          return svg('path', { d: 'M' + x + ' ' + (y - 8) + ' l8 15 h-16 z' });
        case 'source':
          return svg('circle', { cx: x, cy: y, r: 5 });
        default: {
          var box = svg('g', {});
          box.appendChild(svg('rect', { x: x - 7, y: y - 7, width: 14, height: 14 }));
          box.appendChild(svg('path', { d: 'M' + (x - 4) + ' ' + (y - 4) + ' l8 8 m0 -8 l-8 8' }));
          return box;
        }
      }
    }

    function marker(mark, n, row, title) {
      var life = byNumber.get(n);
      if (!life) {
        return null;
      }
      var g = svg('g', { 'class': 'marker ' + mark, 'data-string': n });
      var drawnShape = shape(mark, columnX(life.column), rowY(row) - origin, String(n));
      while (drawnShape.tagName === 'g' && drawnShape.firstChild) {
        g.appendChild(drawnShape.firstChild);
      }
      if (drawnShape.tagName !== 'g') {
        g.appendChild(drawnShape);
      }
      return titled(g, title);
    }

    function arrow(from, fromRow, to, toRow, arrowKind, avoidable) {
      var source = byNumber.get(from);
      var target = byNumber.get(to);
      if (!source || !target) {
        return null;
      }
      var x1 = columnX(source.column);
      var x2 = columnX(target.column);
      var y1 = rowY(fromRow) - origin;
      var y2 = rowY(toRow) - origin;
      var gap = 12;
      if (x1 === x2) {
        y2 -= gap;
      } else {
        x2 += x2 > x1 ? -gap : gap;
        x1 += x2 > x1 ? 6 : -6;
      }
      return titled(svg('path', {
        'class': 'arrow ' + arrowKind + (avoidable ? ' avoidable' : ''),
        d: 'M' + x1 + ' ' + y1 + ' L' + x2 + ' ' + y2, 'marker-end': 'url(#head)'
      }), numberName(from) + ' → ' + numberName(to) + ' (' + arrowKind + ')' +
        (avoidable ? '; a move could have taken the source\'s buffer' : ''));
    }

    function arrowsOf(row, into) {
      var line = lines[chartLines[row]];
      if (!charted(line) || other(line) === 0 || other(line) === self(line)) {
        return;
      }
      var add = function (e) {
        if (e) {
          into.appendChild(e);
        }
      };
      if (named(line, 'concatenation')) {
        if (row + 1 < chartLines.length) {
          var next = lines[chartLines[row + 1]];
          if (charted(next) && named(next, 'length_constructor')) {
            add(arrow(self(line), row, self(next), row + 1, 'concatenation', false));
            add(arrow(other(line), row, self(next), row + 1, 'concatenation', false));
          }
        }
        return;
      }
      add(arrow(other(line), row, self(line), row, named(line, 'assignment') ? 'assignment' : 'copy',
        has(line, AVOIDABLE)));
    }

    function markersOf(row, into) {
      var i = chartLines[row];
      var line = lines[i];
      if (!charted(line)) {
        return;
      }
      var k = statementOf(line);
      var title = 'line ' + lineNumbers[i] + ': ' + lineText(line) + (k >= 0 ? ' — ' + statements[k][0] : '');
      var marks = [];
      if (other(line) !== 0 && other(line) !== self(line) && memberOf(line)[3]) {
        marks.push([other(line), memberOf(line)[3]]);
      }
      if (memberOf(line)[2]) {
        marks.push([self(line), memberOf(line)[2]]);
      }
      marks.forEach(function (m) {
        var e = marker(m[1], m[0], row, title);
        if (e) {
          into.appendChild(e);
        }
      });
    }

    function lifeline(life, into) {
      var x = columnX(life.column);
      var classes = 'lifeline' + ((life.flags & SHORT) ? ' short' : '') +
        ((life.flags & DESTROYED) ? '' : ' open') + ((life.flags & LONGEST) ? ' longest' : '');
      var built = builtAt(life);
      var label = numberName(life.number) + ' ' + lifeText(life) + (built ? ', built at ' + built : '');
      into.appendChild(titled(svg('line', {
        'class': classes, 'data-string': life.number, x1: x, y1: rowY(life.built) - origin, x2: x, y2: rowY(life.last) - origin
      }), label + '; lines ' + lineNumbers[life.builtLine] + '–' + lineNumbers[life.endedLine] +
        ((life.flags & DESTROYED) ? '' : ', never destroyed')));
      if (!(life.flags & DESTROYED) && life.last <= drawnTo) {
        var never = svg('g', { 'class': 'marker never', 'data-string': life.number });
        never.appendChild(svg('path', { d: 'M' + (x - 6) + ' ' + (rowY(life.last) - origin - 6) + ' l6 8 l6 -8' }));
        into.appendChild(titled(never, numberName(life.number) + ' was never destroyed'));
      }
    }

    function band(className, row, width) {
      return svg('rect', { 'class': className, x: 0, y: rowY(row) - run.row / 2 - origin, width: width, height: run.row });
    }

    function label(row, into) {
      var y = rowY(row) + 4 - origin;
      if (row >= chartLines.length) {
        into.appendChild(svg('text', { 'class': 'line-number', x: run.textLeft - 12, y: y }, 'end'));
        into.appendChild(svg('text', { 'class': 'event unprinted', x: run.textLeft, y: y }, 'never destroyed: the run ended first'));
        return;
      }
      var i = chartLines[row];
      var line = lines[i];
      var classes = 'event' + (isTrace(line) ? '' : ' output') + (has(line, NOT_PRINTED) ? ' unprinted' : '');
      into.appendChild(svg('text', { 'class': 'line-number', 'data-line': lineNumbers[i], x: run.textLeft - 12, y: y }, String(lineNumbers[i])));
      into.appendChild(svg('text', { 'class': classes, 'data-line': lineNumbers[i], x: run.textLeft, y: y }, rowText(line)));
    }

    // The Strings whose lifelines cross rows from..to, in the order of
    // their numbers.
    function crossing(from, to) {
      return strings.filter(function (life) { return life.built <= to && life.last >= from; });
    }

    function tableRow(life) {
      var notes = ((life.flags & LONGEST) ? 'longest-lived ' : '') + ((life.flags & SHORT) ? 'short-lived ' : '') +
        ((life.flags & DESTROYED) ? '' : 'never destroyed');
      var tr = element('tr');
      tr.setAttribute('data-string', String(life.number));
      [numberName(life.number), lifeText(life), builtAt(life),
        lineNumbers[life.builtLine] + '–' + lineNumbers[life.endedLine], String(life.ended - life.built),
        notes.trim()].forEach(function (text, k) {
        tr.appendChild(element('td', k === 1 ? 'chars' : '', text));
      });
      return tr;
    }

    function draw() {
      var top = viewTop();
      var first = Math.max(0, Math.floor((top - run.top) / run.row) - MARGIN);
      var last = Math.min(rowCount - 1, Math.ceil((top + viewHeight() - run.top) / run.row) + MARGIN);
      drawnFrom = first;
      drawnTo = last;
      origin = Math.max(0, rowY(first) - run.row / 2);
      var height = rowY(last) + run.row / 2 - origin;
      labels.setAttribute('height', String(height));
      lifelines.setAttribute('height', String(height));
      var labelsDrawn = svg('g', {});
      var linesDrawn = svg('g', {});
      for (var row = first; row <= last; row += 1) {
        if (row < chartLines.length && !isTrace(lines[chartLines[row]])) {
          labelsDrawn.appendChild(band('output-band', row, run.labelsWidth));
          linesDrawn.appendChild(band('output-band', row, run.linesWidth));
        }
      }
      if (nowRow >= first && nowRow <= last) {
        labelsDrawn.appendChild(band('now-row', nowRow, run.labelsWidth));
        linesDrawn.appendChild(band('now-row', nowRow, run.linesWidth));
      }
      for (row = first; row <= last; row += 1) {
        label(row, labelsDrawn);
      }
      var alongside = crossing(first, last);
      alongside.forEach(function (life) { lifeline(life, linesDrawn); });
      for (row = first; row <= last; row += 1) {
        arrowsOf(row, linesDrawn);
      }
      for (row = first; row <= last; row += 1) {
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
      var shift = origin - viewTop();
      var at = 'translate(0,' + shift + ')';
      labelGroup.setAttribute('transform', at);
      lineGroup.setAttribute('transform', at);
    }

    function update() {
      var top = viewTop();
      var firstInView = Math.floor((top - run.top) / run.row);
      var lastInView = Math.ceil((top + viewHeight() - run.top) / run.row);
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

    chart.addEventListener('scroll', update);
    window.addEventListener('resize', layout);
    layout();

    return {
      // Marks the row shown, and scrolls it into view if it is not.
      showRow: function (row) {
        nowRow = row;
        var y = rowY(row);
        var top = viewTop();
        if (y - run.row < top || y + run.row > top + viewHeight()) {
          chart.scrollTop = scrollFor(Math.max(0, y - viewHeight() / 2));
        }
        draw();
      }
    };
  }
}());
