#ifndef VECTEUR_H
#define VECTEUR_H

#include <SDL.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define OBJET3D_RESERVE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBJET3D_RESERVE 0
#endif
#endif
#ifndef OBJET3D_RESERVE
#define OBJET3D_RESERVE 1
#endif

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

    // Operator results live a few at a time and the viewer makes them on one thread, so the
    // blocks released are kept on a list for the next results instead of going back to malloc.
    // Under AddressSanitizer every block goes back, so that a use after delete is still seen.
    static void *operator new(std::size_t taille) {
        ++reserve.allocations;
        if (taille == sizeof(vecteur) && reserve.libre != nullptr) {
            void *p = reserve.libre;
            reserve.libre = *static_cast<void **>(p);
            return p;
        }
        return bloc_neuf(taille);
    }
    static void operator delete(void *p, std::size_t taille) noexcept {
        if (OBJET3D_RESERVE && p != nullptr && taille == sizeof(vecteur)) {
            *static_cast<void **>(p) = reserve.libre;
            reserve.libre = p;
        } else {
            std::free(p);
        }
    }
    static std::size_t allocations() { return reserve.allocations; } // made with new so far

  private:
    struct reserve_de_blocs {
        void *libre; // the released blocks, linked through their first word
        std::size_t allocations;
    };
    static inline reserve_de_blocs reserve{};
    static void *bloc_neuf(std::size_t taille);

    // The last white mapped and a copy of the format it was mapped for. Without a palette
    // SDL_MapRGB reads nothing but the format's fields, so a format equal to the copy gives the
    // same white; any difference, or a palette, asks SDL again.
    struct blanc_en_cache {
        bool valide;
        SDL_PixelFormat format;
        Uint32 blanc;
    };
    static inline blanc_en_cache dernier_blanc{};
    static Uint32 blanc() {
        const blanc_en_cache &c = dernier_blanc;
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
