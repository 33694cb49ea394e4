#!/usr/bin/env bash
# La source « deb-src » qui va avec les paquets binaires de la machine, au format deb822 : l'adresse,
# la suite, les composants et la clé (Signed-By) de sa première source « deb » de la version de
# Debian installée, lues dans ses sources d'apt, dans l'ordre d'apt : sources.list, puis
# sources.list.d/*.list et *.sources (deb822) par ordre alphabétique. Un miroir ou un mandataire
# configuré y est donc repris.
#   scripts/depot-sources.sh [RACINE]    RACINE : la racine du système, / par défaut
# Sans source « deb » de Debian : rien d'écrit, code 1.
set -euo pipefail
racine="${1:-/}"
apt="${racine%/}/etc/apt"
# La version (bookworm) : la suite à prendre ; sans elle, la première suite qui n'est ni -security,
# ni -updates, ni -backports.
version=$( { grep -m1 '^VERSION_CODENAME=' "${racine%/}/etc/os-release" 2>/dev/null || true; } | cut -d= -f2 | tr -d '"')

fichiers=()
[ -f "$apt/sources.list" ] && fichiers+=("$apt/sources.list")
for f in "$apt"/sources.list.d/*.list "$apt"/sources.list.d/*.sources; do
    [ -f "$f" ] && fichiers+=("$f")
done
# Ordre d'apt dans sources.list.d : le nom, tous formats confondus.
mapfile -t fichiers < <(
    for f in "${fichiers[@]}"; do
        [ "$f" = "$apt/sources.list" ] && printf '0\t%s\n' "$f" || printf '1\t%s\n' "$f"
    done | sort -t$'\t' -k1,1 -k2,2 | cut -f2)

for f in "${fichiers[@]}"; do
    case "$f" in
        *.sources) format=deb822 ;;
        *) format=ligne ;;
    esac
    # Le paragraphe deb822 ; rien si le fichier n'a pas de source qui convienne.
    sortie=$(awk -v format="$format" -v version="$version" '
        function suite_voulue(suites,    n, s, i) {
            n = split(suites, s, /[ \t]+/)
            for (i = 1; i <= n; i++) if (s[i] != "" && version != "" && s[i] == version) return s[i]
            if (version != "") return ""
            for (i = 1; i <= n; i++) if (s[i] != "" && s[i] !~ /-(security|updates|backports)$/ && s[i] !~ /\//) return s[i]
            return ""
        }
        function ecrire(uri, suite, composants, cle) {
            print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite; print "Components: " composants
            if (cle != "") print "Signed-By:" (substr(cle, 1, 1) == "\n" ? "" : " ") cle
            trouve = 1; exit
        }
        format == "ligne" {
            sub(/#.*/, "")
            if ($1 != "deb") next
            ligne = $0; cle = ""
            sub(/^[ \t]*deb[ \t]+/, "", ligne)
            if (ligne ~ /^\[/) {
                options = substr(ligne, 2, index(ligne, "]") - 2)
                ligne = substr(ligne, index(ligne, "]") + 1)
                n = split(options, o, /[ \t]+/)
                for (i = 1; i <= n; i++) if (o[i] ~ /^signed-by=/) { cle = o[i]; sub(/^signed-by=/, "", cle) }
            }
            n = split(ligne, champs, /[ \t]+/); j = 0
            for (i = 1; i <= n; i++) if (champs[i] != "") mots[++j] = champs[i]
            if (j < 3) next
            if (suite_voulue(mots[2]) == "") next
            composants = mots[3]; for (i = 4; i <= j; i++) composants = composants " " mots[i]
            ecrire(mots[1], mots[2], composants, cle)
        }
        # deb822 : un paragraphe par source, des champs « Nom: valeur » suivis de lignes de
        # continuation (une clé en ligne dans Signed-By), recopiées telles quelles.
        function paragraphe(    t, u, s, suite) {
            if (!(("types") in champ) || tolower(champ["enabled"]) == "no") return
            t = " " champ["types"] " "
            if (t !~ /[ \t]deb[ \t]/) return
            split(champ["uris"], u, /[ \t]+/)
            suite = suite_voulue(champ["suites"])
            if (u[1] == "" || suite == "" || champ["components"] == "") return
            ecrire(u[1], suite, champ["components"], champ["signed-by"])
        }
        format == "deb822" && /^[ \t]*#/ { next }
        format == "deb822" && /^[ \t]*$/ { paragraphe(); delete champ; nom = ""; next }
        format == "deb822" && /^[ \t]/ { if (nom != "") champ[nom] = champ[nom] "\n" $0; next }
        format == "deb822" {
            nom = tolower(substr($0, 1, index($0, ":") - 1)); valeur = substr($0, index($0, ":") + 1)
            sub(/^[ \t]+/, "", valeur); sub(/[ \t]+$/, "", valeur)
            champ[nom] = valeur
        }
        END { if (format == "deb822" && !trouve) paragraphe() }
    ' "$f")
    if [ -n "$sortie" ]; then
        printf '%s\n' "$sortie"
        exit 0
    fi
done
exit 1
