// Loads boardview's web page of all files in headless chromium, driven
// through its DevTools protocol over a pipe (no port, no download), and
// prints what a reader of the page sees: the area tables, the counts of the
// index, the rows of files; then, for each text typed into the filter box,
// the rows, areas and index rows it leaves shown, the count it gives and
// whether the first file shown is in view; then what clearing the box
// shows. Takes a screenshot of the whole page after that.
//
// Usage: node page_check.js CHROMIUM PAGE SCREENSHOT PROFILE_DIR TYPED
//            [FLAG...]
// TYPED holds the texts to type, one a line; SCREENSHOT "-" takes none;
// each FLAG goes to chromium.
// Exit status: 0 when the page was checked (the printed lines tell what it
// showed), 77 when chromium could not be started, 1 on any other failure.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const path = require('path');
const {pathToFileURL} = require('url');

const [chromium, page, screenshot, profile, typed, ...flags] =
    process.argv.slice(2);
const kTimeLimitMs = 60000;

const browser = spawn(
    chromium,
    [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--user-data-dir=' + profile,
      '--remote-debugging-pipe',
      ...flags,
      'about:blank',
    ],
    {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true});

let browserErrors = '';
browser.stderr.on('data', (data) => {
  browserErrors += data;
});
let started = false;

// Ends the check, and with it chromium and every process it started (its
// own process group).
function end(status, message) {
  if (message) process.stderr.write(message + '\n');
  try {
    process.kill(-browser.pid, 'SIGKILL');
  } catch (error) {
    // Already gone.
  }
  process.exit(status);
}

browser.on('error', (error) => end(77, 'chromium did not start: ' + error));
browser.on('exit', (code, signal) => {
  if (!started) {
    end(77,
        'chromium did not start (status ' + code + ', ' + signal +
            '): ' + browserErrors.slice(-2000));
  }
  end(1, 'chromium ended early: ' + browserErrors.slice(-2000));
});
setTimeout(
    () =>
        end(started ? 1 : 77,
            'no answer from chromium in ' + kTimeLimitMs / 1000 + ' seconds'),
    kTimeLimitMs)
    .unref();

// The protocol: JSON messages, each ended by a NUL; commands on the
// browser's fd 3, answers and events on its fd 4.
let nextId = 1;
const pending = new Map();
const waiters = [];
let received = Buffer.alloc(0);
browser.stdio[4].on('data', (data) => {
  received = Buffer.concat([received, data]);
  let end;
  while ((end = received.indexOf(0)) >= 0) {
    const message = JSON.parse(received.subarray(0, end).toString());
    received = received.subarray(end + 1);
    if (message.id !== undefined && pending.has(message.id)) {
      const {resolve, reject} = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) {
        reject(new Error(JSON.stringify(message.error)));
      } else {
        resolve(message.result);
      }
    } else if (message.method) {
      for (let i = waiters.length - 1; i >= 0; --i) {
        if (waiters[i].method === message.method) {
          waiters[i].resolve(message.params);
          waiters.splice(i, 1);
        }
      }
    }
  }
});

function send(method, params = {}, sessionId) {
  const id = nextId++;
  const message = {id, method, params};
  if (sessionId) message.sessionId = sessionId;
  browser.stdio[3].write(JSON.stringify(message) + '\0');
  return new Promise((resolve, reject) => pending.set(id, {resolve, reject}));
}

function event(method) {
  return new Promise((resolve) => waiters.push({method, resolve}));
}

async function main() {
  await send('Browser.getVersion');
  started = true;
  const {targetId} = await send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} =
      await send('Target.attachToTarget', {targetId, flatten: true});
  const run = (method, params) => send(method, params, sessionId);
  const value = async (expression) => {
    const {result, exceptionDetails} = await run(
        'Runtime.evaluate',
        {expression, returnByValue: true, awaitPromise: true});
    if (exceptionDetails) throw new Error(JSON.stringify(exceptionDetails));
    return result.value;
  };
  await run('Page.enable');
  await run(
      'Emulation.setDeviceMetricsOverride',
      {width: 1000, height: 800, deviceScaleFactor: 1, mobile: false});
  const loaded = event('Page.loadEventFired');
  await run('Page.navigate', {url: pathToFileURL(path.resolve(page)).href});
  await loaded;

  const lines = [];
  const note = (name, text) => lines.push(name + ': ' + text);
  // What is shown: an element hidden, or inside one, has no offsetParent.
  const visible = () => value(`Array.from(document.querySelectorAll(
      "tr.file")).filter(row => row.offsetParent !== null).map(row =>
      row.cells[0].textContent).join(", ")`);
  const numbers = (list) => `(Array.from(${list}).filter(element =>
      element.offsetParent !== null).map(element => element.id ?
      element.id.replace("area-", "") : element.cells[0].textContent)
      .join(" ") || "none")`;
  const areasShown = () =>
      value(numbers('document.querySelectorAll("section.area")'));
  const indexShown = () =>
      value(numbers('document.querySelectorAll("table.index tbody tr")'));
  // Whether the first row shown lies whole in the window, below the filter's
  // line, and whether the page was scrolled to bring it there.
  const firstShown = () => value(`(() => {
      const first = Array.from(document.querySelectorAll("tr.file")).find(
          row => row.offsetParent !== null);
      if (!first) return "none";
      const place = first.getBoundingClientRect();
      const line = document.getElementById("filter-line")
          .getBoundingClientRect();
      const inView = place.top >= line.bottom - 1 &&
          place.bottom <= window.innerHeight + 1;
      return (inView ? "in view" : "out of view") +
          (window.scrollY > 0 ? ", scrolled" : ", not scrolled");
    })()`);
  note('area tables', await value(`Array.from(document.querySelectorAll(
      "section.area")).map(section => section.querySelectorAll(
      "table").length).join(" ")`));
  note('index', await value(`Array.from(document.querySelectorAll(
      "table.index tbody tr")).map(row => row.cells[1].textContent + "=" +
      row.cells[3].textContent).join("; ")`));
  note('links', await value(`Array.from(document.querySelectorAll(
      "table.index a")).every(link => document.getElementById(
      link.hash.slice(1)).tagName === "SECTION")`));
  note('scripts', await value('document.scripts.length'));
  note('descriptions', await value(`Array.from(document.querySelectorAll(
      "tr.file")).map(row => row.cells[3].textContent).join(" | ")`));
  note('filter box', await value(`document.getElementById("filter")
      .offsetParent !== null`));
  note('rows shown', await visible());

  await value('document.getElementById("filter").focus()');
  for (const text of typed.split('\n').filter(Boolean)) {
    await value('document.getElementById("filter").select()');
    await run('Input.insertText', {text});
    note('typed', await value('document.getElementById("filter").value'));
    note('rows shown', await visible());
    note('areas shown', await areasShown());
    note('index rows shown', await indexShown());
    note('count', await value('document.getElementById("shown").textContent'));
    note('first shown', await firstShown());
  }
  await value(`(() => { const box = document.getElementById("filter");
      box.value = ""; box.dispatchEvent(new Event("input")); })()`);
  note('cleared', await visible());
  note('areas shown', await areasShown());
  note('index rows shown', await indexShown());
  note('count', await value('document.getElementById("shown").textContent'));

  if (screenshot !== '-') {
    const {cssContentSize} = await run('Page.getLayoutMetrics');
    const {data} = await run('Page.captureScreenshot', {
      format: 'png',
      captureBeyondViewport: true,
      clip: {
        x: 0,
        y: 0,
        width: 1000,
        height: Math.ceil(cssContentSize.height),
        scale: 1
      },
    });
    fs.writeFileSync(screenshot, Buffer.from(data, 'base64'));
  }
  process.stdout.write(lines.join('\n') + '\n');
  // Closed as a user closes it, so that it leaves its profile alone.
  browser.removeAllListeners('exit');
  const closed = new Promise((resolve) => browser.on('exit', resolve));
  await send('Browser.close').catch(() => {});
  await Promise.race(
      [closed, new Promise((resolve) => setTimeout(resolve, 10000))]);
  end(0);
}

main().catch((error) => end(started ? 1 : 77, String(error.stack || error)));
