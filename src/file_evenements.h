#ifndef FILE_EVENEMENTS_H
#define FILE_EVENEMENTS_H

#include <SDL.h>

#include <cstddef>
#include <deque>

// The events taken out of SDL and not yet handed to a frame, in the order they came. SDL 1.2
// keeps at most 128 pending events and drops the rest without a word, so the viewer takes each
// one out of SDL as it comes and its frames take them from here, one a frame.
class file_evenements {
  public:
    // A bound on what a runaway source of events can make the queue hold: 24 MB, about eleven
    // hours of frames at 25 a second, far more than a keyboard can ever get ahead of them.
    static const std::size_t CAPACITE = std::size_t(1) << 20;

    explicit file_evenements(std::size_t capacite = CAPACITE) : capacite(capacite) {}

    // Takes an event in. Mouse motion, buttons and the wheel have no action: they are let go.
    // Escape's key-down and a quit request are set apart, for the next frame to take before any
    // other, and are taken even when the queue is full. False when the event was not taken:
    // the queue is full.
    bool recueillir(const SDL_Event &e);

    // The next event into the record, and true; false, the record untouched, when none waits.
    bool prendre(SDL_Event &record);

    std::size_t taille() const { return file.size() + (fin_demandee ? 1 : 0); }
    void vider();

  private:
    std::deque<SDL_Event> file;
    std::size_t capacite;
    bool fin_demandee = false;
    SDL_Event fin = SDL_Event(); // the first Escape or quit request taken in
};

#endif
