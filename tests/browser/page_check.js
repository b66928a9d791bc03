// Appended to a copy of a session page: measures each dialog box as the
// browser laid it out and writes what it found into the page, for
// page_check.sh to read from the dumped document.  One line a finding:
//   outside: an item that does not lie inside its box
//   overlap: two items that overlap where neither is a group box around the other
//   clipped: an item whose text its item cuts off without marking it
//   marked: an item whose text runs over, marked by an ellipsis (not a fault)
//   text N: shown / missing: whether the page shows the test's Nth text
// then the counts "dialogs N", "items N", "scripts N" (the page's script
// elements: this one and the test's own), "markup N" (elements the page
// never makes itself: images, bold, italics, frames) and "height N" (the
// page's in pixels).
(function () {
  var findings = [];
  var items = 0;
  var slack = 0.5;  // pixels of rounding allowed at every edge
  function inside(a, b) {
    return a.left >= b.left - slack && a.right <= b.right + slack && a.top >= b.top - slack && a.bottom <= b.bottom + slack;
  }
  function overlap(a, b) {
    var w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
    var h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
    return w > slack && h > slack;
  }
  // Whether the text of `element` is cut off: wider or taller than its box.
  function runsOver(element) {
    return element.scrollWidth > element.clientWidth || element.scrollHeight > element.clientHeight;
  }
  function marked(element) {
    var style = getComputedStyle(element);
    return style.textOverflow === 'ellipsis' && style.whiteSpace === 'nowrap' && style.overflowX === 'hidden';
  }
  var dialogs = document.querySelectorAll('figure.dialog');
  Array.prototype.forEach.call(dialogs, function (figure) {
    var title = figure.querySelector('.titlebar').textContent;
    var client = figure.querySelector('.client');
    var box = client.getBoundingClientRect();
    var list = Array.prototype.slice.call(client.children).filter(function (e) { return e.classList.contains('item'); });
    var rects = list.map(function (e) { return e.getBoundingClientRect(); });
    function name(i) { return 'dialog ' + figure.dataset.dialog + ' "' + title + '" row ' + list[i].dataset.row; }
    items += list.length;
    list.forEach(function (element, i) {
      if (!inside(rects[i], box))
        findings.push('outside: ' + name(i));
      var texts = element.classList.contains('group') ? Array.prototype.slice.call(element.querySelectorAll('.label'))
                                                      : [element].concat(Array.prototype.slice.call(element.querySelectorAll('.text')));
      var over = texts.filter(runsOver);
      if (over.length > 0)
        findings.push((over.every(marked) ? 'marked: ' : 'clipped: ') + name(i));
      for (var j = i + 1; j < list.length; ++j) {
        if (!overlap(rects[i], rects[j]))
          continue;
        var groupI = list[i].classList.contains('group'), groupJ = list[j].classList.contains('group');
        if ((groupI && inside(rects[j], rects[i])) || (groupJ && inside(rects[i], rects[j])))
          continue;
        findings.push('overlap: ' + name(i) + ' and row ' + list[j].dataset.row);
      }
    });
  });
  // Texts the test expects to read in the page as text (set by the test
  // before this script): each found in what the page shows, or missing.
  var probes = window.pageProbes || [];
  var shown = document.body.innerText;
  probes.forEach(function (probe, i) {
    findings.push('text ' + (i + 1) + (shown.indexOf(probe) >= 0 ? ': shown' : ': missing'));
  });
  var report = document.createElement('pre');
  report.id = 'page-check';
  report.textContent = 'page-check ' + 'begin\n' + findings.join('\n') + (findings.length ? '\n' : '') +
                       'dialogs ' + dialogs.length + '\nitems ' + items + '\nscripts ' + document.scripts.length +
                       '\nmarkup ' + document.querySelectorAll('img, b, i, iframe, object, embed').length +
                       '\nheight ' + document.documentElement.scrollHeight +
                       '\npage-check ' + 'end\n';
  document.body.appendChild(report);
})();
