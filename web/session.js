// Which run is the page's, and what its results belong to. Each function
// takes the state and one event and gives the next state; the page keeps the
// state and shows it. The latest request wins: starting a run makes it the
// current one, and an event of any other run changes nothing. Results are
// only ever shown for the input that produced them: a run that is refused,
// cancelled or broken leaves no results, and results whose fields have been
// edited since are marked as belonging to the earlier input.
//
// A source says where a run's input.txt came from:
//   { kind: 'fields', text, pattern }   the two fields (also by example or link)
//   { kind: 'file', name, size, fields, converted }
//       a loaded file; fields is { text, pattern } when the fields show it,
//       else null; converted when its bytes were converted from UTF-8.

// A run taking longer than this shows its progress and a Cancel button.
export const ProgressAfter = 500;

export function initialSession() {
  return { next: 1, run: null, shown: null, stale: false };
}

// A new run, the current one from now on: status 'running'.
export function startRun(session, source, inputBytes, now) {
  const run = { id: session.next, source, inputBytes, started: now, reportBytes: 0, status: 'running' };
  return { ...session, next: session.next + 1, run, shown: null, stale: false };
}

export const isRunning = (session) => session.run !== null && session.run.status === 'running';

// Whether run id is the current run and still going: only its events count.
export const isCurrent = (session, id) => isRunning(session) && session.run.id === id;

// The bytes of report the worker of run id has written so far.
export function progressRun(session, id, reportBytes) {
  if (!isCurrent(session, id)) return session;
  return { ...session, run: { ...session.run, reportBytes } };
}

// Run id ended with the program's result: its results are shown.
export function finishRun(session, id, result, now) {
  if (!isCurrent(session, id)) return session;
  const run = { ...session.run, status: 'done', seconds: (now - session.run.started) / 1000, exitCode: result.exitCode };
  return { ...session, run, shown: run.source, stale: false };
}

// Run id did not end with a result (the worker broke): no results.
export function breakRun(session, id, detail) {
  if (!isCurrent(session, id)) return session;
  return { ...session, run: { ...session.run, status: 'broken', detail }, shown: null };
}

// The current run is cancelled: no results.
export function cancelRun(session) {
  if (!isRunning(session)) return session;
  return { ...session, run: { ...session.run, status: 'cancelled' }, shown: null };
}

// The input was refused before any run (a character Windows-1251 lacks, a
// report the page cannot hold): no run goes on, and no results.
export function refuseRun(session, refusal) {
  return { ...session, run: { id: 0, status: 'refused', refusal }, shown: null, stale: false };
}

// The fields behind results shown from source: { text, pattern }, or null
// for a file the fields cannot show.
export const sourceFields = (source) => (source.kind === 'fields' ? source : source.fields);

// The fields now hold text and pattern: results of other fields are stale.
export function editFields(session, text, pattern) {
  const { shown } = session;
  if (shown === null) return session;
  const fields = sourceFields(shown);
  // Results of a file the fields cannot show are labelled as the file's anyway.
  const stale = fields !== null && (fields.text !== text || fields.pattern !== pattern);
  return { ...session, stale };
}

// Whether the current run has gone on long enough to show its progress.
export function showsProgress(session, now) {
  return isRunning(session) && now - session.run.started >= ProgressAfter;
}

// The link that "Copy link" gives: null when the results shown are of a
// file that the fields cannot show, which has no link.
export function linkFor(session, page, text, pattern) {
  const { shown } = session;
  if (shown !== null && sourceFields(shown) === null) return null;
  return `${page}?t=${encodeURIComponent(text)}&p=${encodeURIComponent(pattern)}`;
}
