// The page's behaviour: marking a String, and stepping through the run one
// line at a time, with the statement behind each line and the Strings alive
// at that moment. The run's lines come as data in the element #run.
(function () {
  'use strict';

  // Clicking a lifeline, a marker or a row of the table marks everything
  // that belongs to the same String.
  document.querySelectorAll('[data-string]').forEach(function (element) {
    element.addEventListener('click', function () {
      var number = element.getAttribute('data-string');
      document.querySelectorAll('.selected').forEach(function (e) { e.classList.remove('selected'); });
      document.querySelectorAll('[data-string="' + number + '"]').forEach(function (e) { e.classList.add('selected'); });
    });
  });

  var run = JSON.parse(document.getElementById('run').textContent);
  var lines = run.lines;
  if (lines.length === 0) {
    return;
  }
  var now = document.getElementById('now');
  var current = -1;
  var alive = new Map(); // String number -> its characters, after line `current`

  function apply(line) {
    (line.set || []).forEach(function (change) { alive.set(change[0], change[1]); });
    if (line.del !== undefined) {
      alive.delete(line.del);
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

  function show(i) {
    i = Math.max(0, Math.min(lines.length - 1, i));
    replayTo(i);
    var line = lines[i];
    now.textContent = '';
    now.appendChild(element('p', 'trace', 'Line ' + line.n + ' of ' + lines[lines.length - 1].n + ': ' + line.t));
    var statement = line.s >= 0 ? run.statements[line.s] : null;
    var where = element('p', 'statement');
    if (statement) {
      where.appendChild(document.createTextNode(statement.place + '  '));
      where.appendChild(element('code', '', statement.text));
    } else {
      where.textContent = line.k === 'output' ? 'The program\'s own output.' : 'No statement known for this line.';
    }
    now.appendChild(where);
    var names = [];
    Array.from(alive.keys()).sort(function (a, b) { return a - b; }).forEach(function (n) {
      names.push('#' + n + ' ' + alive.get(n));
    });
    now.appendChild(element('p', 'alive', 'Alive: ' + (names.length ? names.join(', ') : 'none')));

    document.querySelectorAll('.src.current').forEach(function (e) { e.classList.remove('current'); });
    if (statement) {
      var source = document.getElementById(statement.row);
      if (source) {
        source.classList.add('current');
        source.scrollIntoView({ block: 'nearest' });
      }
    }
    document.querySelectorAll('.now-row').forEach(function (band) {
      band.setAttribute('y', String(run.top + line.r * run.row));
      band.setAttribute('visibility', 'visible');
    });
    if (history.replaceState) {
      history.replaceState(null, '', '#line=' + line.n);
    }
  }

  function indexOfLine(n) {
    for (var i = 0; i < lines.length; i += 1) {
      if (lines[i].n >= n) {
        return i;
      }
    }
    return lines.length - 1;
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
  document.querySelectorAll('[data-line]').forEach(function (row) {
    row.addEventListener('click', function () { show(indexOfLine(Number(row.getAttribute('data-line')))); });
  });
  document.querySelectorAll('.src[data-statements]').forEach(function (source) {
    source.addEventListener('click', function () {
      var wanted = source.getAttribute('data-statements').split(' ').map(Number);
      for (var k = 1; k <= lines.length; k += 1) {
        var i = (current + k) % lines.length;
        if (wanted.indexOf(lines[i].s) >= 0) {
          show(i);
          return;
        }
      }
    });
  });
  fromAddress();
}());
