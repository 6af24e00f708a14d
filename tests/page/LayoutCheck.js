// Put into a copy of a page by BrowserPageTest.cmake (LAYOUT): checks that
// no lifeline lies outside the chart's view, sideways; then steps through
// every line of the run with the page's own "next" button and checks, at
// each, that the current statement's lines lie within the source panel's
// view. Says "ok", or the first failures, in <body data-layout>.
window.addEventListener('load', function () {
  var problems = [];
  var chart = document.querySelector('div.chart').getBoundingClientRect();
  document.querySelectorAll('.lifeline').forEach(function (line, k) {
    var box = line.getBoundingClientRect();
    if (box.left < chart.left - 1 || box.right > chart.right + 1) {
      problems.push('lifeline ' + (k + 1) + ' at ' + Math.round(box.left) +
        ' is outside the chart, ' + Math.round(chart.left) + ' to ' + Math.round(chart.right));
    }
  });
  var panel = document.querySelector('div.source');
  // The source panel is wide enough for its heading and for code: a line
  // of 36 monospace columns is not wrapped.
  var heading = panel.querySelector('.name');
  if (heading && heading.scrollWidth > heading.clientWidth + 1) {
    problems.push('the source panel\'s heading is cut: ' + heading.scrollWidth + ' pixels in ' + heading.clientWidth);
  }
  var probe = document.createElement('div');
  probe.className = 'src';
  probe.innerHTML = '<div class="line"><span class="ln">1</span>' + 'x'.repeat(36) + '</div>';
  panel.appendChild(probe);
  var oneLine = probe.querySelector('.ln').getBoundingClientRect().height;
  if (probe.querySelector('.line').getBoundingClientRect().height > 1.5 * oneLine) {
    problems.push('a source line of 36 columns is wrapped in a panel ' + Math.round(panel.getBoundingClientRect().width) + ' pixels wide');
  }
  panel.removeChild(probe);
  var count = JSON.parse(document.getElementById('run').textContent).lines.length;
  for (var i = 1; i <= count; i++) {
    var current = document.querySelector('.src.current');
    if (current) {
      var box = current.getBoundingClientRect();
      var view = panel.getBoundingClientRect();
      if (box.top < view.top - 1 || box.bottom > view.bottom + 1) {
        problems.push('step ' + i + ': its statement, ' + Math.round(box.top) + ' to ' + Math.round(box.bottom) + ', is out of the source panel\'s view, ' + Math.round(view.top) + ' to ' + Math.round(view.bottom));
      }
    }
    document.getElementById('next').click();
  }
  document.body.setAttribute('data-layout', problems.length ? problems.slice(0, 5).join('; ') : 'ok');
});
