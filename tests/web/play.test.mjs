// play.test.mjs - the browser build in headless Chromium, played through the
// browser's own touch and mouse events.
//
//   ERA_WEB_URL=http://127.0.0.1:PORT/ node play.test.mjs
//
// Optional: ERA_SCREENSHOT (where to save a picture of the page mid-level),
// ERA_WEB_METRICS (a JSON file for the first drawn frame: the game's, an empty
// WebGL 2 page's from the same toolchain in the same run, their ratio, and where
// the game's start-up spends its time).
// The page exposes its trace as window.eraTrace and the buttons a tap would
// reach as window.eraButtons(); the test reads both to know where to tap, and
// every tap is a real touchstart/touchend (or mousedown/mouseup) on the page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

const baseUrl = process.env.ERA_WEB_URL;
if (!baseUrl) throw new Error("set ERA_WEB_URL to the served page, e.g. http://127.0.0.1:8080/");

const CANVAS_W = 1080;
const CANVAS_H = 1920;
const WAIT = { timeout: 120_000 }; // software WebGL on a busy machine can be slow

let profile;
let context;

before(async () => {
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "era-web-profile-"));
  const args = [
    "--disable-gpu", // WebGL 2 then runs on SwiftShader
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    hasTouch: true,
    isMobile: false,
    viewport: { width: 540, height: 960 },
    args,
  });
});

after(async () => {
  await context?.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// ---- Helpers ----------------------------------------------------------------

async function openGame(page) {
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(baseUrl);
  await page.waitForFunction(() => window.eraFirstFrameMs !== undefined || window.eraFailure, null, WAIT);
  const failure = await page.evaluate(() => window.eraFailure);
  assert.equal(failure, undefined, `the page says it cannot start: ${failure}`);
  assert.deepEqual(errors, []);
  return page.evaluate(() => window.eraFirstFrameMs);
}

// Waits for the first trace line at or after `from` whose fields include all of
// `fields` (and whose object matches `objectPattern`, if given). Returns its index.
async function waitForTrace(page, from, fields, objectPattern = "") {
  const handle = await page.waitForFunction(
    ({ from, fields, objectPattern }) => {
      const t = window.eraTrace;
      const pattern = objectPattern && new RegExp(objectPattern);
      for (let i = from; i < t.length; i++) {
        const e = t[i];
        if (Object.entries(fields).every(([k, v]) => e[k] === v) &&
            (!pattern || (typeof e.object === "string" && pattern.test(e.object)))) {
          return i + 1; // 0 would read as "not yet"
        }
      }
      return 0;
    },
    { from, fields, objectPattern },
    WAIT,
  );
  return (await handle.jsonValue()) - 1;
}

const traceLines = (page, from = 0) => page.evaluate((from) => window.eraTrace.slice(from), from);

// A point given in canvas units (origin at the centre, y up) as a page point.
async function pagePoint(page, canvasX, canvasY) {
  const box = await page.locator("#canvas").boundingBox();
  const scale = Math.min(box.width / CANVAS_W, box.height / CANVAS_H);
  return {
    x: box.x + box.width / 2 + canvasX * scale,
    y: box.y + box.height / 2 - canvasY * scale,
  };
}

async function tapButton(page, button) {
  await page.touchscreen.tap(button.x, button.y);
}

// The buttons (those `pick` keeps) once they stop moving: panels and result
// cards slide in when they open, and a tap must go where the button will be.
async function settledButtons(page, pick) {
  let last = null;
  for (let i = 0; i < 50; i++) {
    const state = await page.evaluate(() => window.eraButtons());
    const mine = state.buttons.filter(pick);
    const still = last && mine.length > 0 && mine.length === last.length &&
      mine.every((b, k) => Math.abs(b.x - last[k].x) < 0.5 && Math.abs(b.y - last[k].y) < 0.5);
    if (still) return { ...state, buttons: mine };
    last = mine;
    await page.waitForTimeout(100);
  }
  throw new Error("the buttons never settled: " + JSON.stringify(last));
}

// ---- Tests ------------------------------------------------------------------

test("a level played by touch reaches the win panel, and the raised level survives a reload", async () => {
  const page = await context.newPage();
  await openGame(page);
  assert.ok(await page.locator("#loading").isHidden(), "the loading indicator is gone after the first frame");
  let at = await waitForTrace(page, 0, { ev: "scene", name: "Main" });
  let state = await page.evaluate(() => window.eraButtons());
  assert.equal(state.level, 0, "a fresh browser profile starts at the first level");

  // The first tap, on the empty middle of the screen, starts the run; one tap is one press.
  const start = await pagePoint(page, 0, 200);
  await page.touchscreen.tap(start.x, start.y);
  at = await waitForTrace(page, at, { ev: "analytics", kind: "progression", status: "start", id: "Level0" });
  const taps = (await traceLines(page)).filter((e) => e.ev === "tap");
  assert.equal(taps.length, 1, "a touch is not also delivered as a mouse click");
  assert.ok(Math.abs(taps[0].x - 540) <= 2 && Math.abs(taps[0].y - 760) <= 2,
    `the tap lands where it was aimed (canvas 540, 760), got ${taps[0].x}, ${taps[0].y}`);

  // Three checkpoints: each opens a panel; tap the piece of the level's era.
  for (let checkpoint = 0; checkpoint < 3; checkpoint++) {
    at = await waitForTrace(page, at, { ev: "active", active: true }, "^Canvas/Panels/Panel [^/]+$");
    const panel = (await traceLines(page, at))[0].object;
    state = await settledButtons(page, (b) => b.path.startsWith(panel + "/") && b.year !== undefined);
    const choices = state.buttons;
    assert.ok(choices.length >= 2, `${panel} offers a choice (${JSON.stringify(choices)})`);
    const right = choices.find((b) => b.year === state.year);
    assert.ok(right, `${panel} offers a piece from ${state.year}`);
    if (checkpoint === 0 && process.env.ERA_SCREENSHOT) {
      await page.screenshot({ path: process.env.ERA_SCREENSHOT });
    }
    await tapButton(page, right);
    at = await waitForTrace(page, at, { ev: "click", object: right.path });
  }

  at = await waitForTrace(page, at, { ev: "active", object: "Canvas/Win", active: true });
  await waitForTrace(page, at, { ev: "analytics", kind: "progression", status: "complete", id: "Level0" });
  assert.equal((await traceLines(page)).filter((e) => e.ev === "error").length, 0, "no guarded errors");

  // Next level: the stored level goes up, in localStorage, before the scene reloads.
  state = await settledButtons(page, (b) => b.path.startsWith("Canvas/Win/"));
  const next = state.buttons.find((b) => b.methods.includes("NextLevel"));
  assert.ok(next, `the win panel has a next-level control (${JSON.stringify(state.buttons)})`);
  await tapButton(page, next);
  at = await waitForTrace(page, at, { ev: "prefs", key: "level", value: 1 });
  await waitForTrace(page, at, { ev: "scene", name: "Main" });

  const stored = await page.evaluate(() => ({
    level: localStorage.getItem("era-runway/level"),
    analytics: localStorage.getItem("era-runway/analytics"),
  }));
  assert.equal(stored.level, "1");
  const funnel = stored.analytics.trim().split("\n").map((line) => JSON.parse(line));
  assert.deepEqual(
    funnel.filter((e) => e.kind === "progression").map((e) => `${e.status} ${e.id}`),
    ["start Level0", "complete Level0"],
  );

  // A reload is a new run of the program: the level comes back from the browser's storage.
  await page.reload();
  await page.waitForFunction(() => window.eraFirstFrameMs !== undefined, null, WAIT);
  await waitForTrace(page, 0, { ev: "scene", name: "Main" });
  state = await page.evaluate(() => window.eraButtons());
  assert.equal(state.level, 1);
  await waitForTrace(page, 0, { ev: "text", text: "LEVEL 2" });

  await page.close();
});

// One fresh visit (no HTTP cache, so no cached compiled code either): the first
// frame and the start-up's steps, ms after navigation.
async function firstVisit(url) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  await page.goto(url);
  await page.waitForFunction(() => window.eraFirstFrameMs !== undefined || window.eraFailure, null, WAIT);
  const visit = await page.evaluate(() => {
    const done = (name) => {
      const r = performance.getEntriesByType("resource").find((e) => e.name.endsWith(name));
      return r ? r.responseEnd : undefined;
    };
    return {
      failure: window.eraFailure,
      firstFrameMs: window.eraFirstFrameMs,
      steps: window.eraStartup,
      downloaded: { js: done(".js"), wasm: done(".wasm"), data: done(".data"), atlas: done(".png") },
    };
  });
  await page.close();
  assert.equal(visit.failure, undefined, `${url} cannot start: ${visit.failure}`);
  return visit;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test("the first frame, beside an empty WebGL 2 page's from the same toolchain", async () => {
  // Interleaved, so a busy moment of the machine falls on both alike.
  const game = [], empty = [];
  for (let i = 0; i < 5; i++) {
    empty.push(await firstVisit(new URL("empty.html", baseUrl).href));
    game.push(await firstVisit(baseUrl));
  }
  const ours = median(game.map((v) => v.firstFrameMs));
  const peer = median(empty.map((v) => v.firstFrameMs));
  // Where the game's time goes, each step the median of its visits.
  const step = (f) => Math.round(median(game.map(f)));
  const breakdown = {
    downloadsDoneAtMs: step((v) => Math.max(v.downloaded.js, v.downloaded.wasm, v.downloaded.data ?? 0,
                                            v.downloaded.atlas ?? 0)),
    mainAtMs: step((v) => v.steps?.main),
    audioMs: step((v) => v.steps?.audio - v.steps?.main),
    rendererMs: step((v) => v.steps?.renderer - v.steps?.audio),
    sceneMs: step((v) => v.steps?.scene - v.steps?.renderer),
    frameMs: step((v) => v.steps?.firstFrame - v.steps?.scene),
  };
  const metrics = { firstFrameMs: ours, emptyFirstFrameMs: peer, ratio: ours / peer, breakdown,
                    emptyMainMs: median(empty.map((v) => v.steps?.main)) };
  console.log(`# first frame: ${Math.round(ours)} ms, empty page ${Math.round(peer)} ms, ` +
              `ratio ${(ours / peer).toFixed(2)}; ${JSON.stringify(breakdown)}`);
  if (process.env.ERA_WEB_METRICS) {
    fs.writeFileSync(process.env.ERA_WEB_METRICS, JSON.stringify(metrics) + "\n");
  }
  assert.ok(ours > 0 && peer > 0);
});

test("a throw inside a guarded step is caught, logged, and the game goes on", async () => {
  const page = await context.newPage();
  await openGame(page);
  for (const [kind, what] of [[0, "probe index out of range"], [1, "unknown exception"]]) {
    const before = (await traceLines(page)).length;
    const caught = await page.evaluate((k) => Module._era_fault_probe(k), kind);
    assert.equal(caught, 1, `kind ${kind}: the guard caught the throw`);
    const at = await waitForTrace(page, before, { ev: "error", step: "faultProbe" });
    assert.equal((await traceLines(page, at))[0].what, what);
  }
  // Frames go on after the faults.
  const frame = await page.evaluate(() => window.eraButtons().frame);
  await page.waitForFunction((f) => window.eraButtons().frame > f + 5, frame, WAIT);
  await page.close();
});

// Counts what reaches Web Audio: every AudioContext made and every buffer started
// on one; those started at a set time (the music's blocks) with when they start
// and how long they play.
function watchAudio() {
  window.eraAudio = { contexts: [], starts: 0, scheduled: [] };
  const Native = window.AudioContext || window.webkitAudioContext;
  if (!Native) return;
  window.AudioContext = function (...args) {
    const ctx = new Native(...args);
    window.eraAudio.contexts.push(ctx);
    return ctx;
  };
  window.AudioContext.prototype = Native.prototype;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.eraAudio.starts++;
    if (args.length > 0) {
      window.eraAudio.scheduled.push({ when: args[0], seconds: this.buffer.duration / this.playbackRate.value });
    }
    return start.apply(this, args);
  };
}

const audioState = (page) => page.evaluate(() => ({
  states: window.eraAudio.contexts.map((c) => c.state),
  starts: window.eraAudio.starts,
}));

test("sound starts with the first tap, cues reach Web Audio, and the switches survive a reload", async () => {
  const page = await context.newPage();
  await page.addInitScript(watchAudio);
  const musicFetched = [];
  page.on("response", (r) => {
    if (r.url().includes("/assets/audio/music/")) musicFetched.push(`${r.status()} ${r.url().split("/").pop()}`);
  });
  await openGame(page);
  let at = await waitForTrace(page, 0, { ev: "scene", name: "Main" });
  // The level's music is asked for at once (its file arrives later, by fetch).
  await page.waitForFunction(() => window.eraTrace.some((e) => e.ev === "sound" && e.music), null, WAIT);
  // The loop is not in the first download: it is fetched now, beside the page.
  for (let i = 0; i < 100 && musicFetched.length === 0; i++) await page.waitForTimeout(100);
  assert.equal(musicFetched.length, 1, `one music file fetched (${musicFetched})`);
  assert.match(musicFetched[0], /^(200|304) (19|20)[0-9]0s\.ogg$/);
  let audio = await audioState(page);
  assert.equal(audio.states.length, 1, "one audio context");
  // The loop plays as blocks queued back to back on the context's clock: no gap, no overlap.
  await page.waitForFunction(() => window.eraAudio.scheduled.length >= 6, null, WAIT);
  const blocks = await page.evaluate(() => window.eraAudio.scheduled.slice(0, 6));
  for (let i = 1; i < blocks.length; i++) {
    const end = blocks[i - 1].when + blocks[i - 1].seconds;
    assert.ok(Math.abs(blocks[i].when - end) < 0.001, `music block ${i} starts at ${blocks[i].when}, the one before ends at ${end}`);
  }
  assert.ok(blocks.every((b) => b.seconds > 0.05), `blocks of music, not clicks: ${JSON.stringify(blocks)}`);
  // (Whether it may run before a gesture is the browser's policy; headless Chromium lets it.)

  // The gear: a tap on it opens the settings, plays its click, and does not start the run.
  let state = await settledButtons(page, (b) => b.path === "Canvas/Menu/Gear");
  await tapButton(page, state.buttons[0]);
  at = await waitForTrace(page, at, { ev: "click", object: "Canvas/Menu/Gear" });
  await waitForTrace(page, at, { ev: "sound", cue: "click" });
  await page.waitForFunction(() => window.eraAudio.contexts[0].state === "running", null, WAIT);
  await page.waitForFunction((before) => window.eraAudio.starts > before, audio.starts, WAIT);
  assert.equal((await traceLines(page)).filter((e) => e.ev === "sound" && e.cue === "tap").length, 0,
    "the gear's tap does not start the run");

  // Sound and Music off; the panel closes.
  for (const name of ["Sound", "Music"]) {
    state = await settledButtons(page, (b) => b.path === `Canvas/Settings/${name}/Switch`);
    await tapButton(page, state.buttons[0]);
    at = await waitForTrace(page, at, { ev: "prefs", key: name.toLowerCase(), value: 0 });
  }
  await waitForTrace(page, 0, { ev: "sound", music: "" });
  state = await settledButtons(page, (b) => b.path === "Canvas/Settings/Done");
  await tapButton(page, state.buttons[0]);
  at = await waitForTrace(page, at, { ev: "active", object: "Canvas/Settings", active: false });

  // A reload: the switches come back from localStorage, so the run starts in silence.
  await page.reload();
  await page.waitForFunction(() => window.eraFirstFrameMs !== undefined, null, WAIT);
  at = await waitForTrace(page, 0, { ev: "scene", name: "Main" });
  const stored = await page.evaluate(() => [localStorage.getItem("era-runway/sound"),
                                            localStorage.getItem("era-runway/music")]);
  assert.deepEqual(stored, ["0", "0"]);
  const start = await pagePoint(page, 0, 200);
  await page.touchscreen.tap(start.x, start.y);
  await waitForTrace(page, at, { ev: "analytics", kind: "progression", status: "start" });
  await page.waitForTimeout(500);
  assert.deepEqual((await traceLines(page)).filter((e) => e.ev === "sound"), [],
    "no effect and no music after a reload with both switched off");
  await page.close();
});

test("on a landscape desktop window the canvas is letterboxed and a mouse click starts the run", async () => {
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 720 });
  await openGame(page);
  const box = await page.locator("#canvas").boundingBox();
  assert.ok(Math.abs(box.width / box.height - 9 / 16) < 0.01, `9:16 canvas, got ${box.width}x${box.height}`);
  assert.ok(Math.abs(box.height - 720) < 1 && Math.abs(box.x + box.width / 2 - 640) < 1, "full height, centred");
  const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
  assert.deepEqual(scroll, [1280, 720], "nothing to scroll");

  const start = await pagePoint(page, -200, 300);
  await page.mouse.click(start.x, start.y);
  const at = await waitForTrace(page, 0, { ev: "tap" });
  const tap = (await traceLines(page, at))[0];
  assert.ok(Math.abs(tap.x - 340) <= 2 && Math.abs(tap.y - 660) <= 2, `click at canvas 340, 660, got ${tap.x}, ${tap.y}`);
  await waitForTrace(page, at, { ev: "analytics", kind: "progression", status: "start" });
  await page.close();
});

test("with multi-touch off, a second finger is not the pointer", async () => {
  const page = await context.newPage();
  await openGame(page);
  const cdp = await context.newCDPSession(page);
  const first = await pagePoint(page, 0, 200);
  const second = await pagePoint(page, 300, -400);
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  const a = { x: first.x, y: first.y, id: 1 };
  const b = { x: second.x, y: second.y, id: 2 };

  await touch("touchStart", [a]);
  const at = await waitForTrace(page, 0, { ev: "tap" });
  await touch("touchStart", [a, b]);
  await touch("touchEnd", [a]); // b lifts, a stays down
  await touch("touchEnd", []);  // a lifts
  await touch("touchStart", [b]); // a fresh first finger is the pointer again
  await touch("touchEnd", []);
  const next = await waitForTrace(page, at + 1, { ev: "tap" });
  const taps = (await traceLines(page)).filter((e) => e.ev === "tap");
  assert.equal(taps.length, 2, `only the first finger of each touch taps: ${JSON.stringify(taps)}`);
  const tap = (await traceLines(page, next))[0];
  assert.ok(Math.abs(tap.x - 840) <= 2 && Math.abs(tap.y - 1360) <= 2, `got ${tap.x}, ${tap.y}`);
  await page.close();
});

test("names upper-case in the browser build as the shared table of cases says", async () => {
  // The same table the native tests read: text, and bytes that are not UTF-8 (as hex).
  const here = path.dirname(fileURLToPath(import.meta.url));
  const table = JSON.parse(fs.readFileSync(path.join(here, "../fixtures/text/upper_case.json"), "utf8"));
  const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
  const cases = [
    ...table.text.map((c) => ({ what: c.what, input: hex(Buffer.from(c.input, "utf8")), expected: hex(Buffer.from(c.expected, "utf8")) })),
    ...table.bytes,
  ];
  assert.ok(table.text.length > 0 && table.bytes.length > 0, "the table has cases");

  const page = await context.newPage();
  await openGame(page);
  const results = await page.evaluate((inputs) => inputs.map((h) => {
    const bytes = h === "" ? [] : h.split(" ").map((b) => parseInt(b, 16));
    const at = Module._malloc(bytes.length + 1);
    Module.HEAPU8.set(bytes, at);
    const out = Module._era_upper_case(at, bytes.length);
    const upper = Array.from(Module.HEAPU8.subarray(out, out + Module._era_upper_case_length()));
    Module._free(at);
    return upper.map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
  }), cases.map((c) => c.input));
  const wrong = [];
  cases.forEach((c, i) => {
    if (results[i] !== c.expected) wrong.push(`${c.what}: ${c.input} gave ${results[i]}, expected ${c.expected}`);
  });
  assert.deepEqual(wrong, []);
  await page.close();
});

// The pixels of an 8-bit grey PNG, through its row filters (as the baker writes it).
function greyPngPixels(png) {
  let width = 0, height = 0;
  const idat = [];
  for (let at = 8; at < png.length; at += 12 + png.readUInt32BE(at)) {
    const type = png.toString("latin1", at + 4, at + 8), body = png.subarray(at + 8, at + 8 + png.readUInt32BE(at));
    if (type === "IHDR") [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
    if (type === "IDAT") idat.push(body);
  }
  const rows = zlib.inflateSync(Buffer.concat(idat));
  const px = new Uint8Array(width * height);
  const at = (x, y) => (x < 0 || y < 0 ? 0 : px[y * width + x]);
  for (let y = 0; y < height; y++) {
    const type = rows[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const a = at(x - 1, y), b = at(x, y - 1), c = at(x - 1, y - 1);
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][type];
      px[y * width + x] = (rows[y * (width + 1) + 1 + x] + predicted) & 0xff;
    }
  }
  return { width, height, px };
}

test("the font atlas reaches WebGL with the PNG's exact pixels, and without it the page says so", async () => {
  // The texture the page's decoded image went into, read back from WebGL.
  const page = await context.newPage();
  await page.addInitScript(() => {
    const upload = WebGL2RenderingContext.prototype.texImage2D;
    WebGL2RenderingContext.prototype.texImage2D = function (...args) {
      if (args[args.length - 1] instanceof ImageBitmap) {
        window.atlasUpload = { texture: this.getParameter(this.TEXTURE_BINDING_2D), width: args[3], height: args[4] };
      }
      return upload.apply(this, args);
    };
  });
  await openGame(page);
  const uploaded = await page.evaluate(() => {
    const gl = document.getElementById("canvas").getContext("webgl2");
    const { texture, width, height } = window.atlasUpload;
    const drawing = gl.getParameter(gl.FRAMEBUFFER_BINDING);
    const fbo = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    const rgba = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    gl.bindFramebuffer(gl.FRAMEBUFFER, drawing);
    gl.deleteFramebuffer(fbo);
    return { width, height, red: Array.from(rgba.filter((_, i) => i % 4 === 0)) };
  });
  await page.close();
  const png = Buffer.from(await (await fetch(new URL("font_atlas.png", baseUrl))).arrayBuffer());
  const expected = greyPngPixels(png);
  assert.deepEqual([uploaded.width, uploaded.height], [expected.width, expected.height]);
  const differ = uploaded.red.reduce((n, v, i) => n + (v !== expected.px[i]), 0);
  assert.equal(differ, 0, `${differ} of the atlas' texels differ from the PNG's pixels`);

  // Missing, or not an image: the page's message, and no game drawn without text.
  for (const reply of [{ status: 404, body: "" }, { status: 200, contentType: "image/png", body: "not a PNG" }]) {
    const broken = await context.newPage();
    await broken.route("**/font_atlas.png", (route) => route.fulfill(reply));
    await broken.goto(baseUrl);
    const message = broken.locator("#message");
    await message.waitFor({ state: "visible", ...WAIT });
    assert.match(await message.innerText(), /font/, `HTTP ${reply.status}`);
    // Once the module is in, main would run at once if it did not wait for the atlas.
    await broken.waitForFunction(() => window.Module?.HEAPU8 !== undefined, null, WAIT);
    await broken.waitForTimeout(300);
    assert.deepEqual(await broken.evaluate(() => [window.eraStartup?.main, window.eraFirstFrameMs]),
                     [undefined, undefined], `HTTP ${reply.status}`);
    await broken.close();
  }
});

test("without WebGL 2 the page says so and does not load the game", async () => {
  const page = await context.newPage();
  const requested = [];
  page.on("request", (r) => requested.push(new URL(r.url()).pathname));
  await page.addInitScript(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : original.call(this, kind, ...rest);
    };
  });
  await page.goto(baseUrl);
  const message = page.locator("#message");
  await message.waitFor({ state: "visible", ...WAIT });
  assert.match(await message.innerText(), /WebGL 2/);
  assert.ok(await page.locator("#loading").isHidden());
  assert.ok(!requested.some((p) => p.endsWith(".wasm") || p.endsWith(".js")), `requested ${requested}`);
  await page.close();
});
