// Running the program. Each run gets a worker of its own, and in it a fresh
// instance of the WebAssembly module, as each run of the console program is
// a process of its own: the program's tables are zero only at its start. The
// run puts input.txt into the instance's in-memory file system, calls main,
// and reads back output.txt, the bytes written to standard error, and the
// exit code.

// In the worker: one run of a fresh instance. createModule is the module's
// factory, wasm its binary; resolves to { output, stderr, exitCode }, where
// output is empty when the run did not create output.txt.
export async function runProgram(createModule, wasm, input) {
  const stderr = [];
  const messages = [];
  const program = await createModule({
    wasmBinary: wasm,
    // Emscripten's devices hand over each byte as a signed value.
    stderr: (byte) => {
      if (byte !== null) stderr.push(byte & 0xff);
    },
    print: () => {},
    printErr: (message) => messages.push(message),
    // The end of the program is the end of the call, never of the host.
    quit: (status, toThrow) => {
      throw toThrow;
    },
  });
  program.FS.writeFile('input.txt', input);
  let exitCode;
  try {
    exitCode = program.callMain([]);
  } catch (error) {
    throw new Error(`the program stopped abnormally: ${[String(error), ...messages].join('; ')}`);
  }
  const output = program.FS.analyzePath('output.txt').exists ? program.FS.readFile('output.txt') : new Uint8Array(0);
  return { output, stderr: Uint8Array.from(stderr), exitCode };
}

// On the page: one run in a new worker started from workerUrl, which answers
// one message { wasm, input } with { result } or { error }.
export function runInWorker(workerUrl, wasm, input) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(workerUrl);
    worker.onmessage = ({ data }) => {
      worker.terminate();
      if (data.error !== undefined) reject(new Error(data.error));
      else resolve(data.result);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the worker failed'));
    };
    worker.postMessage({ wasm, input });
  });
}
