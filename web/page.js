// The web page around the engine (built into the same script, after the module's
// factory createVorantix). It takes a scene and its maps (a file picker, a dropped set
// of files or a folder, or the addresses of the test URL), puts them into the module's
// file system as a folder, so that the engine's own map search finds the maps by its
// usual rules, and then plays the scene on the canvas or draws one frame of it.
//
// The test URL: index.html?scene=URL&maps=URL,URL&frame=F&mode=M&camera=C&size=WxH
// &zbuffer=1&bits=B draws that one frame as vorantix-render draws it and then sets
// the page's title to "ready" (or "error: reason").
(function () {
  'use strict';
  if (typeof window === 'undefined') return;

  // The PC set-1 scan codes of the keys the player reads, by KeyboardEvent.code. The
  // grey cursor and editing keys give the keypad's codes, as on a PC.
  const SCAN = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06, Digit6: 0x07,
    Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e,
    Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
    KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c,
    ControlLeft: 0x1d, KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23,
    KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a,
    Backslash: 0x2b, KeyZ: 0x2c, KeyX: 0x2d, KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32,
    Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38,
    Space: 0x39, CapsLock: 0x3a, F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47, Home: 0x47,
    Numpad8: 0x48, ArrowUp: 0x48, Numpad9: 0x49, PageUp: 0x49, NumpadSubtract: 0x4a, Numpad4: 0x4b,
    ArrowLeft: 0x4b, Numpad5: 0x4c, Numpad6: 0x4d, ArrowRight: 0x4d, NumpadAdd: 0x4e, Numpad1: 0x4f,
    End: 0x4f, Numpad2: 0x50, ArrowDown: 0x50, Numpad3: 0x51, PageDown: 0x51, Numpad0: 0x52,
    Insert: 0x52, NumpadDecimal: 0x53, Delete: 0x53, F11: 0x57, F12: 0x58, NumpadEnter: 0x1c,
    ControlRight: 0x1d, AltRight: 0x38, NumpadDivide: 0x35,
  };
  // The same bounds as the program's readers: a map file larger than this is refused
  // unread, a side beyond this before it is decoded.
  const MAX_MAP_BYTES = 2 * 1024 * 1024 * 1024;
  const MAX_SIDE = 16384;

  const page = {
    canvas: null, messages: null, overlay: null, overlayText: '', problem: '', problemUntil: 0,
    module: null, playing: false, lastMessages: [],
    created: [],  // every module made, weakly: the tests count those still alive
  };

  function say(text) {
    page.lastMessages.push(String(text));
    if (page.lastMessages.length > 2000) page.lastMessages.shift();
    if (page.messages) page.messages.textContent = page.lastMessages.slice(-6).join('\n');
  }

  function extensionOf(name) {
    const m = /\.([A-Za-z]+)$/.exec(name);
    return m ? m[1] : '';
  }

  // PNG and JPEG are decoded by the browser into the file the engine reads in their
  // place (src/image/web/browser.cpp): "VXRGBA\0\0", width, height, RGBA rows.
  // The picture's size from its header, before anything is decoded: a PNG's IHDR, a
  // JPEG's start-of-frame marker. Null when the header does not tell.
  function headerSize(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.length >= 24 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47)
      return { width: view.getUint32(16), height: view.getUint32(20) };
    if (bytes.length >= 4 && bytes[0] === 0xff && bytes[1] === 0xd8) {
      for (let i = 2; i + 9 < bytes.length;) {
        if (bytes[i] !== 0xff) { ++i; continue; }
        const marker = bytes[i + 1];
        if (marker === 0xff) { ++i; continue; }
        if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { i += 2; continue; }
        const length = view.getUint16(i + 2);
        const frame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
        if (frame) return { width: view.getUint16(i + 7), height: view.getUint16(i + 5) };
        i += 2 + length;
      }
    }
    return null;
  }

  async function decodedByBrowser(bytes) {
    // A side beyond the readers' bound is refused before the browser decodes it.
    const size = headerSize(bytes);
    if (size && (size.width < 1 || size.height < 1 || size.width > MAX_SIDE || size.height > MAX_SIDE))
      return decodedFile(size.width, size.height, null);
    const bitmap = await createImageBitmap(new Blob([bytes]), {
      colorSpaceConversion: 'none', premultiplyAlpha: 'none',
    });
    const w = bitmap.width, h = bitmap.height;
    if (w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE) throw new Error('picture too large: ' + w + ' x ' + h);
    const canvas = new OffscreenCanvas(w, h);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return decodedFile(w, h, context.getImageData(0, 0, w, h).data);
  }

  // The file the engine reads in place of a PNG or JPEG; without pixels for a picture
  // refused by its size (the engine then gives the reason its own readers give).
  function decodedFile(width, height, rgba) {
    const out = new Uint8Array(16 + (rgba ? rgba.length : 0));
    out.set([0x56, 0x58, 0x52, 0x47, 0x42, 0x41, 0, 0]);
    const view = new DataView(out.buffer);
    view.setUint32(8, width, true);
    view.setUint32(12, height, true);
    if (rgba) out.set(rgba, 16);
    return out;
  }

  // What goes into the file system: the bytes as they are, PNG and JPEG decoded (an
  // extension in one case, lower or upper, as the engine's reader choice takes it). A
  // picture the browser cannot decode keeps its bytes, and the engine's refusal says
  // why.
  async function prepareFile(name, bytes) {
    const ext = extensionOf(name);
    const decoded = /^(png|jpg|jpeg|PNG|JPG|JPEG)$/.test(ext);
    if (!decoded || bytes.length > MAX_MAP_BYTES) return bytes;
    try {
      return await decodedByBrowser(bytes);
    } catch (e) {
      say(name + ': ' + (e && e.message ? e.message : 'cannot be decoded'));
      return bytes;
    }
  }

  async function newModule() {
    let module = null;
    module = await createVorantix({
      print: say,
      printErr: say,
      vorantixPutFrame: (image, fourByThree) => putImage(image, fourByThree),
      vorantixSaveScreenshot: () => saveScreenshot(),
      vorantixOverlay: (text) => {
        if (page.module !== module) return;
        page.overlayText = text;
        showOverlay();
      },
      locateFile: (path) => path,
    });
    module.FS.mkdir('/scene');
    module.FS.chdir('/scene');
    page.created.push(new WeakRef(module));
    return module;
  }

  function writeFiles(module, files) {
    for (const f of files) {
      const parts = f.path.split('/').filter((p) => p && p !== '.' && p !== '..');
      let dir = '/scene';
      for (let i = 0; i + 1 < parts.length; i++) {
        dir += '/' + parts[i];
        try { module.FS.mkdir(dir); } catch (e) { /* already there */ }
      }
      module.FS.writeFile('/scene/' + parts.join('/'), f.bytes);
    }
  }

  function callWithLines(module, name, lines) {
    const text = lines.join('\n');
    const size = module.lengthBytesUTF8(text) + 1;
    const ptr = module._malloc(size);
    module.stringToUTF8(text, ptr, size);
    try {
      return module['_' + name](ptr);
    } finally {
      module._free(ptr);
    }
  }

  function putImage(image, fourByThree) {
    const canvas = page.canvas;
    if (canvas.width !== image.width || canvas.height !== image.height || page.fourByThree !== !!fourByThree) {
      canvas.width = image.width;
      canvas.height = image.height;
      page.fourByThree = !!fourByThree;
      fitCanvas();
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  function putRgb(module, ptr, w, h) {
    const rgb = module.HEAPU8.subarray(ptr, ptr + w * h * 3);
    const image = new ImageData(w, h);
    const d = image.data;
    for (let i = 0, j = 0; i < w * h; i++, j += 3) {
      d[i * 4] = rgb[j];
      d[i * 4 + 1] = rgb[j + 1];
      d[i * 4 + 2] = rgb[j + 2];
      d[i * 4 + 3] = 255;
    }
    putImage(image);
    return rgb;
  }

  let screenshots = 0;
  function saveScreenshot() {
    const name = 'vorantix-' + String(screenshots++).padStart(4, '0') + '.png';
    page.canvas.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
      say('Screenshot: ' + name);
    }, 'image/png');
  }

  // The canvas scaled to the window by whole factors, with square pixels; a listed
  // mode (320 x 200, say) on a 4:3 area, as the player's window shows it.
  function fitCanvas() {
    const c = page.canvas;
    const shownHeight = page.fourByThree ? c.width * 3 / 4 : c.height;
    const room = c.parentElement ? c.parentElement.clientWidth : window.innerWidth;
    const roomH = window.innerHeight * 0.8;
    const k = Math.max(1, Math.floor(Math.min(room / c.width, roomH / shownHeight)));
    c.style.width = c.width * k + 'px';
    c.style.height = shownHeight * k + 'px';
  }

  function optionLines(scene, o) {
    const lines = [scene, '--size', (o.size || '640x480'), '--bits', String(o.bits || 32),
      '--mode', o.mode || 'materials', '--camera', String(o.camera === undefined ? 'user' : o.camera)];
    if (o.zbuffer) lines.push('--zbuffer');
    if (o.twoSided) lines.push('--two-sided');
    return lines;
  }

  function isExit(e) {
    return e && (e.name === 'ExitStatus' || /exit\(/.test(String(e.message || e)));
  }

  // Draws frames of a scene as vorantix-render draws them; returns the RGB bytes of
  // each (for the tests) after putting the last on the canvas.
  async function renderFrames(files, sceneName, o, frames) {
    const module = await newModule();
    writeFiles(module, files);
    if (!callWithLines(module, 'vorantixWebPrepare', optionLines(sceneName, o))) throw new Error(lastMessage());
    const w = module._vorantixWebWidth(), h = module._vorantixWebHeight();
    const out = [];
    for (const f of frames) {
      const ptr = module._vorantixWebRender(f);
      out.push(putRgb(module, ptr, w, h).slice());
    }
    return out;
  }

  // Draws frames first..last again and again for about `ms` milliseconds (at least
  // once), as vorantix-render --bench does; returns frames per second.
  async function benchFrames(files, sceneName, o, first, last, ms) {
    const module = await newModule();
    writeFiles(module, files);
    if (!callWithLines(module, 'vorantixWebPrepare', optionLines(sceneName, o))) throw new Error(lastMessage());
    const start = performance.now();
    let frames = 0, elapsed = 0;
    do {
      for (let f = first; f <= last; ++f) module._vorantixWebDraw(f);
      frames += last - first + 1;
      elapsed = performance.now() - start;
    } while (elapsed < ms);
    return frames * 1000 / elapsed;
  }

  function lastMessage() {
    return page.lastMessages.length ? page.lastMessages[page.lastMessages.length - 1] : 'failed';
  }

  // Plays a scene in a fresh module. One that cannot be played keeps the scene playing
  // now, if any, and says why, in the message line and over the picture.
  async function play(files, sceneName, o) {
    let module;
    try {
      module = await newModule();
      writeFiles(module, files);
      if (!callWithLines(module, 'vorantixWebPlay', optionLines(sceneName, o))) throw new Error(lastMessage());
    } catch (e) {
      const why = isExit(e) ? lastMessage() : String(e && e.message ? e.message : e);
      say(isExit(e) ? 'The scene could not be played.' : why);
      if (page.playing) overlayProblem(why);
      return;
    }
    page.module = module;
    page.playing = true;
    page.overlayText = '';
    showOverlay();
    const step = () => {
      if (!page.playing || page.module !== module) return;
      let going = 0;
      try {
        going = module._vorantixWebStep();
      } catch (e) {
        if (!isExit(e)) say(String(e && e.message ? e.message : e));
        going = 0;
      }
      if (going) requestAnimationFrame(step);
      else {
        page.playing = false;
        page.overlayText = '';
        showOverlay();
      }
    };
    requestAnimationFrame(step);
  }

  function stop() {
    page.playing = false;
    page.module = null;
  }

  function key(event, released) {
    const code = SCAN[event.code];
    if (code === undefined || !page.playing || !page.module) return;
    event.preventDefault();
    page.module._vorantixWebKey(released ? code | 0x80 : code);
  }

  function pressKey(code) {
    if (!page.playing || !page.module) return;
    page.module._vorantixWebKey(code);
    page.module._vorantixWebKey(code | 0x80);
  }

  // The mouse as in the player's window: a left drag orbits, a right or middle drag
  // pans (canvas pixels), a wheel notch moves toward the centre or away from it; the
  // engine's mouse hook takes them at its next frame.
  const MOUSE_ORBIT = 0, MOUSE_PAN = 1, MOUSE_WHEEL = 2;
  function mouse() {
    let dragging = -1;
    const send = (kind, dx, dy) => {
      if (page.playing && page.module) page.module._vorantixWebMouse(kind, dx, dy);
    };
    page.canvas.addEventListener('mousedown', (e) => {
      dragging = e.button === 0 ? MOUSE_ORBIT : e.button === 1 || e.button === 2 ? MOUSE_PAN : -1;
      if (dragging >= 0) e.preventDefault();
    });
    page.canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    window.addEventListener('mouseup', () => { dragging = -1; });
    window.addEventListener('mousemove', (e) => {
      if (dragging < 0 || !e.buttons) return;
      if (e.movementX || e.movementY) send(dragging, Math.trunc(e.movementX), Math.trunc(e.movementY));
    });
    page.canvas.addEventListener('wheel', (e) => {
      e.preventDefault();
      if (e.deltaY) send(MOUSE_WHEEL, 0, e.deltaY < 0 ? 1 : -1);
    }, { passive: false });
  }

  // The line over the picture's top left: the engine's (H, a refused scene), or for a
  // while the reason a dropped set could not be played.
  const PROBLEM_SHOWN_MS = 6000;
  function showOverlay() {
    const line = page.overlay;
    if (!line) return;
    const problem = page.problem && performance.now() < page.problemUntil ? page.problem : '';
    const text = problem || page.overlayText || '';
    line.textContent = text;
    line.style.display = text ? 'block' : 'none';
    line.style.left = page.canvas.offsetLeft + 'px';
    line.style.top = page.canvas.offsetTop + 'px';
  }

  function overlayProblem(text) {
    page.problem = text;
    page.problemUntil = performance.now() + PROBLEM_SHOWN_MS;
    showOverlay();
    setTimeout(showOverlay, PROBLEM_SHOWN_MS + 50);
  }

  // Files from the picker or a drop: each with its path inside the chosen set.
  async function readFileList(list) {
    const files = [];
    for (const file of list) {
      const path = file.webkitRelativePath || file.relativePath || file.name;
      const bytes = new Uint8Array(await file.arrayBuffer());
      files.push({ path, bytes: await prepareFile(path, bytes) });
    }
    return files;
  }

  async function entriesOf(items) {
    const out = [];
    async function walk(entry, prefix) {
      if (entry.isFile) {
        const file = await new Promise((ok, no) => entry.file(ok, no));
        file.relativePath = prefix + file.name;
        out.push(file);
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((ok, no) => reader.readEntries(ok, no));
          if (!batch.length) break;
          for (const e of batch) await walk(e, prefix + entry.name + '/');
        }
      }
    }
    for (const item of items) {
      const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      if (entry) await walk(entry, '');
      else if (item.getAsFile) out.push(item.getAsFile());
    }
    return out;
  }

  function choices() {
    const get = (id) => document.getElementById(id);
    return {
      mode: get('mode') ? get('mode').value : 'materials',
      camera: get('camera') ? get('camera').value : 'user',
      size: get('size') ? get('size').value : '640x480',
      zbuffer: get('zbuffer') ? get('zbuffer').checked : false,
      twoSided: get('twosided') ? get('twosided').checked : false,
    };
  }

  async function playFiles(list) {
    try {
      const files = await readFileList(list);
      const scenes = files.filter((f) => /\.3ds$/i.test(f.path));
      if (!scenes.length) {
        say('No .3ds scene among the files given.');
        if (page.playing) overlayProblem('No .3ds scene among the files given.');
        return;
      }
      say('Playing ' + scenes[0].path);
      await play(files, scenes[0].path, choices());
    } catch (e) {
      say(String(e && e.message ? e.message : e));
    }
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  }

  // The test URL: one frame, then the title says how it went.
  async function testFrame(params) {
    try {
      const sceneUrl = params.get('scene');
      const sceneName = decodeURIComponent(sceneUrl.split('/').pop());
      const files = [{ path: sceneName, bytes: await fetchBytes(sceneUrl) }];
      for (const url of (params.get('maps') || '').split(',').filter(Boolean)) {
        const name = decodeURIComponent(url.split('/').pop());
        files.push({ path: name, bytes: await prepareFile(name, await fetchBytes(url)) });
      }
      const o = {
        mode: params.get('mode') || 'materials', camera: params.get('camera') || 'user',
        size: params.get('size') || '640x480', zbuffer: params.get('zbuffer') === '1',
        bits: params.get('bits') || 32, twoSided: params.get('twosided') === '1',
      };
      await renderFrames(files, sceneName, o, [Number(params.get('frame') || 0)]);
      document.title = 'ready';
    } catch (e) {
      document.title = 'error: ' + (isExit(e) ? lastMessage() : String(e && e.message ? e.message : e));
    }
  }

  function start() {
    page.canvas = document.getElementById('screen');
    page.messages = document.getElementById('messages');
    page.overlay = document.getElementById('overlay');
    window.addEventListener('keydown', (e) => key(e, false));
    window.addEventListener('keyup', (e) => key(e, true));
    window.addEventListener('resize', () => { fitCanvas(); showOverlay(); });
    mouse();
    const picker = document.getElementById('files');
    if (picker) picker.addEventListener('change', () => playFiles(picker.files));
    const drop = document.getElementById('drop');
    const target = drop || document.body;
    target.addEventListener('dragover', (e) => e.preventDefault());
    target.addEventListener('drop', async (e) => {
      e.preventDefault();
      const list = e.dataTransfer.items ? await entriesOf(e.dataTransfer.items) : e.dataTransfer.files;
      playFiles(list);
    });
    const params = new URLSearchParams(window.location.search);
    if (params.get('scene')) testFrame(params);
  }

  // For the tests and for anyone driving the page from its console.
  window.vorantixPage = {
    renderFrames, benchFrames, prepareFile, play, stop, say, playList: playFiles, messages: () => page.lastMessages.slice(),
    liveModules: () => page.created.filter((r) => r.deref() !== undefined).length, playing: () => page.playing,
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
