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

// Run id ended with the program's result: its results are shown, marked as
// the earlier input's when the fields, { text, pattern } as they stand now,
// were edited while it ran.
export function finishRun(session, id, result, now, fields) {
  if (!isCurrent(session, id)) return session;
  const run = { ...session.run, status: 'done', seconds: (now - session.run.started) / 1000, exitCode: result.exitCode };
  return { ...session, run, shown: run.source, stale: differs(run.source, fields) };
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

// Whether results of source are of other fields than { text, pattern }.
// Results of a file the fields cannot show are labelled as the file's anyway.
function differs(source, { text, pattern }) {
  const fields = sourceFields(source);
  return fields !== null && (fields.text !== text || fields.pattern !== pattern);
}

// The fields now hold text and pattern: results of other fields are stale.
// While a run goes on there are none yet; finishRun compares its own.
export function editFields(session, text, pattern) {
  const { shown } = session;
  if (shown === null) return session;
  return { ...session, stale: differs(shown, { text, pattern }) };
}

// Whether the current run has gone on long enough to show its progress.
export function showsProgress(session, now) {
  return isRunning(session) && now - session.run.started >= ProgressAfter;
}

// What a source is called in the status: a message, [key, ...values].
export function sourceMessage(source) {
  return source.kind === 'file' ? ['sourceFile', source.name, source.size] : ['sourceFields'];
}

// The status line: { message, kind }, the message null before any run, the
// kind '' then, else 'running', 'done', 'failed' or 'refused'. matches is
// the number of matches the results show, or null where they have no trace.
export function statusOf(session, matches) {
  const { run } = session;
  if (run === null) return { message: null, kind: '' };
  switch (run.status) {
    case 'running':
      // A file's name says its size already.
      return { message: ['running', sourceMessage(run.source), run.source.kind === 'file' ? null : run.inputBytes], kind: 'running' };
    case 'done':
      return { message: ['ran', sourceMessage(run.source), run.seconds, run.exitCode, matches], kind: run.exitCode === 0 ? 'done' : 'failed' };
    case 'cancelled':
      return { message: ['cancelled'], kind: 'failed' };
    case 'broken':
      return { message: ['runBroken', [run.detail]], kind: 'failed' };
    default:
      return { message: run.refusal, kind: 'refused' };
  }
}

// The progress of the current run at time now: a message, or null while it
// shows none. reading says that the run has ended and its report is read.
export function progressMessage(session, reading, now) {
  if (!showsProgress(session, now)) return null;
  const { started, reportBytes } = session.run;
  return reading ? ['reading', reportBytes] : ['progress', (now - started) / 1000, reportBytes];
}

// The note on what the results shown belong to: a message, or null when they
// are the fields' as they stand. Results of a file the fields cannot show
// name the file and why; results of other fields than those now, those.
export function resultsNote(session) {
  const from = session.shown;
  if (from === null) return null;
  const fields = sourceFields(from);
  if (fields === null) {
    const { why } = from;
    const reason = { whyByte: ['whyByte', why.code, why.line], whyBig: ['whyBig', why.limit] }[why.key] ?? [why.key];
    return ['fromFile', from.name, from.size, reason];
  }
  return session.stale ? ['stale', ['staleFields', fields.text, fields.pattern]] : null;
}
