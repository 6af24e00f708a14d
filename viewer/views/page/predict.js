// Predict mode: at each statement the learner first guesses how many
// Strings it builds, copies, assigns to and destroys; the page then shows
// the statement's lines, judges each guess and, at the end, gives the
// score. The steps, their counts and every sentence come from the element
// #predictions (viewer/views/PredictData.h); the switch is on every page, and
// the page opens in this mode when the data says so. While it is on, the
// chart, the summary and the step panel, which would tell the answers, are
// hidden; the source stays, its statement marked.
var predict = JSON.parse(document.getElementById('predictions').textContent);
var predictWords = predict.words;
var predictSteps = predict.steps;
// The counts of a step, in the order of its fields from the fourth on.
var PREDICTED = ['built', 'copied', 'assigned', 'destroyed'];

var predictPanel = element('div');
predictPanel.id = 'predict';
predictPanel.setAttribute('aria-live', 'polite');
var predictToggle = element('input');
predictToggle.type = 'checkbox';
predictToggle.id = 'predict-switch';
(function () {
  var label = element('label', '', predictWords['switch']);
  label.htmlFor = predictToggle.id;
  var line = element('p', 'predict-switch');
  line.title = predictWords.switchTitle;
  line.appendChild(predictToggle);
  line.appendChild(label);
  var step = document.querySelector('p.step');
  step.parentNode.insertBefore(line, step);
  step.parentNode.insertBefore(predictPanel, step);
}());
// Keys typed into the panel are the learner's answers, not steps.
predictPanel.addEventListener('keydown', function (event) { event.stopPropagation(); });

var asking = 0; // the step asked, or answered and shown
var rightGuesses = 0;
var guesses = 0;

// Opens the stepper at line index i, so that the source marks its statement.
function goToLine(i) {
  location.hash = '#line=' + lineNumbers[i];
}

function predictButton(name, action) {
  var button = element('button', '', predictWords[name]);
  button.type = 'button';
  button.className = 'predict-' + name;
  button.addEventListener('click', action);
  return button;
}

function runningScore() {
  return element('p', 'predict-running', fill(predictWords.running, values({
    right: rightGuesses, asked: guesses
  })));
}

function showScore() {
  predictPanel.textContent = '';
  if (predictSteps.length === 0) {
    predictPanel.appendChild(element('p', '', predictWords.none));
  } else {
    predictPanel.appendChild(element('p', 'predict-score', fill(predictWords.score, values({
      right: rightGuesses, asked: guesses
    }))));
  }
  predictPanel.appendChild(predictButton('whole', function () { setPredicting(false); }));
}

// The question of step k: the statement, and a field for each count.
function ask(k) {
  asking = k;
  if (k >= predictSteps.length) {
    showScore();
    return;
  }
  var step = predictSteps[k];
  var statement = statements[step[0]];
  predictPanel.textContent = '';
  predictPanel.appendChild(element('p', 'predict-question', fill(predictWords.question, values({
    n: k + 1, steps: predictSteps.length, place: statement[0]
  }))));
  predictPanel.appendChild(element('p', 'predict-code')).appendChild(element('code', '', statement[2]));
  var form = element('form', 'predict-guesses');
  PREDICTED.forEach(function (name) {
    var label = element('label', '', predictWords[name] + ' ');
    var field = element('input');
    field.type = 'number';
    field.min = '0';
    field.step = '1';
    field.name = name;
    field.className = 'predict-guess';
    label.appendChild(field);
    form.appendChild(label);
  });
  var checkButton = predictButton('check', function () {});
  checkButton.type = 'submit';
  form.appendChild(checkButton);
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    check(form, step);
  });
  predictPanel.appendChild(form);
  if (guesses > 0) {
    predictPanel.appendChild(runningScore());
  }
  goToLine(step[1]);
  var first = form.querySelector('input');
  if (first.focus) {
    first.focus();
  }
}

// Judges the guesses in form against step, then shows its lines.
function check(form, step) {
  var judged = element('ul', 'predict-judged');
  PREDICTED.forEach(function (name, k) {
    var field = form.elements[name];
    var guess = field.value === '' ? 0 : Number(field.value);
    var count = step[3 + k];
    var right = guess === count;
    rightGuesses += right ? 1 : 0;
    guesses += 1;
    judged.appendChild(element('li', right ? 'right' : 'wrong', fill(predictWords[right ? 'right' : 'wrong'], values({
      name: predictWords[name], guess: guess, count: count
    }))));
  });
  form.parentNode.removeChild(form);
  var old = predictPanel.querySelector('.predict-running');
  if (old) {
    old.parentNode.removeChild(old);
  }
  predictPanel.appendChild(judged);
  predictPanel.appendChild(element('p', '', predictWords.lines));
  var shown = element('ol', 'predict-lines');
  for (var i = step[1]; i <= step[2]; i += 1) {
    var item = element('li', kindOf(i).band ? 'output' : 'trace', lineText(i, 'step'));
    item.value = lineNumbers[i];
    shown.appendChild(item);
  }
  predictPanel.appendChild(shown);
  predictPanel.appendChild(runningScore());
  var next = predictButton('next', function () { ask(asking + 1); });
  predictPanel.appendChild(next);
  if (next.focus) {
    next.focus();
  }
  goToLine(step[2]);
}

function setPredicting(on) {
  predictToggle.checked = on;
  document.body.classList.toggle('predicting', on);
  if (on) {
    rightGuesses = 0;
    guesses = 0;
    ask(0);
  } else {
    predictPanel.textContent = '';
  }
}
predictToggle.addEventListener('change', function () { setPredicting(predictToggle.checked); });
setPredicting(predict.on);
