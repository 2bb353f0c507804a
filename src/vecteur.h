#ifndef VECTEUR_H
#define VECTEUR_H

#include <SDL.h>

#include <cstddef>
#include <cstring>

// The screen: set once at start-up by the entry, read by everything that draws or maps a colour.
extern SDL_Surface *ecran;
extern int RESOL_X;
extern int RESOL_Y;

// One point: single-precision position and a pixel value already mapped for the screen.
// A plain value of four 32-bit words; setting a position never changes the colour.
//
// A frame makes and releases some forty thousand operator results, so what they use is
// defined here, where the cloud operations can inline it.
class vecteur {
  public:
    vecteur() : x(0), y(0), z(0), color(blanc()) {} // white origin; needs the screen to be open
    vecteur(float x, float y, float z, unsigned int color);

    float get_x() const { return x; }
    float get_y() const { return y; }
    float get_z() const { return z; }
    unsigned int get_color() const { return color; }

    void set_x(float v) { x = v; }
    void set_y(float v) { y = v; }
    void set_z(float v) { z = v; }
    void set_color(unsigned int c) { color = c; }
    void set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
    }
    // Copies the position, keeps this point's colour.
    void set(vecteur *source) { set(source->get_x(), source->get_y(), source->get_z()); }

    // Each returns one new white point on the heap that the caller deletes at once.
    vecteur *operator+(const vecteur &o) const {
        vecteur *somme = new vecteur();
        somme->set(x + o.x, y + o.y, z + o.z);
        return somme;
    }
    vecteur *operator-(const vecteur &o) const {
        vecteur *difference = new vecteur();
        difference->set(x - o.x, y - o.y, z - o.z);
        return difference;
    }

    void inverse() { set(-x, -y, -z); }
    void dessine() const;

    // Operator results live a few at a time, so each thread keeps the blocks it releases for
    // its next results instead of handing them back to malloc.
    static void *operator new(std::size_t taille) {
        reserve_de_blocs &r = reserve;
        ++r.allocations;
        if (r.libre != nullptr && taille == sizeof(vecteur)) {
            void *p = r.libre;
            r.libre = *static_cast<void **>(p);
            return p;
        }
        return bloc_neuf(taille);
    }
    static void operator delete(void *p, std::size_t taille) noexcept {
        reserve_de_blocs &r = reserve;
        if (!r.gardee || p == nullptr || taille != sizeof(vecteur)) {
            rendre(p, taille);
            return;
        }
        *static_cast<void **>(p) = r.libre;
        r.libre = p;
    }
    static std::size_t allocations() { return reserve.allocations; } // made with new on this thread

    // For a loop that makes many points and leaves the screen alone: while one is alive, the
    // points made on this thread take the white found when it was made, without comparing the
    // format again.
    class blanc_fige {
      public:
        blanc_fige() : ancien(dernier_blanc.fige) {
            blanc();
            dernier_blanc.fige = dernier_blanc.valide;
        }
        ~blanc_fige() { dernier_blanc.fige = ancien; }
        blanc_fige(const blanc_fige &) = delete;
        blanc_fige &operator=(const blanc_fige &) = delete;

      private:
        bool ancien;
    };

  private:
    // The blocks released on this thread, linked through their first word. Plain data, usable
    // to the thread's last moment; a guard that the first release sets up frees them at its end.
    struct reserve_de_blocs {
        void *libre;
        std::size_t allocations;
        bool gardee; // the guard is set up and the thread is not ending: keep released blocks
        bool fermee; // the thread is ending: blocks go straight back to malloc
    };
    static inline thread_local reserve_de_blocs reserve{};
    static void *bloc_neuf(std::size_t taille);
    static void rendre(void *p, std::size_t taille) noexcept;

    // The last white mapped on this thread and a copy of the format it was mapped for.
    // Without a palette SDL_MapRGB reads nothing but the format's fields, so a format equal to
    // the copy gives the same white; any difference, or a palette, asks SDL again.
    struct blanc_en_cache {
        bool valide;
        bool fige; // a blanc_fige is alive, and the white is valid
        SDL_PixelFormat format;
        Uint32 blanc;
    };
    static inline thread_local blanc_en_cache dernier_blanc{};
    static Uint32 blanc() {
        const blanc_en_cache &c = dernier_blanc;
        if (c.fige)
            return c.blanc;
        if (c.valide && std::memcmp(&c.format, ecran->format, sizeof c.format) == 0)
            return c.blanc;
        return mapper_blanc();
    }
    static Uint32 mapper_blanc();

    float x;
    float y;
    float z;
    unsigned int color;
};

// Pixels are written straight into the locked screen surface, without bounds checks.
void setPixel(int x, int y, unsigned int couleur);
void ligne(int x1, int y1, int x2, int y2, unsigned int couleur);

#endif
