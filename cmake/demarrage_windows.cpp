// The viewer's start-up on Windows, in place of SDL's SDLmain: the program is a GUI one, with no
// console, so standard output and standard error go into stdout.txt and stderr.txt beside
// objet3d.exe, as SDLmain puts them, and a file that stays empty is removed when the program
// ends. Two things SDLmain does not do:
// - Where a file cannot be written beside the program (a read-only folder, as under Program
//   Files), it goes into %LOCALAPPDATA%\objet3d\ instead, or where that cannot be had either
//   (read-only, or a file in its place) into objet3d\ under the user's temporary folder, so
//   that the message still reaches the user; README.txt says where to look. With no file to be
//   had anywhere, what standard error got is shown in a message box as the program ends.
// - The empty files also go when the process ends through _exit, as the viewer's exit
//   watchdog ends it when SDL's teardown hangs: the link sends the program's _exit through
//   __wrap__exit below (-Wl,--wrap=_exit, cmake/windows.cmake).
// Then, as SDLmain: SDL loaded without its parachute, SDL_Quit at exit, the module handle given
// to SDL for its window class, and the viewer's main (SDL_main) run with the C runtime's argv;
// but a failure to load SDL ends with status 1 where SDLmain's ends with 0. (SDLmain's loading
// of DDRAW.DLL before any file is opened was for Windows 9x alone.)
#include <SDL.h>
#undef main

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>

extern "C" void __real__exit(int statut);

namespace {

struct sortie {
    FILE *flux;
    const wchar_t *nom;
    std::wstring chemin; // empty while the stream is not in a file of ours
    HANDLE fichier = INVALID_HANDLE_VALUE;
};

sortie sorties[] = {{stdout, L"stdout.txt", {}}, {stderr, L"stderr.txt", {}}};
std::wstring dossier_de_secours; // made by us, removed when left empty

std::wstring dossier_du_programme() {
    std::wstring chemin(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &chemin[0], DWORD(chemin.size()));
        if (n == 0)
            return L".";
        if (n < chemin.size()) {
            chemin.resize(n);
            break;
        }
        chemin.resize(2 * chemin.size());
    }
    std::wstring::size_type fin = chemin.find_last_of(L"\\/");
    return fin == std::wstring::npos ? L"." : chemin.substr(0, fin);
}

// The stream into this file, created empty. Some C runtimes cannot reopen the standard
// streams of a GUI program, which have no file behind them: SDLmain then copies a new stream
// into the standard one, as here.
bool ouvrir(sortie &s, const std::wstring &chemin) {
    if (_wfreopen(chemin.c_str(), L"w", s.flux) == nullptr) {
        FILE *f = _wfopen(chemin.c_str(), L"w");
        if (f == nullptr)
            return false;
        *s.flux = *f;
    }
    s.chemin = chemin;
    s.fichier = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(s.flux)));
    return true;
}

// A folder of ours under `racine` (an environment variable naming a folder), made if need be;
// empty when it cannot be had: the variable unset, the folder not writable, or a file of that
// name in the way.
std::wstring dossier_sous(const wchar_t *racine) {
    wchar_t chemin[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(racine, chemin, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::wstring dossier = std::wstring(chemin, n);
    while (!dossier.empty() && (dossier.back() == L'\\' || dossier.back() == L'/'))
        dossier.pop_back();
    dossier += L"\\objet3d";
    if (CreateDirectoryW(dossier.c_str(), nullptr)) {
        dossier_de_secours = dossier;
        return dossier;
    }
    DWORD a = GetFileAttributesW(dossier.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {};
    return dossier;
}

// Where the program's folder cannot be written to: %LOCALAPPDATA%\objet3d, else the same
// folder under the user's temporary folder. Whichever takes the first file takes the second.
bool ouvrir_ailleurs(sortie &s, std::wstring &ailleurs) {
    if (!ailleurs.empty())
        return ouvrir(s, ailleurs + L"\\" + s.nom);
    for (const wchar_t *racine : {L"LOCALAPPDATA", L"TEMP", L"TMP"}) {
        std::wstring dossier = dossier_sous(racine);
        if (dossier.empty())
            continue;
        if (ouvrir(s, dossier + L"\\" + s.nom)) {
            ailleurs = dossier;
            return true;
        }
        if (dossier == dossier_de_secours) {
            RemoveDirectoryW(dossier.c_str());
            dossier_de_secours.clear();
        }
    }
    return false;
}

// With no file to be had anywhere, standard error goes into a pipe of its own, which the end of
// the program reads back into a message box: a message that nothing else would show.
HANDLE tube_de_secours = INVALID_HANDLE_VALUE;

bool ouvrir_le_tube(sortie &s) {
    int bouts[2];
    if (_pipe(bouts, 1 << 20, _O_BINARY) != 0)
        return false;
    FILE *f = _fdopen(bouts[1], "wb");
    if (f == nullptr)
        return false;
    *s.flux = *f;
    tube_de_secours = reinterpret_cast<HANDLE>(_get_osfhandle(bouts[0]));
    return true;
}

void rediriger() {
    const std::wstring ici = dossier_du_programme();
    std::wstring ailleurs;
    for (sortie &s : sorties) {
        if (ouvrir(s, ici + L"\\" + s.nom) || ouvrir_ailleurs(s, ailleurs))
            continue;
        if (s.flux == stderr)
            ouvrir_le_tube(s);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setbuf(stderr, nullptr);
}

// What the pipe holds, in a message box, as the program ends.
void montrer_le_tube() {
    if (tube_de_secours == INVALID_HANDLE_VALUE)
        return;
    std::string texte;
    DWORD disponible = 0;
    while (PeekNamedPipe(tube_de_secours, nullptr, 0, nullptr, &disponible, nullptr) &&
           disponible > 0) {
        char morceau[4096];
        DWORD lu = 0;
        if (!ReadFile(tube_de_secours, morceau, sizeof morceau, &lu, nullptr) || lu == 0)
            break;
        texte.append(morceau, lu);
    }
    tube_de_secours = INVALID_HANDLE_VALUE;
    if (texte.empty())
        return;
    // The viewer's messages are Latin-1, as the console's code page has them.
    std::wstring large(texte.begin(), texte.end());
    for (wchar_t &c : large)
        c = static_cast<unsigned char>(c);
    MessageBoxW(nullptr, large.c_str(), L"Objet 3D", MB_OK | MB_ICONERROR);
}

// Once nothing more is written: the files with nothing in them go. The size is read from the
// open handle, which is exact where the folder's entry may lag behind. Ends with the process, so
// the stream's own handle may be closed under it.
void retirer_les_vides() {
    static bool fait = false;
    if (fait)
        return;
    fait = true;
    for (sortie &s : sorties) {
        if (s.chemin.empty())
            continue;
        LARGE_INTEGER taille;
        if (GetFileSizeEx(s.fichier, &taille) && taille.QuadPart == 0) {
            CloseHandle(s.fichier);
            DeleteFileW(s.chemin.c_str());
        }
    }
    if (!dossier_de_secours.empty())
        RemoveDirectoryW(dossier_de_secours.c_str()); // only when left empty
    montrer_le_tube();
}

// Registered before the viewer's own handlers, so run after them, the last: the C runtime
// flushes the streams only once the handlers are done, hence the flush here.
void a_la_sortie() {
    std::fflush(stdout);
    std::fflush(stderr);
    retirer_les_vides();
}

void fin_de_sdl() {
    SDL_Quit();
}

} // namespace

// Every _exit of the program's own code comes here first (std::_Exit is _exit in this C
// runtime): the buffered output is lost, as _exit loses it, and the empty files go.
extern "C" void __wrap__exit(int statut) {
    retirer_les_vides();
    __real__exit(statut);
}

int main(int argc, char *argv[]) {
    // As SDLmain: SDL_STDIO_REDIRECT=0 keeps the streams where they are.
    const char *rediriger_ = std::getenv("SDL_STDIO_REDIRECT");
    if (rediriger_ == nullptr || std::atoi(rediriger_) != 0) {
        rediriger();
        std::atexit(a_la_sortie);
    }
    if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
        std::fprintf(stderr, "WinMain() error: %s\n", SDL_GetError());
        return 1;
    }
    std::atexit(fin_de_sdl);
    SDL_SetModuleHandle(GetModuleHandle(nullptr));
    std::exit(SDL_main(argc, argv));
}
