// Put into a copy of a page written with --predict by BrowserPageTest.cmake
// (PREDICT): answers every statement's question with zeros through the
// page's own form and buttons, and checks that what would tell the answers
// is hidden meanwhile, that each guess is judged, right or wrong, and that
// the page ends with the score. Says "ok" and the score, or the first
// failures, in <body data-predict>.
window.addEventListener('load', function () {
  var problems = [];
  var panel = document.getElementById('predict');
  var hidden = ['.chart', '#now', '#strings'];
  hidden.forEach(function (selector) {
    if (getComputedStyle(document.querySelector(selector)).display !== 'none') {
      problems.push(selector + ' is shown while predicting');
    }
  });
  var wrong = 0;
  for (var k = 0; k < 100 && panel.querySelector('form'); k++) {
    var form = panel.querySelector('form');
    Array.from(form.querySelectorAll('input')).forEach(function (field) { field.value = '0'; });
    form.querySelector('button[type="submit"]').click();
    var judged = panel.querySelectorAll('.predict-judged li');
    if (judged.length !== 4) {
      problems.push('statement ' + (k + 1) + ': ' + judged.length + ' guesses judged');
    }
    wrong += panel.querySelectorAll('.predict-judged li.wrong').length;
    if (panel.querySelectorAll('.predict-lines li').length === 0) {
      problems.push('statement ' + (k + 1) + ': no lines shown');
    }
    panel.querySelector('button.predict-next').click();
  }
  if (wrong === 0) {
    problems.push('no guess was judged wrong');
  }
  var score = panel.querySelector('.predict-score');
  if (!score || panel.getBoundingClientRect().height === 0) {
    problems.push('no score shown');
  }
  document.body.setAttribute('data-predict', problems.length ? problems.slice(0, 5).join('; ') : 'ok ' + score.textContent);
});
