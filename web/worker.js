// The worker of one run. The build puts the module's factory,
// createFsmExplain, before this script in the worker's source.

import { runProgram } from './run.js';

self.onmessage = async ({ data }) => {
  try {
    const result = await runProgram(createFsmExplain, data.wasm, data.input, {
      onProgress: (progress) => self.postMessage({ progress }),
      expected: data.expected,
      largest: data.largest,
    });
    if (result.tooLarge !== undefined) {
      self.postMessage({ tooLarge: result.tooLarge });
      return;
    }
    // The report's storage goes to the page as it is, its unused end too.
    self.postMessage({ result }, [result.output.buffer, result.stderr.buffer]);
  } catch (error) {
    self.postMessage({ error: String(error.message || error) });
  }
};
