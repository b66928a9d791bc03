// Checks a chart as a browser draws it, the way a person reads it: each
// data mark (point, line vertex, level) lies where its value says on the
// axes, the scale read from the tick labels' numbers and positions; no text
// overlaps another; every text lies inside the picture.  The findings go
// into a pre element of its own: "ok", or one problem a line.
(function () {
  const findings = [];
  const tolerance = 2;  // pixels
  const centre = (r) => ({ x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 });
  // pixel = a + b value, fitted to the labels' (value, pixel) pairs.
  function scale(labels, across, where) {
    const pairs = [];
    for (const label of labels) {
      const value = parseFloat(label.textContent);
      if (!isFinite(value)) { findings.push(where + ': a tick label that is no number: ' + label.textContent); continue; }
      const c = centre(label.getBoundingClientRect());
      pairs.push([value, across ? c.x : c.y]);
    }
    if (pairs.length < 2) return null;
    // Values in units of the largest, so that neither squares nor sums
    // leave the range of doubles.
    const unit = Math.max(...pairs.map((p) => Math.abs(p[0]))) || 1;
    for (const p of pairs) p[0] /= unit;
    const n = pairs.length;
    const mv = pairs.reduce((s, p) => s + p[0], 0) / n;
    const mp = pairs.reduce((s, p) => s + p[1], 0) / n;
    let sxy = 0, sxx = 0;
    for (const [v, p] of pairs) { sxy += (v - mv) * (p - mp); sxx += (v - mv) * (v - mv); }
    if (sxx === 0) return null;
    const b = sxy / sxx;
    const a = mp - b * mv;
    for (const [v, p] of pairs)
      if (Math.abs(a + b * v - p) > tolerance)
        findings.push(where + ': the tick label ' + v * unit + ' is off the axis\'s scale by ' + (p - a - b * v).toFixed(1) + ' px');
    return (value) => a + b * (value / unit);
  }
  function near(what, value, expected, pixel) {
    if (!(Math.abs(expected - pixel) <= tolerance))
      findings.push(what + ' ' + value + ' is drawn at ' + pixel.toFixed(1) + ' px, its value is at ' + expected.toFixed(1) + ' px');
  }
  document.querySelectorAll('svg').forEach((svg, chart) => {
    const name = 'chart ' + (chart + 1);
    const xLabels = svg.querySelectorAll('g.xaxis text.xtick');
    const xAt = xLabels.length >= 2 ? scale(xLabels, true, name + ' x axis') : null;
    svg.querySelectorAll('g.panel').forEach((panel, p) => {
      const where = name + ' panel ' + (p + 1);
      const yAt = scale(panel.querySelectorAll('text.ytick'), false, where + ' y axis');
      const marks = panel.querySelectorAll('circle.mark');
      const lines = panel.querySelectorAll('polyline.line');
      const levels = panel.querySelectorAll('line.level');
      if ((marks.length || lines.length) && (!xAt || !yAt)) { findings.push(where + ': marks without both axes'); return; }
      if (levels.length && !yAt) { findings.push(where + ': levels without an axis'); return; }
      marks.forEach((mark) => {
        const c = centre(mark.getBoundingClientRect());
        const x = parseFloat(mark.dataset.x), y = parseFloat(mark.dataset.y);
        near(where + ' point x', x, xAt(x), c.x);
        near(where + ' point y', y, yAt(y), c.y);
      });
      lines.forEach((line) => {
        const matrix = line.getScreenCTM();
        const values = line.dataset.values.split(' ').map((pair) => pair.split(',').map(Number));
        const points = line.points;
        if (points.length !== values.length) { findings.push(where + ': a line\'s points and values differ in number'); return; }
        for (let k = 0; k < points.length; ++k) {
          const screen = points.getItem(k).matrixTransform(matrix);
          near(where + ' line x', values[k][0], xAt(values[k][0]), screen.x);
          near(where + ' line y', values[k][1], yAt(values[k][1]), screen.y);
        }
      });
      levels.forEach((level) => {
        const y = parseFloat(level.dataset.y);
        near(where + ' level', y, yAt(y), centre(level.getBoundingClientRect()).y);
      });
    });
    // Texts: none overlaps another, all inside the picture.
    const box = svg.getBoundingClientRect();
    const texts = [...svg.querySelectorAll('text')].filter((t) => t.textContent.trim() !== '');
    const rects = texts.map((t) => t.getBoundingClientRect());
    for (let i = 0; i < texts.length; ++i) {
      const r = rects[i];
      if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5)
        findings.push(name + ': the text "' + texts[i].textContent + '" is cut by the picture\'s edge');
      for (let j = i + 1; j < texts.length; ++j) {
        const s = rects[j];
        const w = Math.min(r.right, s.right) - Math.max(r.left, s.left);
        const h = Math.min(r.bottom, s.bottom) - Math.max(r.top, s.top);
        if (w > 1 && h > 1)
          findings.push(name + ': the texts "' + texts[i].textContent + '" and "' + texts[j].textContent + '" overlap');
      }
    }
  });
  const pre = document.createElement('pre');
  pre.id = "chart-findings";
  pre.textContent = findings.length ? findings.join('\n') : 'ok';
  document.body.appendChild(pre);
})();
