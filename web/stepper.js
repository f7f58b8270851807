// The step the trace stands at, and playing through it. A stepper is
// { step, steps, playing }: step 0 is before the first byte, steps is the
// number of trace lines the report holds. Each function gives the next
// stepper; matches are the report's match steps, in order (report.matches).

import { nextMatch, previousMatch } from './report.js';

// The time between two steps of playing, in ms, for each mark 1..5 of the
// speed control; the middle one for any other value.
const PlayIntervals = [1200, 700, 450, 220, 90];

export function playInterval(speed) {
  return PlayIntervals[Number(speed) - 1] ?? PlayIntervals[2];
}

export function initialStepper(steps) {
  return { step: 0, steps, playing: false };
}

// At step k, kept within 0..steps.
export function goTo(stepper, k) {
  return { ...stepper, step: Math.max(0, Math.min(k, stepper.steps)) };
}

// What a key does when focus is on no field: ← → a step, Home/End the
// first and last step; null for a key that means nothing to the trace.
const Moves = {
  ArrowRight: (s) => s.step + 1,
  ArrowLeft: (s) => s.step - 1,
  Home: () => 0,
  End: (s) => s.steps,
};

export function pressKey(stepper, key) {
  if (!(key in Moves)) return null;
  return { ...goTo(stepper, Moves[key](stepper)), playing: false };
}

export function toNextMatch(stepper, matches) {
  const step = nextMatch(matches, stepper.step);
  return step === null ? stepper : goTo(stepper, step);
}

export function toPreviousMatch(stepper, matches) {
  const step = previousMatch(matches, stepper.step);
  return step === null ? stepper : goTo(stepper, step);
}

// Play starts from the beginning when the trace is at its end.
export function togglePlay(stepper) {
  if (stepper.playing) return { ...stepper, playing: false };
  return { ...stepper, step: stepper.step === stepper.steps ? 0 : stepper.step, playing: true };
}

// One tick of playing: a step on, and playing stops at the last step.
export function tick(stepper) {
  if (!stepper.playing) return stepper;
  const next = goTo(stepper, stepper.step + 1);
  return { ...next, playing: next.step < next.steps };
}

// Which step controls can be used:
// { first, previous, next, last, play, nextMatch, previousMatch }. First and
// Previous both go back, and can be used whenever the trace is past its
// start; Next and Last both go on, whenever it is before its end.
export function controls(stepper, matches) {
  const back = stepper.step !== 0;
  const on = stepper.step !== stepper.steps;
  return {
    first: back,
    previous: back,
    next: on,
    last: on,
    play: on || stepper.playing,
    nextMatch: nextMatch(matches, stepper.step) !== null,
    previousMatch: previousMatch(matches, stepper.step) !== null,
  };
}

// The stepper after a step control: 'first', 'previous', 'next', 'last',
// 'nextMatch' or 'previousMatch'.
export function moveStep(stepper, kind, matches) {
  switch (kind) {
    case 'first':
      return goTo(stepper, 0);
    case 'previous':
      return goTo(stepper, stepper.step - 1);
    case 'next':
      return goTo(stepper, stepper.step + 1);
    case 'last':
      return goTo(stepper, stepper.steps);
    case 'nextMatch':
      return toNextMatch(stepper, matches);
    default:
      return toPreviousMatch(stepper, matches);
  }
}
