// What the page's drawings are made of: a renderer on a canvas, materials
// made once, and draws that gather everything of one material into one
// object (a software renderer pays for every draw).
import {
  BufferGeometry,
  DoubleSide,
  Float32BufferAttribute,
  LinearSRGBColorSpace,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  SphereGeometry,
  Vector3,
  WebGLRenderer,
} from 'three';

export const v3 = (a) => new Vector3(a[0], a[1], a[2]);

// A renderer on a canvas of its own, or null where the browser gives the page
// no WebGL 2 (which three.js needs): the page then shows every fact but its
// two drawings, and says so in their place.
export function makeRenderer(width, height, antialias, canvas = document.createElement('canvas')) {
  const attributes = { alpha: false, depth: true, stencil: false, antialias, premultipliedAlpha: true, preserveDrawingBuffer: true };
  const context = canvas.getContext('webgl2', attributes);
  if (!context) return null;
  const made = new WebGLRenderer({ canvas, context, ...attributes });
  made.outputColorSpace = LinearSRGBColorSpace;
  made.setPixelRatio(1);
  made.setSize(width, height, false);
  made.setClearColor(0xffffff, 1);
  return made;
}

// Segments cut into short pieces: a line with one end behind the observer is
// dropped whole by some GL drivers (Chromium's software one among them), so
// the pieces in front are drawn and only the one across the observer's plane
// is lost.
// (As flat coordinates, which gather() takes as they are.)
export function pieces(points, count = 64) {
  const out = new Float32Array(((points.length >> 1) * count * 6));
  let at = 0;
  for (let i = 0; i + 1 < points.length; i += 2) {
    const [a, b] = [points[i], points[i + 1]];
    for (let k = 0; k < count; ++k) {
      for (const s of [k / count, (k + 1) / count]) {
        out[at++] = a.x + (b.x - a.x) * s;
        out[at++] = a.y + (b.y - a.y) * s;
        out[at++] = a.z + (b.z - a.z) * s;
      }
    }
  }
  return out;
}

// Materials by kind, made once: a change of the tried values rebuilds
// geometry only. Every one takes its colours from its vertices, so that the
// two canvases need three shader programs in all (lines, solid, and the
// see-through faces): each program costs a software renderer a compile.
const materials = new Map();
function material(kind, opacity = 1) {
  const key = `${kind} ${opacity}`;
  if (!materials.has(key)) {
    if (kind === 'lines') materials.set(key, new LineBasicMaterial({ vertexColors: true }));
    // Drawn over everything, so that an outline on a face stays in sight.
    else if (kind === 'overlay') materials.set(key, new LineBasicMaterial({ vertexColors: true, depthTest: false }));
    else if (kind === 'overlay-solid') materials.set(key, new MeshBasicMaterial({ vertexColors: true, side: DoubleSide, depthTest: false }));
    // A flat face covers no part of itself, so it is drawn in one pass:
    // three.js would draw a see-through two-sided one twice, back then front.
    else if (kind === 'face') materials.set(key, new MeshBasicMaterial({ vertexColors: true, transparent: true, opacity, side: DoubleSide, depthWrite: false, forceSinglePass: true }));
    else materials.set(key, new MeshBasicMaterial({ vertexColors: true, side: DoubleSide }));
  }
  return materials.get(key);
}
export const rgbOf = (color) => [((color >> 16) & 255) / 255, ((color >> 8) & 255) / 255, (color & 255) / 255];
// Vertices gathered for one draw: a software renderer pays for every draw,
// so everything of one material is drawn at once. The pieces are kept, and
// copied once into the draw's arrays.
export const gathered = () => ({ pieces: [], count: 0 });
// Flat coordinates (or points), each vertex in the colour `rgb`.
export function gather(into, points, rgb) {
  const flat = Array.isArray(points) && typeof points[0] === 'object' ? points.flatMap((p) => [p.x, p.y, p.z]) : points;
  into.pieces.push([flat, rgb]);
  into.count += flat.length / 3;
}
export function drawnAs(Kind, into, kind, opacity) {
  const positions = new Float32Array(into.count * 3);
  const colours = new Float32Array(into.count * 3);
  let at = 0;
  for (const [flat, rgb] of into.pieces) {
    positions.set(flat, at);
    for (let i = at; i < at + flat.length; i += 3) {
      colours[i] = rgb[0];
      colours[i + 1] = rgb[1];
      colours[i + 2] = rgb[2];
    }
    at += flat.length;
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(positions, 3));
  geometry.setAttribute('color', new Float32BufferAttribute(colours, 3));
  return new Kind(geometry, material(kind, opacity));
}

// Balls of one radius at `centres`, as flat triangle coordinates.
let unitBall = null;
export function ballPoints(centres, radius) {
  unitBall ??= new SphereGeometry(1, 16, 12).toNonIndexed().attributes.position.array;
  const template = unitBall;
  const positions = new Float32Array(template.length * centres.length);
  let at = 0;
  for (const c of centres) {
    for (let i = 0; i < template.length; i += 3) {
      positions[at++] = template[i] * radius + c.x;
      positions[at++] = template[i + 1] * radius + c.y;
      positions[at++] = template[i + 2] * radius + c.z;
    }
  }
  return positions;
}
// Points (or flat coordinates) all in one colour, in one draw: segments,
// or triangles.
function inColour(Kind, points, color, kind) {
  const into = gathered();
  gather(into, points, rgbOf(color));
  return drawnAs(Kind, into, kind);
}
export const lines = (points, color, kind = 'lines') => inColour(LineSegments, points, color, kind);
// Balls of one radius and colour, in one draw.
export const balls = (centres, radius, color, kind = 'solid') => inColour(Mesh, ballPoints(centres, radius), color, kind);
export const ball = (at, radius, color, kind = 'solid') => balls([at], radius, color, kind);

// Frees the GPU buffers of objects taken out of a scene.
export function dispose(object) {
  object.traverse((o) => o.geometry?.dispose());
}
