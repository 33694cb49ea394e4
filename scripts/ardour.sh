#!/usr/bin/env bash
# Ondrise dans Ardour 7 (paquet Debian « ardour », ardour7-lua sans interface, moteur Dummy à 48 kHz),
# sous une charge de processeur : pour chaque format et chaque tour, trois processus Ardour à la
# suite, comme un utilisateur qui crée, joue et rouvre :
#   creer     session neuve, une piste, Ondrise inséré, pitch +12, 2 s jouées, enregistrée
#   rejouer   session rouverte, 2 s jouées (ou exportées) : pitch toujours +12 (VST3), enregistrée
#   rouvrir   de même, puis pitch remis à 0, enregistrée, fermée
# Une étape réussit si son processus finit à 0 et dit « ok ». Un abandon (signal, « double free »,
# « invalid next size »…) est compté comme tel. Lourd (Ardour, une charge sur les autres cœurs) :
# hors de la CI.
# Usage : scripts/ardour.sh [vst3] [lv2] [aucun]   (sans argument : vst3 et lv2 ; « aucun » : les
# mêmes étapes sans Ondrise, une piste vide)
# Environnement : ONDRISE_ARDOUR_TOURS (5), ONDRISE_ARDOUR_COEURS (les cœurs d'Ardour, « 0,1 »),
# ONDRISE_ARDOUR_CHARGE (cœurs de la charge stress-ng, 0 : aucune ; par défaut tous les autres),
# ONDRISE_VST3 et ONDRISE_LV2 (les modules à charger ; par défaut ceux de build/),
# ONDRISE_ARDOUR_PRECHARGE (une bibliothèque à précharger dans Ardour : le runtime d'ASan),
# ONDRISE_ARDOUR_EXPORT (non vide : le greffon tourne par l'export d'Ardour plutôt que par la lecture ;
# Ardour 7.3 y tombe en détruisant son objet d'export, Ondrise chargé ou non : « aucun » le montre),
# ONDRISE_ARDOUR_GARDER (non vide : sessions et journaux gardés), ONDRISE_ARDOUR_ENVELOPPE (une
# commande devant ardour7-lua : « valgrind --error-exitcode=99 »), ONDRISE_ARDOUR_DELAI (600 s par étape).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
command -v ardour7-lua > /dev/null || { echo "erreur : ardour7-lua absent (apt-get install ardour)" >&2; exit 2; }

tours="${ONDRISE_ARDOUR_TOURS:-5}"
coeurs="${ONDRISE_ARDOUR_COEURS:-0,1}"
nproc=$(nproc)
charge="${ONDRISE_ARDOUR_CHARGE:-$((nproc > 2 ? nproc - 2 : 0))}"
vst3="${ONDRISE_VST3:-$racine/build/Ondrise_artefacts/Release/VST3/Ondrise.vst3}"
lv2="${ONDRISE_LV2:-$racine/build/Ondrise_artefacts/Release/LV2/Ondrise.lv2}"
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(vst3 lv2)

travail=$(mktemp -d)
hog=""
fin() {
    [ -z "$hog" ] || { kill "$hog" 2>/dev/null || true; wait "$hog" 2>/dev/null || true; }
    if [ -n "${ONDRISE_ARDOUR_GARDER:-}" ]; then echo "sessions et journaux gardés : $travail"; else rm -rf "$travail"; fi
}
trap fin EXIT

# Un HOME à lui : la configuration et le cache des greffons d'Ardour ne touchent pas ceux de
# l'utilisateur. Le VST3 y est vu dans ~/.vst3, indexé par l'outil d'Ardour (ce qu'Ardour ferait à
# son premier lancement avec interface) ; le LV2 par LV2_PATH.
export HOME="$travail/home"
mkdir -p "$HOME/.vst3" "$travail/lv2"
ln -s "$(realpath "$vst3")" "$HOME/.vst3/Ondrise.vst3"
ln -s "$(realpath "$lv2")" "$travail/lv2/Ondrise.lv2"
export LV2_PATH="$travail/lv2"
env ${ONDRISE_ARDOUR_PRECHARGE:+LD_PRELOAD="$ONDRISE_ARDOUR_PRECHARGE"} LD_LIBRARY_PATH=/usr/lib/ardour7 \
    /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/Ondrise.vst3"

if [ "$charge" -gt 0 ]; then
    # La charge sur les cœurs qui suivent ceux d'Ardour.
    premier=$(( $(tr ',' '\n' <<< "$coeurs" | sort -n | tail -n 1) + 1 ))
    stress-ng --cpu "$charge" --taskset "$premier-$((premier + charge - 1))" --timeout 7200 > /dev/null 2>&1 &
    hog=$!
fi

# Le script Lua d'une étape : FORMAT ETAPE DOSSIER.
lua() {
    local format="$1" etape="$2" dossier="$3"
    local par_export=false
    [ -z "${ONDRISE_ARDOUR_EXPORT:-}" ] || par_export=true
    cat <<FIN
io.stdout:setvbuf("no")
local format, etape, dossier = "$format", "$etape", "$dossier"
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_sample_rate(48000)

-- Le pitch du greffon : réglage 0 du VST3 (normalisé, -24 … 24 → 0 … 1), propriété du LV2.
local function controlePitch(p)
  local a = p:to_automatable()
  for prm in a:all_automatable_params():iter() do
    local ac = a:automation_control(prm, false)
    if not ac:isnil() and string.match(ac:name(), ":pitch\$") then return ac end
  end
end
local function reglerPitch(p, demi)
  if format == "vst3" then return ARDOUR.LuaAPI.set_processor_param(p, 0, (demi + 24) / 48) end
  local ac = controlePitch(p)
  if ac == nil then return false end
  ac:set_value(demi, PBD.GroupControlDisposition.NoGroup)
  return true
end
local function lirePitch(p)
  if format == "vst3" then return ARDOUR.LuaAPI.get_processor_param(p, 0, true) * 48 - 24 end
  return controlePitch(p):get_value()
end
local function ondrise(s)
  for r in s:get_routes():iter() do
    local i = 0
    while true do
      local p = r:nth_plugin(i)
      if p:isnil() then break end
      if p:display_name() == "Ondrise" then return p end
      i = i + 1
    end
  end
end
-- Pas d'os.exit : sortir sans que ardour-lua ne défasse le moteur fait abandonner Ardour lui-même
-- (« double free ») ; l'échec est dit, la suite sautée, et la session fermée comme d'habitude.
local rate = nil
local function echec(texte) if rate == nil then rate = texte end end
-- Faire tourner le greffon 2 s : la lecture (le moteur Dummy joue en temps réel, le greffon sur son
-- fil audio pendant que celui-ci attend), ou un export par l'objet d'export d'Ardour (SimpleExport),
-- dont la destruction libère deux fois ce qu'elle libère (« free(): invalid pointer », « double free
-- or corruption », « corrupted size vs. prev_size ») : Ardour 7.3 tombe alors, Ondrise chargé ou non.
local function tourner(s, nom)
  if $par_export then
    local e = s:simple_export()
    e:set_folder(dossier)
    e:set_name(nom)
    e:set_range(0, 48000 * 2)
    if not e:run_export() then echec("export " .. nom) end
    return
  end
  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(2000000)
  if not s:transport_rolling() or s:transport_sample() == 0 then echec("lecture arrêtée") end
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  local attente = 0
  while s:transport_rolling() and attente < 100 do ARDOUR.LuaAPI.usleep(50000); attente = attente + 1 end
  s:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
end

-- La session ouverte, chaque étape ; sans greffon, rien d'autre.
local function derouler()
  local s
  if etape == "creer" then
    s = create_session(dossier, "ondrise", 48000)
    local t = s:new_audio_track(1, 2, nil, 1, "Voix", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
    if format == "aucun" then tourner(s, "essai"); return s end
    local id = format == "vst3" and "ABCDEF019182FAEB42726D6C4F6E6472" or "urn:brimela:ondrise"
    local p = ARDOUR.LuaAPI.new_plugin(s, id, format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2, "")
    if p:isnil() then echec("greffon introuvable"); return s end
    t:to_route():add_processor_by_index(p, 0, nil, true)
    if not reglerPitch(p, 12) then echec("pitch non réglé") end
    -- Un premier export fait tourner le greffon : le LV2 reçoit son réglage (patch:Set) au cycle
    -- suivant, avant que l'état ne soit enregistré.
    tourner(s, "essai")
    if math.abs(lirePitch(p) - 12) > 0.01 then echec("pitch " .. lirePitch(p) .. " au lieu de 12") end
    return s
  end
  s = load_session(dossier, "ondrise")
  if s == nil then echec("session illisible"); return nil end
  if format == "aucun" then tourner(s, etape); return s end
  local p = ondrise(s)
  if p == nil then echec("Ondrise absent de la session rouverte"); return s end
  tourner(s, etape)
  -- Le pitch relu par l'hôte : le VST3 le dit à son contrôleur dès l'état rendu. Le LV2 l'annonce
  -- par patch:Set, qu'Ardour ne remet à ses contrôles que depuis le fil de son interface, absente
  -- ici : l'état relu du LV2 n'est pas vérifié de ce côté.
  if format == "vst3" and math.abs(lirePitch(p) - 12) > 0.01 then echec("pitch " .. lirePitch(p) .. " au lieu de 12") end
  if etape == "rouvrir" then reglerPitch(p, 0) end
  return s
end

local s = derouler()
if s ~= nil then s:save_state("", false, false, false, false, false) end
close_session()
print(rate == nil and ("ok " .. etape) or ("echec " .. etape .. " : " .. rate))
FIN
}

declare -A reussites=() abandons=() echecs=()
for format in "${formats[@]}"; do
    reussites[$format]=0 abandons[$format]=0 echecs[$format]=0
    for tour in $(seq "$tours"); do
        dossier="$travail/$format-$tour"
        resultat="ok"
        for etape in creer rejouer rouvrir; do
            lua "$format" "$etape" "$dossier" > "$travail/etape.lua"
            journal="$travail/$format-$tour-$etape.log"
            code=0
            env ${ONDRISE_ARDOUR_PRECHARGE:+LD_PRELOAD="$ONDRISE_ARDOUR_PRECHARGE"} \
                taskset -c "$coeurs" timeout "${ONDRISE_ARDOUR_DELAI:-600}" ${ONDRISE_ARDOUR_ENVELOPPE:-} ardour7-lua "$travail/etape.lua" \
                > "$journal" 2>&1 < /dev/null || code=$?
            if [ "$code" -ge 124 ] || grep -Eq 'double free|invalid next size|corrupted|free\(\): invalid|AddressSanitizer|Segmentation|Invalid (read|write|free)' "$journal"; then
                resultat="abandon"
            elif [ "$code" -ne 0 ] || ! grep -qx "ok $etape" "$journal"; then
                resultat="echec"
            fi
            if [ "$resultat" != ok ]; then
                echo "$format tour $tour : $resultat à l'étape $etape (code $code)"
                grep -E 'echec|double free|invalid|corrupted|AddressSanitizer|ERROR|#[0-9]+ ' "$journal" | head -n 40
                break
            fi
        done
        case "$resultat" in
            ok) reussites[$format]=$((reussites[$format] + 1)) ;;
            abandon) abandons[$format]=$((abandons[$format] + 1)) ;;
            *) echecs[$format]=$((echecs[$format] + 1)) ;;
        esac
        echo "$format tour $tour : $resultat"
    done
done

code=0
for format in "${formats[@]}"; do
    echo "$format : ${reussites[$format]} tours réussis sur $tours, ${abandons[$format]} abandons, ${echecs[$format]} échecs (Ardour sur les cœurs $coeurs, charge sur $charge cœurs)"
    [ "${reussites[$format]}" -eq "$tours" ] || code=1
done
exit "$code"
