#include "ecran_test.h"
#include "etat_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

void sans_pause(Uint32) {}

// Every key of the table but Escape, then keys the viewer has no use for.
const SDLKey touches_du_tableau[] = {
    SDLK_RETURN, SDLK_SPACE, SDLK_a,    SDLK_z,     SDLK_c,   SDLK_v,   SDLK_h,        SDLK_j,
    SDLK_UP,     SDLK_DOWN,  SDLK_LEFT, SDLK_RIGHT, SDLK_KP0, SDLK_KP1, SDLK_KP2,      SDLK_KP3,
    SDLK_KP4,    SDLK_KP5,   SDLK_KP6,  SDLK_KP7,   SDLK_KP8, SDLK_KP9, SDLK_KP_PERIOD};
const SDLKey autres_touches[] = {SDLK_UNKNOWN, SDLK_b,      SDLK_q,        SDLK_x,
                                 SDLK_0,       SDLK_F1,     SDLK_TAB,      SDLK_BACKSPACE,
                                 SDLK_DELETE,  SDLK_LSHIFT, SDLK_KP_PLUS,  SDLK_KP_ENTER,
                                 SDLK_PAUSE,   SDLK_MENU,   SDLK_KP_EQUALS};

template <class T, std::size_t N> constexpr int taille(const T (&)[N]) {
    return int(N);
}

// A whole number of at least `minimum` from the environment, or `defaut` when it is unset. A
// value that is not one fails the run: a soak of 0 frames would pass having checked nothing.
::testing::AssertionResult nombre_dans_env(const char *nom, long defaut, long minimum,
                                           long &valeur) {
    const char *v = std::getenv(nom);
    if (v == nullptr || *v == '\0') {
        valeur = defaut;
        return ::testing::AssertionSuccess();
    }
    char *fin = nullptr;
    errno = 0;
    valeur = std::strtol(v, &fin, 10);
    if (errno != 0 || *fin != '\0' || valeur < minimum || valeur > std::numeric_limits<int>::max())
        return ::testing::AssertionFailure()
               << nom << "=" << v << " is not a whole number from " << minimum;
    return ::testing::AssertionSuccess();
}

bool memes_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool meme_position(const vecteur &a, const vecteur &b) {
    return memes_bits(a.get_x(), b.get_x()) && memes_bits(a.get_y(), b.get_y()) &&
           memes_bits(a.get_z(), b.get_z());
}

bool fini(const vecteur &p) {
    return std::isfinite(p.get_x()) && std::isfinite(p.get_y()) && std::isfinite(p.get_z());
}

bool interrupteur(int v) {
    return v == 1 || v == -1;
}

// A screen whose rows are followed by spare bytes and whose pixels are framed by guard bands,
// all filled with a pattern that no frame may touch. AddressSanitizer sees writes beyond the
// buffer; the pattern shows writes past the end of a row or before the first one, which stay
// inside it.
class ecran_garde {
  public:
    static const int MARGE = 64;   // bytes after each row
    static const int BANDE = 8192; // bytes before the first row and after the last
    static const Uint8 MOTIF = 0xA5;

    explicit ecran_garde(SDL_Surface *modele)
        : largeur(modele->w), hauteur(modele->h), pas(largeur * 4 + MARGE),
          memoire(new Uint8[BANDE + std::size_t(pas) * hauteur + BANDE]) {
        std::memset(memoire.get(), MOTIF, BANDE + std::size_t(pas) * hauteur + BANDE);
        const SDL_PixelFormat *f = modele->format;
        surface = SDL_CreateRGBSurfaceFrom(memoire.get() + BANDE, largeur, hauteur, 32, pas,
                                           f->Rmask, f->Gmask, f->Bmask, f->Amask);
    }
    ~ecran_garde() {
        if (surface != nullptr)
            SDL_FreeSurface(surface);
    }

    // Empty while every guard byte still holds the pattern, else where the first one changed.
    std::string atteinte() const {
        const Uint8 *debut = memoire.get();
        for (int i = 0; i < BANDE; i++)
            if (debut[i] != MOTIF)
                return "written " + std::to_string(BANDE - i) + " bytes before the first row";
        const Uint8 *fin = debut + BANDE + std::size_t(pas) * hauteur;
        for (int i = 0; i < BANDE; i++)
            if (fin[i] != MOTIF)
                return "written " + std::to_string(i) + " bytes after the last row";
        for (int y = 0; y < hauteur; y++) {
            const Uint8 *marge = debut + BANDE + std::size_t(pas) * y + largeur * 4;
            for (int i = 0; i < MARGE; i++)
                if (marge[i] != MOTIF)
                    return "written past the end of row " + std::to_string(y);
        }
        return "";
    }

    SDL_Surface *surface = nullptr;

  private:
    int largeur, hauteur, pas;
    std::unique_ptr<Uint8[]> memoire;
};

// Thousands of frames of random key-downs and key-ups through the viewer's own frame function,
// with every pause made instant, checking after each frame what no key may ever break.
class Endurance : public ::testing::Test {
  protected:
    void SetUp() override {
        b = boucle_neuve(sans_pause);
        s.reset(new scene(b.blanc));
        s->pause = sans_pause;
        cube_neuf.reset(new cube());
        sphere_neuve.reset(new sphere());
        pyramide_neuve.reset(new pyramide());
        voiture_neuve.reset(new voiture(1));
        caches.reset(new etat_scene(*s, b.effacer));
        garde.reset(new ecran_garde(ecran));
        ASSERT_NE(garde->surface, nullptr) << SDL_GetError();
        ecran_d_origine = ecran;
        ecran = garde->surface;
    }

    void TearDown() override {
        if (ecran_d_origine != nullptr)
            ecran = ecran_d_origine;
    }

    unsigned tirer(unsigned n) { return unsigned(hasard() % n); }

    // Now and then a stretch without resets in which h comes up often, so that the shown
    // clouds grow past the largest float and the frames go on with infinite and NaN points.
    void episode_suivant(int n) {
        fin_episode = n + 500 + int(tirer(1500));
        grossir = ++episodes % 6 == 3;
    }

    SDLKey touche_au_hasard() {
        if (grossir && tirer(2) == 0)
            return SDLK_h;
        if (tirer(5) == 0)
            return autres_touches[tirer(taille(autres_touches))];
        SDLKey k = touches_du_tableau[tirer(taille(touches_du_tableau))];
        return grossir && k == SDLK_KP0 ? SDLK_j : k;
    }

    void pousser(Uint8 type, SDLKey code) {
        SDL_Event e = SDL_Event();
        e.type = type;
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = code;
        } else {
            e.motion.x = Uint16(tirer(1024));
            e.motion.y = Uint16(tirer(768));
        }
        ASSERT_EQ(SDL_PushEvent(&e), 0) << SDL_GetError();
        if (type != SDL_MOUSEMOTION) // the viewer lets the mouse go
            attendus.push_back({type, code});
    }

    // In about a third of the frames a new event arrives: the held key's key-up, another
    // key-down (which ends the repetition though the first key is still held), a key-up of a key
    // not held, or now and then a mouse movement, which the viewer lets go. In the other frames
    // the held key acts again.
    void evenement_au_hasard() {
        if (tirer(200) == 0) {
            rafale();
            return;
        }
        if (tirer(3) != 0)
            return;
        unsigned r = tirer(20);
        if (r == 0) {
            pousser(SDL_MOUSEMOTION, SDLK_UNKNOWN);
        } else if (r < 9 && tenue != SDLK_UNKNOWN) {
            pousser(SDL_KEYUP, tenue);
            tenue = SDLK_UNKNOWN;
        } else if (r < 11) {
            pousser(SDL_KEYUP, touche_au_hasard());
        } else {
            tenue = touche_au_hasard();
            pousser(SDL_KEYDOWN, tenue);
        }
    }

    // Now and then far more events than frames take: up to 120 at once, within SDL's 128, which
    // each frame takes out of SDL; the frames then take them one at a time from the viewer's own
    // queue, where hundreds may wait.
    void rafale() {
        int n = 20 + int(tirer(101));
        for (int i = 0; i < n; i++) {
            SDLKey k = touche_au_hasard();
            pousser(tirer(2) ? SDL_KEYDOWN : SDL_KEYUP, k);
        }
    }

    // Empty when the frame took the next event pushed, in order, or kept the record when none
    // waited; else what it took.
    std::string verifier_evenement(const SDL_Event &avant) {
        const SDL_Event &e = b.evenement;
        if (attendus.empty()) {
            if (e.type != avant.type || e.key.keysym.sym != avant.key.keysym.sym)
                return "the record changed with no event pending";
            return "";
        }
        std::pair<Uint8, SDLKey> pris = {e.type, e.key.keysym.sym}, attendu = attendus.front();
        attendus.pop_front();
        if (pris != attendu)
            return "took event " + std::to_string(pris.first) + "/" +
                   std::to_string(int(pris.second)) + " instead of " +
                   std::to_string(attendu.first) + "/" + std::to_string(int(attendu.second));
        return "";
    }

    // Empty when the frame broke nothing, else what it broke first.
    std::string verifier_image(const objet3d &voiture_avant) {
        std::ostringstream faute;
        std::string ecrit = garde->atteinte();
        if (!ecrit.empty())
            return ecrit;

        const objet3d *caches_maintenant[4] = {&s->cube2, &s->sphere2, &s->pyramide2, &s->voiture2};
        const int places[4] = {CUBE2, SPHERE2, PYRAMIDE2, VOITURE2};
        for (int i = 0; i < 4; i++)
            if (!memes_nuages(*caches_maintenant[i], caches->objets[places[i]]))
                faute << "hidden object " << places[i] << " changed; ";

        if (s->explosion > 0 && s->morphing > 0)
            faute << "explosion and morphing both on; ";
        const int switches[6] = {s->rot_x,     s->rot_y,    s->rot_z,
                                 s->explosion, s->morphing, b.effacer};
        for (int v : switches)
            if (!interrupteur(v))
                faute << "a switch holds " << v << "; ";
        const objet3d *montres[4] = {&s->cube1, &s->sphere1, &s->pyramide1, &s->voiture1};
        const objet3d *visees[4] = {&s->sphere2, &s->cube2, &s->pyramide2, &s->voiture2};
        bool selection_montree = false, cible_cachee = false;
        for (int i = 0; i < 4; i++) {
            selection_montree |= s->selection == montres[i];
            cible_cachee |= s->cible == visees[i];
        }
        if (!selection_montree || !cible_cachee || s->num_selection < 0 || s->num_selection > 3 ||
            s->num_cible < 0 || s->num_cible > 3)
            faute << "selection or target out of its cycle; ";

        // No operation writes a colour: the shown clouds keep those their shapes gave.
        const objet3d *neufs[4] = {cube_neuf.get(), sphere_neuve.get(), pyramide_neuve.get(),
                                   voiture_neuve.get()};
        for (int o = 0; o < 4; o++)
            for (int i = 0; i < NB_POINTS; i++)
                if (montres[o]->points[i].get_color() != neufs[o]->points[i].get_color()) {
                    faute << "shown object " << o << " point " << i << " changed colour; ";
                    break;
                }

        if (b.evenement.type == SDL_KEYDOWN && b.evenement.key.keysym.sym == SDLK_KP0)
            faute << verifier_reset(voiture_avant);
        return faute.str();
    }

    // The frame acted on a reset and, with every switch off, did nothing after it.
    std::string verifier_reset(const objet3d &voiture_avant) {
        std::ostringstream faute;
        ++resets;
        if (!memes_nuages(s->cube1, *cube_neuf))
            faute << "cube1 differs from a fresh cube after a reset; ";
        if (!memes_nuages(s->sphere1, *sphere_neuve))
            faute << "sphere1 differs from a fresh sphere after a reset; ";
        if (!memes_nuages(s->pyramide1, *pyramide_neuve))
            faute << "pyramide1 differs from a fresh pyramid after a reset; ";
        const voiture &v = s->voiture1;
        for (int i = 0; i < v.nb_points; i++)
            if (!meme_position(v.points[i], voiture_neuve->points[i])) {
                faute << "car point " << i << " not back at its file position; ";
                break;
            }
        for (int i = v.nb_points; i < NB_POINTS; i++)
            if (!meme_position(v.points[i], voiture_avant.points[i])) {
                faute << "spare car point " << i << " moved by the reset; ";
                break;
            }
        objet3d recalcule = v;
        recalcule.calcul_centre();
        if (!meme_position(v.centre, recalcule.centre))
            faute << "car centre is not the mean of its points; ";
        return faute.str();
    }

    bool tout_fini() const {
        const objet3d *montres[4] = {&s->cube1, &s->sphere1, &s->pyramide1, &s->voiture1};
        for (const objet3d *o : montres)
            for (const vecteur &p : o->points)
                if (!fini(p))
                    return false;
        return true;
    }

    boucle b;
    std::unique_ptr<scene> s;
    std::unique_ptr<cube> cube_neuf;
    std::unique_ptr<sphere> sphere_neuve;
    std::unique_ptr<pyramide> pyramide_neuve;
    std::unique_ptr<voiture> voiture_neuve;
    std::unique_ptr<etat_scene> caches; // the hidden clouds as the scene built them
    std::unique_ptr<ecran_garde> garde;
    SDL_Surface *ecran_d_origine = nullptr;

    std::mt19937 hasard; // its sequence is fixed by the standard: the same run everywhere
    SDLKey tenue = SDLK_UNKNOWN;
    std::deque<std::pair<Uint8, SDLKey>> attendus; // pushed, not taken by a frame yet
    int fin_episode = 0;
    int episodes = 0;
    bool grossir = false;
    int resets = 0;
};

// The guard itself: a pixel written just outside the surface is seen, the corners inside are not.
TEST_F(Endurance, TheGuardSeesAPixelJustOutsideTheSurface) {
    struct cas {
        int x, y;
        bool dehors;
    };
    const cas cases[] = {{1024, 5, true},   {1024 + 15, 767, true}, {0, -1, true},
                         {1023, -1, true},  {0, 768, true},         {0, 0, false},
                         {1023, 767, false}};
    for (const cas &c : cases) {
        ecran_garde g(ecran_d_origine);
        ecran = g.surface;
        setPixel(c.x, c.y, 0x12345678);
        EXPECT_EQ(g.atteinte().empty(), !c.dehors) << c.x << ", " << c.y;
        ecran = garde->surface;
    }
}

TEST_F(Endurance, RandomKeysBreakNothingFrameAfterFrame) {
    long n_images = 0, n_graine = 0;
    ASSERT_TRUE(nombre_dans_env("OBJET3D_ENDURANCE_IMAGES", 20000, 1, n_images));
    ASSERT_TRUE(nombre_dans_env("OBJET3D_ENDURANCE_GRAINE", 20240607, 0, n_graine));
    const int images = int(n_images);
    const unsigned graine = unsigned(n_graine);
    hasard.seed(graine);
    ASSERT_TRUE(caches->objets[VOITURE2].points[0].get_x() != 0) << "voiture2.txt not read";

    int images_non_finies = 0;
    std::size_t plus_longue_attente = 0;
    std::unique_ptr<objet3d> voiture_avant(new objet3d(s->voiture1));
    auto debut = std::chrono::steady_clock::now();
    for (int n = 1; n <= images; n++) {
        *voiture_avant = s->voiture1;
        if (n > fin_episode)
            episode_suivant(n);
        evenement_au_hasard();
        SDL_Event avant = b.evenement;
        image(b, *s);
        ASSERT_EQ(b.continuer, 1) << "frame " << n;
        ASSERT_EQ(verifier_evenement(avant), "")
            << "frame " << n << " of the run seeded " << graine;
        plus_longue_attente = std::max(plus_longue_attente, attendus.size());
        std::string faute = verifier_image(*voiture_avant);
        ASSERT_EQ(faute, "") << "frame " << n << " of the run seeded " << graine;
        images_non_finies += !tout_fini();
    }
    double secondes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();

    std::printf("soak: %d frames, seed %u, %.1f s (%.0f frames/s), %d resets checked, "
                "%d frames with points beyond the floats, at most %zu events waiting\n",
                images, graine, secondes, images / secondes, resets, images_non_finies,
                plus_longue_attente);
    RecordProperty("frames", images);
    RecordProperty("resets", resets);
    EXPECT_GE(resets, images / 2000) << "too few resets to show that they restore the shapes";
}

} // namespace
