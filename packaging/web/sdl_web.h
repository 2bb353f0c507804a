#ifndef SDL_WEB_H
#define SDL_WEB_H

// Put before every source of the viewer's web build. Emscripten's SDL headers give
// SDL_SetEventFilter the form SDL2 has, a filter and a pointer for it; the viewer calls it in
// SDL 1.2's form, which is declared here as well (sdl_web.cpp).
#include <SDL.h>

void SDL_SetEventFilter(int(SDLCALL *filtre)(const SDL_Event *));

#endif
