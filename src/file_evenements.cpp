#include "file_evenements.h"

namespace {

// The type's width is SDL's: a byte in SDL 1.2, 32 bits in Emscripten's SDL.
bool de_la_souris(const SDL_Event &e) {
    return e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN ||
           e.type == SDL_MOUSEBUTTONUP;
}

bool demande_de_fin(const SDL_Event &e) {
    return e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE);
}

} // namespace

bool file_evenements::recueillir(const SDL_Event &e) {
    if (de_la_souris(e))
        return true;
    if (demande_de_fin(e)) {
        if (!fin_demandee)
            fin = e;
        fin_demandee = true;
        return true;
    }
    if (file.size() >= capacite)
        return false;
    file.push_back(e);
    return true;
}

bool file_evenements::prendre(SDL_Event &record) {
    if (fin_demandee) {
        record = fin;
        return true;
    }
    if (file.empty())
        return false;
    record = file.front();
    file.pop_front();
    return true;
}

void file_evenements::vider() {
    file.clear();
    fin_demandee = false;
}
