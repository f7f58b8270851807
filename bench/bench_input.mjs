// The text the page's benchmarks run on, as bench.py makes it: abcd filler
// with the pattern abaaba planted about every 64 bytes, one plant in four an
// overlapping pair; then the pattern line. Its lines end with lineEnd.
export function makeInput(size, lineEnd = '\r\n') {
  const tail = `${lineEnd}abaaba${lineEnd}`;
  const bytes = new Uint8Array(size + tail.length);
  const filler = 'abcd';
  let seed = 1;
  let at = 0;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed;
  };
  while (at < size) {
    const gap = 32 + (random() % 64);
    for (let i = 0; i < gap && at < size; i += 1) bytes[at++] = filler.charCodeAt(random() % 4);
    const plant = random() % 4 === 0 ? 'abaabaaba' : 'abaaba';
    for (let i = 0; i < plant.length && at < size; i += 1) bytes[at++] = plant.charCodeAt(i);
  }
  bytes.set(
    Uint8Array.from(tail, (c) => c.charCodeAt(0)),
    size,
  );
  return bytes;
}
