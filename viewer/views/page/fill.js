// Filling a sentence's slots, as the viewer fills them (Wording.h): a slot
// is a name of letters in braces, "{self}"; value(name) gives its text, and
// a name it does not know (undefined) leaves nothing. Braces around
// anything else are kept as they are.
function fill(pattern, value) {
  return pattern.replace(/\{([A-Za-z]+)\}/g, function (slot, name) {
    var text = value(name);
    return text === undefined ? '' : String(text);
  });
}
