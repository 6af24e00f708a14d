// The page's behaviour: the key's marks, marking a String, drawing the
// chart and stepping through the run. The page's script is dom.js, fill.js,
// run.js, chart.js, steps.js and this file, in that order, in one function of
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
