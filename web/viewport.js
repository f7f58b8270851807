// The diagram in its box: the zoom (its steps, the wheel's, the fit to the
// box's width) and the scroll that keeps the current state in view.

export const SmallestZoom = 0.1;
export const LargestZoom = 4;
// What one press of + or − multiplies the zoom by.
export const ZoomStep = 1.25;
// The wheel's turn (deltaY, in pixels) that changes the zoom by a factor e.
const WheelPerE = 300;
// Room kept between a state and the box's edges, and beside the drawing when fit.
const StateMargin = 40;
const FitMargin = 4;

export const clampZoom = (zoom) => Math.max(SmallestZoom, Math.min(LargestZoom, zoom));
export const zoomIn = (zoom) => clampZoom(zoom * ZoomStep);
export const zoomOut = (zoom) => clampZoom(zoom / ZoomStep);
// Ctrl and the wheel, or a pinch, which the browser gives as the same.
export const wheelZoom = (zoom, deltaY) => clampZoom(zoom * Math.exp(-deltaY / WheelPerE));
// The zoom at which a drawing width units wide fills a box boxWidth pixels wide.
export const fitZoom = (boxWidth, width) => clampZoom((boxWidth - FitMargin) / width);
// The zoom as its button shows it.
export const zoomLabel = (zoom) => `${Math.round(zoom * 100)}%`;

// The box's scroll that brings a state at x (drawing units) into view at
// the zoom, in the middle of the box; null when it is in view already.
export function scrollToState(x, zoom, scrollLeft, boxWidth) {
  const at = x * zoom;
  if (at >= scrollLeft + StateMargin && at <= scrollLeft + boxWidth - StateMargin) return null;
  return at - boxWidth / 2;
}
