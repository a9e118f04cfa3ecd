// The outline of what clipping keeps of each cut line and triangle, drawn
// over a picture of the window (800 x 600, y from the bottom): each edge
// solid where the window shows it and dashed where another primitive wins
// the depth test there, new vertices as yellow dots (a count beside a dot
// that stands for several). Everything it draws is in the facts.
const SVG = 'http://www.w3.org/2000/svg';
export const svgElement = (tag, attributes) => {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
};

// New vertices closer than this to each other (in window pixels) share one
// dot, with their count beside it.
const CLUSTER_PIXELS = 8;

export function windowOutline(facts) {
  const viewport = facts.viewport;
  const svg = svgElement('svg', { class: 'clip-outline', viewBox: `0 0 ${viewport[2]} ${viewport[3]}`, 'aria-hidden': 'true' });
  const toPicture = ([x, y]) => [x - viewport[0], viewport[3] - (y - viewport[1])];
  const added = [];
  for (const kept of facts.outline) {
    const shape = svgElement(kept.primitive === 'line' ? 'polyline' : 'polygon', { points: kept.result.map((v) => toPicture(v.window).join(',')).join(' ') });
    // The shape stays for its points; the runs below are what shows.
    shape.setAttribute('style', 'stroke: none');
    svg.append(shape);
    for (const run of kept.runs) {
      const [x1, y1] = toPicture(run.from);
      const [x2, y2] = toPicture(run.to);
      const style = `stroke: #000; stroke-width: 3; stroke-dasharray: ${run.hidden ? '7 5' : 'none'}`;
      svg.append(svgElement('line', { class: run.hidden ? 'hidden-run' : 'drawn-run', x1, y1, x2, y2, style }));
    }
    added.push(...kept.result.filter((r) => r.vertex === null).map((r) => toPicture(r.window)));
  }
  for (const cluster of clustersOf(added)) {
    const [cx, cy] = [0, 1].map((k) => cluster.reduce((sum, p) => sum + p[k], 0) / cluster.length);
    svg.append(svgElement('circle', { cx, cy, r: '6', 'data-count': String(cluster.length) }));
    if (cluster.length > 1) {
      // In the window's 800 units: 11 px or more on a phone's picture.
      // Kept inside the picture: below a dot at its top edge, left of one
      // at its right edge.
      const [x, anchor] = cx > 700 ? [cx - 10, 'end'] : [cx + 10, 'start'];
      const count = svgElement('text', { x, y: cy < 60 ? cy + 52 : cy - 10, 'text-anchor': anchor, class: 'count', style: 'font: bold 52px sans-serif; fill: #000; stroke: #ff0; stroke-width: 8; paint-order: stroke' });
      count.textContent = `\u00d7${cluster.length}`;
      svg.append(count);
    }
  }
  return svg;
}

// Points grouped so that each lies within CLUSTER_PIXELS of its group's
// first point.
function clustersOf(points) {
  const clusters = [];
  for (const p of points) {
    const near = clusters.find((c) => Math.hypot(c[0][0] - p[0], c[0][1] - p[1]) < CLUSTER_PIXELS);
    if (near) near.push(p);
    else clusters.push([p]);
  }
  return clusters;
}
