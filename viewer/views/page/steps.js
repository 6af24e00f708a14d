// Stepping through the run one line at a time: the line, its statement
// and the Strings alive at that moment in #now, the row and the source
// line marked, and the page's address #line=N.
function stepThrough(drawing) {
  var now = document.getElementById('now');
  var current = -1;
  var alive = new Map(); // String number -> its characters, after line `current`

  function apply(i) {
    (untoldBirths.get(i) || []).forEach(function (life) { alive.set(life.number, life.first); });
    var effect = kindOf(i).alive;
    if (effect < 0) {
      alive.delete(self(i));
    } else if (effect > 0) {
      alive.set(self(i), texts[field(lines[i], 2)]);
    }
    (untoldEnds.get(i) || []).forEach(function (number) { alive.delete(number); });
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
      where.appendChild(document.createTextNode(statement[STATEMENT.where] + '  '));
      where.appendChild(element('code', '', statement[STATEMENT.source]));
    } else {
      where.textContent = kindOf(i).band ? words.ownOutput : words.noStatement;
    }
    now.appendChild(where);
    if (statement && statement[STATEMENT.path]) {
      now.appendChild(element('p', 'path', statement[STATEMENT.path]));
    }
    // The notes the terminal gives with this line: its statement's, as
    // texts, then its own, as patterns.
    (statement ? statement[STATEMENT.notes] : []).forEach(function (note) {
      now.appendChild(element('p', 'note ' + note[0], note[1]));
    });
    kindOf(i).notes.forEach(function (note) {
      now.appendChild(element('p', 'note ' + note[0], fill(note[1], lineValues(i))));
    });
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
      var source = document.getElementById(statement[STATEMENT.id]);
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
