// The atlas's code in the shape its design promises, read from its source
// with a JavaScript parser: small functions and files, pure modules that
// touch no DOM, a setting's facts computed at one place per change and one
// for the recordings, and each verdict worded in one module. A change that
// breaks one of these fails here, with the place named.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import * as acorn from 'acorn';

const atlas = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'learn', 'atlas');
const MAX_FILE_LINES = 400;
const MAX_FUNCTION_LINES = 150;

function sourcesUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((d) => {
    const full = path.join(dir, d.name);
    if (d.isDirectory()) return sourcesUnder(full);
    return /\.m?js$/.test(d.name) ? [full] : [];
  });
}

const modules = sourcesUnder(atlas).map((file) => {
  const text = fs.readFileSync(file, 'utf8');
  const ast = acorn.parse(text, { ecmaVersion: 'latest', sourceType: 'module', locations: true, allowHashBang: true });
  return { file, name: path.relative(atlas, file), text, ast };
});

// Every node of a tree, with its parent chain's nodes not needed here.
function* nodesOf(node) {
  if (!node || typeof node.type !== 'string') return;
  yield node;
  for (const value of Object.values(node)) {
    if (Array.isArray(value)) for (const child of value) yield* nodesOf(child);
    else if (value && typeof value.type === 'string') yield* nodesOf(value);
  }
}

const FUNCTIONS = new Set(['FunctionDeclaration', 'FunctionExpression', 'ArrowFunctionExpression']);

test('no file of the atlas is over 400 lines, and no function over 150', () => {
  assert.ok(modules.length >= 20, 'the atlas sources are found');
  const long = [];
  for (const m of modules) {
    const lines = m.text.split('\n').length - (m.text.endsWith('\n') ? 1 : 0);
    if (lines > MAX_FILE_LINES) long.push(`${m.name}: ${lines} lines`);
    for (const node of nodesOf(m.ast)) {
      if (!FUNCTIONS.has(node.type)) continue;
      const count = node.loc.end.line - node.loc.start.line + 1;
      if (count > MAX_FUNCTION_LINES) long.push(`${m.name}:${node.loc.start.line}: a function of ${count} lines`);
    }
  }
  assert.deepEqual(long, []);
});

const DOM_GLOBALS = new Set(['document', 'window', 'localStorage', 'history', 'location', 'navigator', 'requestAnimationFrame', 'getComputedStyle', 'HTMLElement', 'MutationObserver', 'ResizeObserver']);

// The names a module binds anywhere (variables, parameters, functions),
// which hide a global of the same name.
function declaredNames(ast) {
  const names = new Set();
  const bind = (pattern) => {
    if (!pattern) return;
    if (pattern.type === 'Identifier') names.add(pattern.name);
    else if (pattern.type === 'ObjectPattern') pattern.properties.forEach((p) => bind(p.type === 'RestElement' ? p.argument : p.value));
    else if (pattern.type === 'ArrayPattern') pattern.elements.forEach(bind);
    else if (pattern.type === 'AssignmentPattern') bind(pattern.left);
    else if (pattern.type === 'RestElement') bind(pattern.argument);
  };
  for (const node of nodesOf(ast)) {
    if (node.type === 'VariableDeclarator') bind(node.id);
    if (FUNCTIONS.has(node.type)) {
      if (node.id) bind(node.id);
      node.params.forEach(bind);
    }
    if (node.type === 'CatchClause') bind(node.param);
  }
  return names;
}

// The identifiers a module reads as names (not as property names or keys):
// the object of a member, a callee, a constructor, an argument.
function* usedGlobals(ast) {
  for (const node of nodesOf(ast)) {
    if (node.type === 'MemberExpression' && node.object.type === 'Identifier') yield node.object;
    if ((node.type === 'CallExpression' || node.type === 'NewExpression') && node.callee.type === 'Identifier') yield node.callee;
    if (node.type === 'CallExpression' || node.type === 'NewExpression') for (const a of node.arguments) if (a.type === 'Identifier') yield a;
  }
}

test('the pure modules import no DOM module, no three.js and use no DOM', () => {
  const found = [];
  for (const m of modules.filter((x) => x.name.startsWith(`model${path.sep}`))) {
    for (const node of nodesOf(m.ast)) {
      if (node.type === 'ImportDeclaration' || node.type === 'ExportAllDeclaration' || (node.type === 'ExportNamedDeclaration' && node.source)) {
        const from = node.source.value;
        const target = from.startsWith('.') ? path.relative(atlas, path.resolve(path.dirname(m.file), from)) : from;
        if (!target.startsWith(`model${path.sep}`) && !target.endsWith('.json')) found.push(`${m.name} imports ${from}`);
      }
    }
    const declared = declaredNames(m.ast);
    for (const node of usedGlobals(m.ast)) if (DOM_GLOBALS.has(node.name) && !declared.has(node.name)) found.push(`${m.name}:${node.loc.start.line} uses ${node.name}`);
  }
  assert.deepEqual(found, []);
});

// The calls of a named function (by its local name) in a module.
const callsTo = (m, names) => [...nodesOf(m.ast)].filter((n) => n.type === 'CallExpression' && names.some((name) => (n.callee.type === 'Identifier' && n.callee.name === name) || (n.callee.type === 'MemberExpression' && n.callee.property.name === name)));

// Whether a module reaches the pipeline's factsOf: imported by name, or
// called through a namespace import of pipeline.js.
function usesPipelineFacts(m) {
  const fromPipeline = [...nodesOf(m.ast)].filter((n) => n.type === 'ImportDeclaration' && /pipeline\.js$/.test(n.source.value));
  const named = fromPipeline.flatMap((n) => n.specifiers).filter((sp) => sp.type === 'ImportSpecifier' && sp.imported.name === 'factsOf');
  const spaces = new Set(fromPipeline.flatMap((n) => n.specifiers).filter((sp) => sp.type === 'ImportNamespaceSpecifier').map((sp) => sp.local.name));
  const throughSpace = [...nodesOf(m.ast)].some((n) => n.type === 'MemberExpression' && n.object.type === 'Identifier' && spaces.has(n.object.name) && n.property.name === 'factsOf');
  return named.length > 0 || throughSpace;
}

test("a setting's facts are computed at two places: a section's change and a recording's first use", () => {
  const facts = path.join('model', 'facts.js');
  const pipeline = modules.find((m) => m.name === path.join('model', 'pipeline.js'));
  assert.ok(pipeline && [...nodesOf(pipeline.ast)].some((n) => n.type === 'FunctionDeclaration' && n.id.name === 'factsOf'), 'the pipeline computes a setting');
  const pipelineCallers = modules.filter((m) => m.name !== facts && m !== pipeline && usesPipelineFacts(m));
  assert.deepEqual(pipelineCallers.map((m) => m.name), [], "the pipeline's whole computation is called by facts.js alone");
  const places = modules.filter((m) => m.name !== facts).flatMap((m) => callsTo(m, ['triedFacts', 'recordedFacts']).map((c) => `${m.name}:${c.loc.start.line}`));
  assert.equal(places.length, 2, places.join(', '));
});

// Fragments that only a vertex's or a primitive's verdict says.
const VERDICT_WORDS = ['hidden by the', 'covers no pixel', 'clipped: ', 'inside, drawn', 'not drawn:'];

test('every verdict is worded in model/verdicts.js alone', () => {
  const found = [];
  for (const m of modules.filter((x) => x.name !== path.join('model', 'verdicts.js'))) {
    for (const node of nodesOf(m.ast)) {
      const text = node.type === 'Literal' && typeof node.value === 'string' ? node.value : node.type === 'TemplateElement' ? node.value.cooked : null;
      const words = text && VERDICT_WORDS.find((w) => text.includes(w));
      if (words) found.push(`${m.name}:${node.loc.start.line}: "${words}"`);
    }
  }
  assert.deepEqual(found, []);
});
