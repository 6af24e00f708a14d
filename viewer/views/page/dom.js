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
