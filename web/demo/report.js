// Reporting for automated runs. With `?report` in the page's address the page
// and its worker POST what they see (every frame's luma digest and decision,
// the camera's state, any error) as JSON to /report on the server that served
// them, so a headless browser run can be checked from outside. Without it
// nothing is sent and nothing is hooked.

export class Reporter {
  constructor(enabled) {
    this.enabled = Boolean(enabled);
    this.stopRequested = false;  // the server answered {"stop": true}
    this.pending = new Set();
  }

  send(record) {
    if (!this.enabled) return;
    const sent = fetch('/report', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(record),
    })
      .then((response) => response.json())
      .then((answer) => { if (answer && answer.stop) this.stopRequested = true; })
      // A lost report shows up as a gap in the frame numbers on the server;
      // logging here would only add a console message the run fails on anyway.
      .catch(() => {})
      .finally(() => this.pending.delete(sent));
    this.pending.add(sent);
  }

  // Resolves once every report sent so far has been answered.
  async flush() {
    while (this.pending.size > 0) await Promise.all([...this.pending]);
  }
}

// Sends uncaught errors, unhandled rejections and console errors and
// warnings of `scope` (the window or the worker) as reports.
export function reportErrors(scope, reporter, where) {
  if (!reporter.enabled) return;
  scope.addEventListener('error', (event) => {
    reporter.send({ type: 'error', where, text: String(event.message || event.error || event) });
  });
  scope.addEventListener('unhandledrejection', (event) => {
    reporter.send({ type: 'error', where, text: `unhandled rejection: ${event.reason}` });
  });
  for (const level of ['error', 'warn']) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      reporter.send({ type: 'console', where, level, text: args.map(String).join(' ') });
      original(...args);
    };
  }
}
