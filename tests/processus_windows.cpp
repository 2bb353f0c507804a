#include "processus.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

// On Windows the viewer's start-up code (cmake/demarrage_windows.cpp) sends standard error into
// stderr.txt beside the program, not into an inherited handle: each run gets its own copy of the
// program and of SDL.dll in its folder, and its standard error is what that file holds.

namespace {

namespace fs = std::filesystem;

// Environment names are case-insensitive on Windows: the map keys are upper-cased.
struct nom_sans_casse {
    bool operator()(const std::string &a, const std::string &b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::toupper(x) < std::toupper(y); });
    }
};

// This process's environment with the launch's variables on top, as CreateProcess wants it:
// NAME=value strings one after the other, sorted, and an empty one at the end.
std::string environnement(const lancement &l) {
    std::map<std::string, std::string, nom_sans_casse> env;
    if (char *bloc = GetEnvironmentStringsA()) {
        for (const char *v = bloc; *v != '\0'; v += std::strlen(v) + 1) {
            const char *egal = std::strchr(v + 1, '='); // "=C:=C:\..." entries start with '='
            if (egal != nullptr)
                env[std::string(v, egal)] = egal + 1;
        }
        FreeEnvironmentStringsA(bloc);
    }
    for (const auto &v : l.env)
        env[v.first] = v.second;
    std::string bloc;
    for (const auto &v : env)
        bloc += v.first + "=" + v.second + '\0';
    return bloc + '\0';
}

// Read in text mode, as the program wrote it: its CRLF line ends come back as '\n'.
std::string lire_texte(const fs::path &chemin) {
    std::string texte;
    if (std::FILE *f = std::fopen(chemin.string().c_str(), "r")) {
        char tampon[4096];
        size_t n;
        while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
            texte.append(tampon, n);
        std::fclose(f);
    }
    return texte;
}

// The program and SDL.dll, or the stand-in in SDL.dll's place and the real one as SDLvrai.dll.
// The build's paths are UTF-8, as the clone's folder names may not be ASCII: read as such, not
// in Windows' ANSI code page.
std::string copier_programme(const fs::path &dossier, const std::string &remplacant,
                             fs::path &exe) {
    const auto remplacer = fs::copy_options::overwrite_existing;
    const fs::path programme = fs::u8path(OBJET3D_BINAIRE), sdl = fs::u8path(OBJET3D_SDL_DLL);
    std::error_code e;
    exe = dossier / programme.filename();
    fs::copy_file(programme, exe, remplacer, e);
    if (!e && remplacant.empty())
        fs::copy_file(sdl, dossier / "SDL.dll", remplacer, e);
    if (!e && !remplacant.empty())
        fs::copy_file(fs::u8path(remplacant), dossier / "SDL.dll", remplacer, e);
    if (!e && !remplacant.empty())
        fs::copy_file(sdl, dossier / "SDLvrai.dll", remplacer, e);
    for (const char *vieux : {"stdout.txt", "stderr.txt"})
        fs::remove(dossier / vieux);
    return e ? "cannot copy the viewer into " + dossier.string() + ": " + e.message() : "";
}

} // namespace

issue_processus lancer_visionneuse(const lancement &l) {
    issue_processus r{-1, "", ""};
    std::string remplacant;
    for (const auto &v : l.env)
        if (v.first == "LD_PRELOAD")
            remplacant = v.second;
    if (!l.annonce.empty())
        std::remove(l.annonce.c_str());
    fs::path dossier = l.dossier, exe;
    r.incident = copier_programme(dossier, remplacant, exe);
    if (!r.incident.empty())
        return r;

    std::string ligne = "\"" + exe.string() + "\"", env = environnement(l);
    HANDLE nul =
        CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    SetHandleInformation(nul, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    BOOL parti = CreateProcessA(exe.string().c_str(), &ligne[0], nullptr, nullptr, TRUE, 0, &env[0],
                                dossier.string().c_str(), &si, &pi);
    CloseHandle(nul);
    if (!parti) {
        r.incident = "CreateProcess failed with error " + std::to_string(GetLastError());
        return r;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(l.limite).count();
    if (WaitForSingleObject(pi.hProcess, DWORD(ms)) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 255);
        WaitForSingleObject(pi.hProcess, INFINITE);
        r.incident = "the viewer was still running after " + std::to_string(ms) + " ms";
    } else {
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code))
            r.statut = int(code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    r.erreur = lire_texte(dossier / "stderr.txt");
    if (r.incident.empty() && !l.annonce.empty() && !fs::exists(l.annonce))
        r.incident = "the stand-in did not announce itself: the loader did not load it (status " +
                     std::to_string(r.statut) + ")";
    return r;
}

bool prechargement_ld_preload() {
    return false;
}

std::string chemin_prechargeable(const std::string &bibliotheque) {
    return bibliotheque;
}
