// The run, as the data in the element #run holds it (in the format that
// viewer/views/PageData.h describes): its lines and their rows, its
// Strings, and the patterns every sentence is filled from, with their
// values. Every sentence and what every mark means come from the data: the
// script only fills in patterns (fill.js), places shapes and steps.
var run = JSON.parse(document.getElementById('run').textContent);
var lines = run.lines;
var texts = run.texts;
var kinds = run.kinds;
var words = run.words;
var statements = run.statements;

function values(object) { return function (name) { return object[name]; }; }

// The position of each field of a line, a statement and a String, by the
// name the data gives it.
function positions(names) {
  var at = {};
  names.forEach(function (name, k) { at[name] = k; });
  return at;
}
var LINE = positions(run.fields.line);
var STATEMENT = positions(run.fields.statement);
var STRING = positions(run.fields.string);

function field(entry, k) { return entry[k] || 0; }
function kindOf(i) { return kinds[lines[i][LINE.kind]]; }
function self(i) { return field(lines[i], LINE.self); }
function statementOf(i) { return field(lines[i], LINE.statement) - 1; }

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
      case 'chars':
      case 'otherChars': return texts[field(line, LINE[name])];
      case 'line': return lineNumbers[i];
      case 'place': return statementOf(i) >= 0 ? statements[statementOf(i)][STATEMENT.where] : '';
      case 'next': return builtByRow(rowOf[i] + 1);
      default: return name in LINE ? field(line, LINE[name]) : undefined;
    }
  };
}
function lineText(i, pattern) { return fill(kindOf(i)[pattern], lineValues(i)); }
function who(i, name) { return lineValues(i)(name); }

var rowCount = chartLines.length + (run.openEnded ? 1 : 0);
var strings = [];
var byNumber = new Map();
// The Strings destroyed at a line not told apart, by the line their lives
// end at: no line of theirs destroys them.
var untoldEnds = new Map();
// And those built at a line not told apart, by the line their lives begin
// at: no line of theirs builds them.
var untoldBirths = new Map();
var columns = 0;
(function () {
  var number = 0;
  var built = 0;
  run.strings.forEach(function (entry) {
    number += entry[STRING.number];
    built += field(entry, STRING.built);
    var kind = run.stringKinds[field(entry, STRING.kind)];
    var destroyed = kind.never === '';
    var ended = built + field(entry, STRING.span);
    var life = {
      number: number, column: field(entry, STRING.column), built: built, ended: ended,
      last: destroyed ? ended : rowCount - 1, kind: kind,
      first: texts[field(entry, STRING.first)], lastChars: texts[field(entry, STRING.last)],
      builtLine: chartLines[built],
      endedLine: destroyed ? chartLines[ended] : lines.length - 1
    };
    columns = Math.max(columns, life.column + 1);
    if (kind.untold) {
      untoldEnds.set(life.endedLine, (untoldEnds.get(life.endedLine) || []).concat([number]));
    }
    if (kind.builtUntold) {
      untoldBirths.set(life.builtLine, (untoldBirths.get(life.builtLine) || []).concat([life]));
    }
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
        return k >= 0 ? statements[k][STATEMENT.place] : '';
      }
      case 'from': return lineNumbers[life.builtLine];
      case 'to': return lineNumbers[life.endedLine];
      case 'span': return life.ended - life.built;
      default: return undefined;
    }
  };
}
