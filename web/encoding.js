// Windows-1251, the character set of input.txt and of the report, and
// UTF-8, which a file saved by another editor may be in. The encoder comes
// from the browser's own decoder: the upper half of the byte range is
// decoded once and the result inverted; the lower half is ASCII.

const decoder = new TextDecoder('windows-1251');
const utf8 = new TextDecoder('utf-8', { fatal: true });

// The byte of each character above ASCII that Windows-1251 has.
const upperByteOf = new Map(
  [...decoder.decode(Uint8Array.from({ length: 128 }, (_, i) => 0x80 + i))]
    .map((character, i) => [character, 0x80 + i])
    .filter(([character]) => character !== '\uFFFD'),
);

// The longest pattern the program accepts, in bytes.
export const LongestPattern = 400;

// The bytes that a string of hexadecimal digits spells, two digits a byte.
export function bytesFromHex(hex) {
  return Uint8Array.from({ length: hex.length / 2 }, (_, i) => parseInt(hex.substr(2 * i, 2), 16));
}

// The text that Windows-1251 bytes stand for.
export function decodeText(bytes) {
  return decoder.decode(bytes);
}

// The text of UTF-8 bytes, without a byte order mark at their start;
// throws on bytes that are no UTF-8.
export function decodeUtf8(bytes) {
  return utf8.decode(bytes);
}

// Whether the bytes are valid UTF-8 that has a byte above ASCII: text saved
// as UTF-8 rather than Windows-1251, which Russian text in Windows-1251 all
// but never is.
export function isUtf8Text(bytes) {
  if (!bytes.some((b) => b >= 0x80)) return false;
  try {
    utf8.decode(bytes);
    return true;
  } catch {
    return false;
  }
}

// A character as a message names it: itself in quotes and its code point.
export function characterName(character) {
  const code = character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
  return `"${character}" (U+${code})`;
}

// The Windows-1251 bytes of a string: { bytes }, or { missing, position }
// for the first character that Windows-1251 lacks, its position counted in
// characters from 1.
export function encodeText(string) {
  const bytes = new Uint8Array(string.length);
  let n = 0;
  let position = 0;
  for (let i = 0; i < string.length; i += 1) {
    position += 1;
    const code = string.charCodeAt(i);
    if (code < 0x80) {
      bytes[n++] = code;
      continue;
    }
    const character = String.fromCodePoint(string.codePointAt(i));
    const byte = upperByteOf.get(character);
    if (byte === undefined) return { missing: character, position };
    bytes[n++] = byte;
  }
  return { bytes: bytes.subarray(0, n) };
}

// input.txt for a text and a pattern, T CR LF P CR LF: { bytes }, or
// { refusal } naming the first character that Windows-1251 lacks.
export function inputFile(text, pattern) {
  const fields = [
    ['text', encodeText(text)],
    ['pattern', encodeText(pattern)],
  ];
  for (const [field, encoded] of fields) {
    if (encoded.missing !== undefined) {
      return {
        refusal:
          `The ${field} has the character ${characterName(encoded.missing)} at position ` +
          `${encoded.position}, which Windows-1251 lacks.`,
      };
    }
  }
  const [T, P] = fields.map(([, encoded]) => encoded.bytes);
  const bytes = new Uint8Array(T.length + P.length + 4);
  bytes.set(T, 0);
  bytes.set([13, 10], T.length);
  bytes.set(P, T.length + 2);
  bytes.set([13, 10], T.length + 2 + P.length);
  return { bytes };
}
