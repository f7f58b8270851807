// The page starts: the module's binary, the worker's source and the
// examples that the build put in the page are taken out of it, the entry
// for scripts is set, and the controller takes over.

import { bytesFromHex } from './encoding.js';
import { largestReport } from './input.js';
import { runInWorker } from './run.js';
import { start } from './controller.js';

const embedded = (id) => document.getElementById(id).textContent;

const wasm = bytesFromHex(embedded('program-wasm').trim());
const workerUrl = URL.createObjectURL(new Blob([embedded('worker-source')], { type: 'text/javascript' }));
const examples = Object.fromEntries(Object.entries(JSON.parse(embedded('examples'))).map(([name, hex]) => [name, bytesFromHex(hex)]));

// The entry for scripts: the bytes of input.txt in (left as they are),
// { output, stderr, exitCode } out.
window.fsmExplain = Object.freeze({
  run: (bytes) => runInWorker(workerUrl, wasm, Uint8Array.from(bytes)),
});

start({ workerUrl, wasm, examples }, new URLSearchParams(location.search), largestReport(navigator.deviceMemory));
