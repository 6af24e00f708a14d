// The chart: the row texts, the lifelines, the markers in their shapes and
// the arrows, drawn from the run's data; and the table of Strings.
// The chart's geometry, in pixels: a row per chart line, a column per
// String.
var TOP = 16;
var ROW = 24;
var COLUMN = 30; // at most: see columnWidth()
var NARROWEST_COLUMN = 22; // as wide as a built marker of two digits
var TEXT_LEFT = 56; // where the row texts start, after the line numbers
var CHAR_WIDTH = 7; // one monospace column, or a little more

// The shape of each kind of marker, each its own so that they differ in
// grey, centred on x, y; built, copied and moved ones carry the String's
// number.
function shapes(mark, x, y, label) {
  switch (mark) {
    case 'built':
    case 'copied':
    case 'moved': {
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
    case 'moved-from':
      return [svg('circle', { cx: x, cy: y, r: 6 }),
        svg('path', { d: 'M' + (x - 4) + ' ' + y + ' h8' })];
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

// The width of a String's column: COLUMN, or less, down to
// NARROWEST_COLUMN, where that lets every lifeline fit in the width the
// chart can have: the panes' whole width, since the source panel goes above
// a chart too wide to sit beside it. More Strings than that still scroll
// sideways. Where nothing is laid out (no width), COLUMN.
function columnWidth(labelsWidth, count) {
  var panes = document.querySelector('.panes');
  var room = panes ? panes.clientWidth : 0;
  if (room <= 0 || count === 0) {
    return COLUMN;
  }
  // The lifelines take 12 + (count + 1.5) columns; 4 pixels for borders.
  var fitting = Math.floor((room - labelsWidth - 12 - 4) / (count + 1.5) / 2) * 2;
  return Math.max(NARROWEST_COLUMN, Math.min(COLUMN, fitting));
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
  var column = columnWidth(labelsWidth, columns);
  var linesWidth = columnX(columns) + column;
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

  function columnX(k) { return 12 + k * column + column / 2; }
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
    if (life.kind.builtUntold && life.built <= drawnTo) {
      // Built at a line not told apart: the built marker, hollow.
      var born = svg('g', { 'class': 'marker built untold', 'data-string': life.number });
      shapes('built', x, rowY(life.built) - origin, String(life.number)).forEach(function (shape) { born.appendChild(shape); });
      into.appendChild(titled(born, fill(life.kind.builtUntold, stringValues(life))));
    }
    if (life.kind.untold && life.last <= drawnTo) {
      // Destroyed at a line not told apart: the destroyed marker, hollow.
      var untold = svg('g', { 'class': 'marker destroyed untold', 'data-string': life.number });
      shapes('destroyed', x, rowY(life.last) - origin, '').forEach(function (shape) { untold.appendChild(shape); });
      into.appendChild(titled(untold, fill(life.kind.untold, stringValues(life))));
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
