#ifndef LIEN_PRECHARGEABLE_H
#define LIEN_PRECHARGEABLE_H

#include <string>

// A shared library as LD_PRELOAD can take it. The dynamic loader splits LD_PRELOAD at spaces
// and colons, so a build folder such as "Mes projets/été/objet3d/build" cannot be named there:
// the library goes in through a link in a fresh folder under /tmp (not TMPDIR, which may hold
// spaces too), removed with this object.
class lien_prechargeable {
  public:
    explicit lien_prechargeable(const std::string &bibliotheque);
    ~lien_prechargeable();
    lien_prechargeable(const lien_prechargeable &) = delete;
    lien_prechargeable &operator=(const lien_prechargeable &) = delete;

    std::string chemin; // what to put in LD_PRELOAD
    std::string raison; // why no link could be made, empty when it was

  private:
    std::string dossier;
};

#endif
