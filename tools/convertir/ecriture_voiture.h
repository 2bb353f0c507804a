#pragma once
// Le fichier de voiture : trois nombres par ligne, en huitièmes d'unité d'écran, au centième.
#include "geometrie.h"

#include <string>
#include <vector>

// Le texte du fichier, les points rangés selon x puis y puis z : le fichier se lit le long de
// l'objet, et le même nuage donne toujours les mêmes octets quel que soit l'ordre de départ.
std::string texte_voiture(const std::vector<point> &huitiemes);

// Écrit dans un fichier temporaire à côté de la cible, renommé sur elle une fois complet : un
// échec ou une interruption laisse la cible telle qu'elle était. Lève erreur_conversion.
void ecrire_voiture(const std::string &cible, const std::string &texte);
