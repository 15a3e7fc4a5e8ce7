// Generates ABI encodings with ethers' AbiCoder for random types and values (a fixed seed, so
// the output is the same on every run): node tests/eth/data/abi_ethers_vectors.js > \
//   tests/eth/data/abi_ethers_vectors.json
// With --check it compares a fresh run with the committed file instead.
'use strict';
const path = require('path');
const fs = require('fs');
const root = path.resolve(__dirname, '../../..');
const { AbiCoder, getAddress, hexlify } = require(path.join(root, 'tools/node_modules/ethers'));

let seed = 0x5eed1234;
function random() {  // xorshift32: deterministic and dependency-free
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
}
const pick = (n) => Math.floor(random() * n);
const bytes = (n) => Array.from({ length: n }, () => pick(256));

function randomType(depth) {
  const roll = pick(depth >= 3 ? 7 : 10);
  switch (roll) {
    case 0: return { kind: 'uint', bits: 8 * (1 + pick(32)) };
    case 1: return { kind: 'int', bits: 8 * (1 + pick(32)) };
    case 2: return { kind: 'address' };
    case 3: return { kind: 'bool' };
    case 4: return { kind: 'bytesN', size: 1 + pick(32) };
    case 5: return { kind: 'bytes' };
    case 6: return { kind: 'string' };
    case 7: return { kind: 'array', length: 1 + pick(3), element: randomType(depth + 1) };
    case 8: return { kind: 'dynamic', element: randomType(depth + 1) };
    default: {
      const components = Array.from({ length: 1 + pick(4) }, () => randomType(depth + 1));
      return { kind: 'tuple', components };
    }
  }
}

function text(type) {
  switch (type.kind) {
    case 'uint': return `uint${type.bits}`;
    case 'int': return `int${type.bits}`;
    case 'bytesN': return `bytes${type.size}`;
    case 'array': return `${text(type.element)}[${type.length}]`;
    case 'dynamic': return `${text(type.element)}[]`;
    case 'tuple': return `(${type.components.map(text).join(',')})`;
    default: return type.kind;
  }
}

// Integers favour the edges of their range, where encoders go wrong.
function randomInteger(bits, signed) {
  const top = 1n << BigInt(bits);
  const edges = signed ? [-(top >> 1n), (top >> 1n) - 1n, -1n, 0n, 1n] : [0n, 1n, top - 1n];
  if (pick(3) === 0) return edges[pick(edges.length)];
  let value = 0n;
  for (let i = 0; i < bits; i += 8) value = (value << 8n) | BigInt(pick(256));
  return signed ? value - (top >> 1n) : value;
}

const WORDS = ['', 'a', 'Wendrake', 'héros', '日本語', 'emoji 🐉', 'x'.repeat(33), 'tab\tand\nnewline'];

// Returns [value for ethers, value for the JSON file].
function randomValue(type) {
  switch (type.kind) {
    case 'uint':
    case 'int': {
      const value = randomInteger(type.bits, type.kind === 'int');
      return [value, value.toString()];
    }
    case 'address': {
      const value = getAddress(hexlify(new Uint8Array(bytes(20))));
      return [value, value];
    }
    case 'bool': {
      const value = pick(2) === 1;
      return [value, value];
    }
    case 'bytesN': {
      const value = hexlify(new Uint8Array(bytes(type.size)));
      return [value, value];
    }
    case 'bytes': {
      const value = hexlify(new Uint8Array(bytes(pick(70))));
      return [value, value];
    }
    case 'string': {
      const value = WORDS[pick(WORDS.length)];
      return [value, value];
    }
    case 'array':
    case 'dynamic':
    case 'tuple': {
      const types = type.kind === 'tuple' ? type.components
        : Array.from({ length: type.kind === 'array' ? type.length : pick(4) }, () => type.element);
      const pairs = types.map(randomValue);
      return [pairs.map((p) => p[0]), pairs.map((p) => p[1])];
    }
  }
  throw new Error(type.kind);
}

function generate() {
  const coder = AbiCoder.defaultAbiCoder();
  const vectors = [];
  for (let i = 0; i < 300; ++i) {
    const types = Array.from({ length: 1 + pick(4) }, () => randomType(0));
    const pairs = types.map(randomValue);
    const encoded = coder.encode(types.map(text), pairs.map((p) => p[0]));
    vectors.push({ types: `(${types.map(text).join(',')})`, values: pairs.map((p) => p[1]), encoded });
  }
  return '[\n' + vectors.map((v) => JSON.stringify(v)).join(',\n') + '\n]\n';
}

const file = path.join(__dirname, 'abi_ethers_vectors.json');
if (process.argv.includes('--check')) {
  if (fs.readFileSync(file, 'utf8') !== generate()) {
    console.error('abi_ethers_vectors.json differs from a fresh run with ethers');
    process.exit(1);
  }
} else {
  process.stdout.write(generate());
}
