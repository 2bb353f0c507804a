// Emscripten's SDL 1.2, mended where the viewer needs it. Given with --js-library, these
// definitions replace Emscripten's own of the same names.
//
// The screen. Emscripten keeps a surface's pixels in its canvas: every lock reads the canvas
// back into the wasm memory, and every unlock copies the whole frame into an image in
// JavaScript and sets its alpha bytes one by one, most of what a frame costs the page
// (bench/web.sh measures it). Here the pixels live in the wasm memory alone, and SDL_Flip shows
// them through an ImageData laid over that memory: SDL_MapRGB gives the bytes R, G, B, 255 in
// that order, the canvas's own, so nothing is copied or converted in JavaScript. Clearing
// writes the memory too. The canvas is only where the frames are shown, so blits between
// surfaces, which read canvases, are not for these surfaces; the viewer makes none.
//
// The page's canvas gets its context here, before Emscripten asks for one, which is then this
// one: opaque, as a screen is, so that the browser neither blends it over the page nor
// premultiplies its pixels, and desynchronized, so that a frame goes to the screen without
// waiting on the rest of the page. The two take another third off what a frame costs.
mergeInto(LibraryManager.library, {
  $ecran_web__deps: ['$SDL', 'malloc'],
  $ecran_web__postset:
      "if (Module['canvas']) Module['canvas'].getContext('2d', {alpha: false, desynchronized: true});",
  $ecran_web: {
    pixels: function(surf) {
      var s = SDL.surfaces[surf];
      if (!s.buffer) {
        var octets = s.width * s.height * 4;
        s.buffer = _malloc(octets);
        HEAPU8.fill(0, s.buffer, s.buffer + octets);
      }
      {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pixels, 's.buffer', 'void*') }}};
      return s;
    },
    montrer: function(surf) {
      var s = ecran_web.pixels(surf);
      // A view of the memory goes stale when the memory grows: it is then laid again.
      if (!s.vue || s.vue.data.buffer !== HEAPU8.buffer) {
        var octets = new Uint8ClampedArray(HEAPU8.buffer, s.buffer, s.width * s.height * 4);
        s.vue = new ImageData(octets, s.width, s.height);
      }
      s.ctx.putImageData(s.vue, 0, 0);
      if (surf == SDL.screen) {
        Module['images'] = (Module['images'] | 0) + 1;
        if (Module['surImage']) Module['surImage'](Module['images']);
      }
    },
  },

  SDL_LockSurface__deps: ['$ecran_web'],
  SDL_LockSurface: function(surf) {
    ecran_web.pixels(surf).locked++;
    return 0;
  },

  SDL_UnlockSurface__deps: ['$ecran_web'],
  SDL_UnlockSurface: function(surf) {
    var s = SDL.surfaces[surf];
    if (s.locked > 0) s.locked--;
  },

  SDL_FillRect__deps: ['$ecran_web'],
  SDL_FillRect: function(surf, rect, color) {
    var s = ecran_web.pixels(surf);
    var r = rect ? SDL.loadRect(rect) : {x: 0, y: 0, w: s.width, h: s.height};
    if (s.clipRect) {
      r = SDL.intersectionOfRects(s.clipRect, r);
      if (rect) SDL.updateRect(rect, r);
    }
    var x0 = Math.max(r.x, 0), x1 = Math.min(r.x + r.w, s.width);
    var y0 = Math.max(r.y, 0), y1 = Math.min(r.y + r.h, s.height);
    if (x0 >= x1 || y0 >= y1) return 0;
    var base = s.buffer >> 2;
    if (x0 == 0 && x1 == s.width) {
      HEAPU32.fill(color, base + y0 * s.width, base + y1 * s.width);
    } else {
      for (var y = y0; y < y1; y++) {
        HEAPU32.fill(color, base + y * s.width + x0, base + y * s.width + x1);
      }
    }
    return 0;
  },

  SDL_Flip__deps: ['$ecran_web'],
  SDL_Flip: function(surf) {
    ecran_web.montrer(surf);
    return 0;
  },

  SDL_UpdateRect__deps: ['$ecran_web'],
  SDL_UpdateRect: function(surf, x, y, w, h) {
    ecran_web.montrer(surf);
  },

  SDL_UpdateRects__deps: ['$ecran_web'],
  SDL_UpdateRects: function(surf, numrects, rects) {
    ecran_web.montrer(surf);
  },

  // Events. Emscripten's SDL has no SDL_EventState; the types set to SDL_IGNORE are dropped
  // here as they are taken, as SDL does. SDL_PollEvent(NULL) only peeks, and counts them.
  SDL_EventState__deps: ['$SDL'],
  SDL_EventState: function(type, state) {
    SDL.ignores = SDL.ignores || {};
    var avant = SDL.ignores[type] ? 0 : 1;
    if (state >= 0) SDL.ignores[type] = state == 0;
    return avant;
  },

  SDL_PollEvent__deps: ['$SDL'],
  SDL_PollEvent: function(ptr) {
    if (!ptr) return SDL.pollEvent(0);
    while (SDL.pollEvent(ptr)) {
      var type = {{{ makeGetValue('ptr', C_STRUCTS.SDL_KeyboardEvent.type, 'i32') }}};
      if (!(SDL.ignores && SDL.ignores[type])) return 1;
    }
    return 0;
  },
});
