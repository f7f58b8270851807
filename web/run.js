// Running the program. Each run gets a worker of its own, and in it a fresh
// instance of the WebAssembly module, as each run of the console program is
// a process of its own: the program's tables are zero only at its start. The
// run puts input.txt into the instance's in-memory file system, calls main,
// and reads back output.txt, the bytes written to standard error, and the
// exit code.

// How often at most the worker tells the page how far the report has got.
const ProgressInterval = 100;

// The bytes of output.txt in the instance's file system, without a copy:
// the file's own storage, of which the first length bytes are the file
// (none yet, for a file never written: a copy of nothing).
function outputStorage(program) {
  if (!program.FS.analyzePath('output.txt').exists) return new Uint8Array(0);
  const { node } = program.FS.lookupPath('output.txt');
  const { contents } = node;
  if (!ArrayBuffer.isView(contents)) return program.FS.readFile('output.txt');
  // The storage may be a signed view of the module's writes: the same bytes.
  return new Uint8Array(contents.buffer, contents.byteOffset, node.usedBytes);
}

// The storage of output.txt grows by this factor when a write passes its end.
const Growth = 1.25;

// Writes to output.txt into storage that grows seldom: first to the size the
// report is expected to reach, then by Growth; each growth copies the file.
// written(bytes) is told the file's size after each write.
function reportWrite(expected, largest, written) {
  return (stream, buffer, offset, length, position) => {
    const { node } = stream;
    const end = position + length;
    // The run ends here: a report the page cannot take is not written on.
    if (end > largest) throw Object.assign(new Error(), { tooLarge: end });
    const capacity = node.contents === null ? 0 : node.contents.length;
    if (end > capacity) {
      const storage = new Uint8Array(Math.min(largest, Math.max(end, expected, Math.floor(capacity * Growth))));
      if (node.usedBytes > 0) storage.set(node.contents.subarray(0, node.usedBytes));
      node.contents = storage;
    }
    node.contents.set(buffer.subarray(offset, offset + length), position);
    node.usedBytes = Math.max(node.usedBytes, end);
    node.timestamp = Date.now();
    written(node.usedBytes);
    return length;
  };
}

// Whether a stream just opened is output.txt in the in-memory file system,
// whose storage is an array the report's writes can replace.
function isReport(stream) {
  const { name, contents } = stream.node;
  return name === 'output.txt' && (contents === null || ArrayBuffer.isView(contents));
}

// In the worker: one run of a fresh instance. createModule is the module's
// factory, wasm its binary; resolves to { output, stderr, exitCode }, where
// output is empty when the run did not create output.txt. options:
// onProgress, told the bytes of output.txt written so far, now and then;
// expected, the size the report is expected to reach, to hold it from the
// start; largest, the largest report to write: a run whose report would
// pass it is ended there, with tooLarge, the bytes it would have reached.
export async function runProgram(createModule, wasm, input, { onProgress = null, expected = 0, largest = Infinity } = {}) {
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
  let told = 0;
  const written = (bytes) => {
    const now = Date.now();
    if (onProgress === null || now - told < ProgressInterval) return;
    told = now;
    onProgress(bytes);
  };
  // Every stream of output.txt writes through reportWrite from its opening on.
  const open = program.FS.open;
  program.FS.open = (...args) => {
    const stream = open(...args);
    if (isReport(stream)) stream.stream_ops = { ...stream.stream_ops, write: reportWrite(expected, largest, written) };
    return stream;
  };
  let exitCode;
  try {
    exitCode = program.callMain([]);
  } catch (error) {
    if (error?.tooLarge !== undefined) return { output: new Uint8Array(0), stderr: Uint8Array.from(stderr), exitCode: null, tooLarge: error.tooLarge };
    throw new Error(`the program stopped abnormally: ${[String(error), ...messages].join('; ')}`);
  }
  return { output: outputStorage(program), stderr: Uint8Array.from(stderr), exitCode };
}

// On the page: one run in a new worker started from workerUrl, which is
// sent { wasm, input, expected, largest } and answers { progress } any
// number of times, then { result }, { tooLarge } (the report's size, when it
// passed largest) or { error }. The input's storage is handed to the worker (the
// caller's array is empty afterwards) and the report's back to the page.
// options: onProgress(bytes of report so far); signal, an AbortSignal
// that ends the worker; expected, as runProgram takes it; largest, the
// largest report the page takes. Rejects with an Error whose name is
// 'AbortError' when cancelled, or 'TooLarge' (with bytes) for a report
// larger than largest.
export function runInWorker(workerUrl, wasm, input, { onProgress = null, signal = null, expected = 0, largest = 2 ** 31 - 2 ** 25 } = {}) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(workerUrl);
    const end = () => {
      worker.terminate();
      signal?.removeEventListener('abort', abort);
    };
    const abort = () => {
      end();
      reject(Object.assign(new Error('cancelled'), { name: 'AbortError' }));
    };
    if (signal?.aborted) {
      abort();
      return;
    }
    signal?.addEventListener('abort', abort);
    worker.onmessage = ({ data }) => {
      if (data.progress !== undefined) {
        onProgress?.(data.progress);
        return;
      }
      end();
      if (data.tooLarge !== undefined) reject(Object.assign(new Error('too large'), { name: 'TooLarge', bytes: data.tooLarge }));
      else if (data.error !== undefined) reject(new Error(data.error));
      else resolve(data.result);
    };
    worker.onerror = (event) => {
      end();
      event.preventDefault?.();
      reject(new Error(event.message || 'the worker failed'));
    };
    worker.onmessageerror = () => {
      end();
      reject(new Error('the report could not be handed to the page'));
    };
    const whole = input.byteLength === input.buffer.byteLength;
    worker.postMessage({ wasm, input, expected, largest }, whole ? [input.buffer] : []);
  });
}
