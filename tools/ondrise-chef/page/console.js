"use strict";

// La console : une carte par instance, tenue à jour par les événements du chef ; chaque geste
// devient un « regler » que l'instance applique, puis renvoie dans sa liste de paramètres.

const POSITIONS = 1000;      // course d'un curseur à biais (freqRing)
const INTERVALLE_ENVOI = 40; // ms entre deux envois d'un même curseur qu'on glisse
const TENUE = 700;           // ms pendant lesquelles l'écho ne reprend pas un curseur qu'on vient de bouger

let table = null;
const cartes = new Map();
const parId = new Map();

function element(nom, attributs = {}, enfants = []) {
  const e = document.createElement(nom);
  for (const [cle, valeur] of Object.entries(attributs)) {
    if (cle === "texte") e.textContent = valeur;
    else e.setAttribute(cle, valeur);
  }
  for (const enfant of enfants) e.append(enfant);
  return e;
}

function poster(chemin, corps) {
  return fetch(chemin, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(corps),
  }).catch(() => {});
}

// Valeur en unités ↔ position du curseur, biais compris, calée sur le pas du paramètre.
function caler(p, brut) {
  const v = Math.min(p.max, Math.max(p.min, brut));
  return p.pas > 0 ? Math.min(p.max, p.min + Math.round((v - p.min) / p.pas) * p.pas) : v;
}
function normalise(p, brut) {
  const x = (caler(p, brut) - p.min) / (p.max - p.min);
  return p.biais === 1 ? x : Math.pow(x, p.biais);
}
function versPosition(p, brut) {
  return p.biais === 1 ? caler(p, brut) : Math.round(normalise(p, brut) * POSITIONS);
}
function depuisPosition(p, position) {
  if (p.biais === 1) return caler(p, position);
  return caler(p, p.min + (p.max - p.min) * Math.pow(position / POSITIONS, 1 / p.biais));
}

// Le personnage reconnu comme le plug-in le fait, d'après la table (paramètres comparés, et ceux
// comparés seulement quand le personnage engage un autre paramètre), sans le motif que le réseau
// ne transmet pas.
function personnageActuel(entrees) {
  const compares = table.parametres.filter((p) => p.personnage === "compare");
  for (let i = 0; i < table.personnages.length; i++) {
    const rang = table.personnages[i].valeurs;
    const accord = compares.every((p) => {
      if (p.allumePar && !(rang[p.allumePar] > 0)) return true;
      const e = entrees.get(p.id);
      return e !== undefined && Math.abs(e.valeur - normalise(p, rang[p.id])) < 0.002;
    });
    if (accord) return i;
  }
  return -1;
}

class Curseur {
  constructor(carte, p) {
    this.carte = carte;
    this.p = p;
    this.dernierGeste = -Infinity;
    this.minuterie = null;
    const id = `c${carte.numero}-${p.id}`;
    const biais = p.biais !== 1;
    this.entree = element("input", {
      type: "range", id,
      min: biais ? 0 : p.min, max: biais ? POSITIONS : p.max, step: biais ? 1 : p.pas,
    });
    this.sortie = element("output", { for: id });
    this.racine = element("div", { class: "controle", "data-id": p.id, title: p.aide },
      [element("label", { for: id, texte: p.libelle }), this.sortie, this.entree]);
    this.entree.addEventListener("input", () => this.geste());
  }

  geste() {
    this.dernierGeste = performance.now();
    this.peindre();
    if (this.minuterie === null) {
      this.envoyer();
      this.minuterie = setTimeout(() => { this.minuterie = null; this.envoyer(); }, INTERVALLE_ENVOI);
    }
  }

  envoyer() {
    const brut = depuisPosition(this.p, Number(this.entree.value));
    if (brut === this.envoye) return;
    this.envoye = brut;
    poster("/api/regler", { instance: this.carte.numero, parametre: this.p.id, brut });
  }

  peindre() {
    const e = this.entree;
    const part = (Number(e.value) - Number(e.min)) / (Number(e.max) - Number(e.min));
    e.style.setProperty("--p", `${(part * 100).toFixed(2)}%`);
  }

  afficher(entree) {
    this.racine.dataset.brut = entree.brut;
    this.sortie.textContent = entree.texte;
    if (performance.now() - this.dernierGeste > TENUE) {
      this.entree.value = versPosition(this.p, entree.brut);
      this.envoye = entree.brut;
      this.peindre();
    }
  }
}

class Interrupteur {
  constructor(carte, p) {
    this.bouton = element("button", { type: "button", "aria-pressed": "false", texte: p.libelle });
    this.racine = element("div", { class: "controle", "data-id": p.id, title: p.aide },
      [element("div", { class: "rangee" }, [this.bouton])]);
    this.bouton.addEventListener("click", () => {
      const allume = this.bouton.getAttribute("aria-pressed") === "true";
      poster("/api/regler", { instance: carte.numero, parametre: p.id, brut: allume ? 0 : 1 });
    });
  }

  afficher(entree) {
    this.racine.dataset.brut = entree.brut;
    this.bouton.setAttribute("aria-pressed", entree.brut >= 0.5 ? "true" : "false");
  }
}

class Segments {
  constructor(carte, p) {
    this.boutons = p.choix.map((nom, index) => {
      const b = element("button", { type: "button", "aria-pressed": "false", texte: nom });
      b.addEventListener("click", () => poster("/api/regler", { instance: carte.numero, parametre: p.id, brut: index }));
      return b;
    });
    this.racine = element("div", { class: "controle", "data-id": p.id, title: p.aide },
      [element("div", { class: "rangee" }, this.boutons)]);
  }

  afficher(entree) {
    this.racine.dataset.brut = entree.brut;
    this.boutons.forEach((b, i) => b.setAttribute("aria-pressed", Math.round(entree.brut) === i ? "true" : "false"));
  }
}

class Carte {
  constructor(numero) {
    this.numero = numero;
    this.controles = new Map();
    this.piste = element("span", { class: "piste" });
    this.meta = element("span", { class: "meta" });
    this.pilules = table.personnages.map((perso, index) => {
      const b = element("button", { type: "button", class: "pilule", "aria-pressed": "false",
                                    "data-personnage": index, title: perso.description, texte: perso.nom });
      b.addEventListener("click", () => poster("/api/personnage", { instance: numero, personnage: index }));
      return b;
    });

    const groupes = table.groupes.map((g) => {
      const section = element("section", { class: g.titre ? "groupe" : "groupe pied" });
      if (g.titre) section.append(element("h3", { texte: g.titre }));
      for (const id of g.ids) {
        const p = parId.get(id);
        const c = p.genre === "interrupteur" ? new Interrupteur(this, p)
                : p.genre === "choix" ? new Segments(this, p)
                : new Curseur(this, p);
        this.controles.set(id, c);
        section.append(c.racine);
      }
      return section;
    });

    this.racine = element("article", { class: "carte", "data-instance": numero }, [
      element("header", {}, [this.piste, this.meta, element("span", { class: "numero", texte: `#${numero}` })]),
      element("section", { class: "personnages" }, [
        element("h3", {}, [table.titrePersonnages, element("span", { texte: table.sousTitrePersonnages })]),
        element("div", { class: "pilules" }, this.pilules),
      ]),
      element("div", { class: "groupes" }, groupes),
    ]);
  }

  afficher(instance) {
    this.piste.textContent = instance.piste || "Sans nom de piste";
    this.piste.classList.toggle("sansNom", !instance.piste);
    this.meta.textContent = `${instance.plugin} ${instance.version} · ${instance.logiciel}`;

    const entrees = new Map((instance.parametres || []).map((e) => [e.id, e]));
    for (const [id, c] of this.controles) {
      const e = entrees.get(id);
      if (e !== undefined) c.afficher(e);
    }
    const allume = (id) => (entrees.get(id)?.brut ?? 0) >= 0.5;
    for (const p of table.parametres) if (p.allumePar) this.eteindre(p.id, !allume(p.allumePar));

    const actuel = personnageActuel(entrees);
    this.pilules.forEach((b, i) => b.setAttribute("aria-pressed", i === actuel ? "true" : "false"));
  }

  eteindre(id, eteint) {
    this.controles.get(id)?.racine.classList.toggle("eteint", eteint);
  }
}

function montrer(instance) {
  let carte = cartes.get(instance.instance);
  if (carte === undefined) {
    carte = new Carte(instance.instance);
    cartes.set(instance.instance, carte);
    document.getElementById("cartes").append(carte.racine);
  }
  carte.afficher(instance);
  document.getElementById("vide").hidden = true;
}

function retirer(numero) {
  cartes.get(numero)?.racine.remove();
  cartes.delete(numero);
  document.getElementById("vide").hidden = cartes.size > 0;
}

function statut(etat, texte) {
  const s = document.getElementById("statut");
  s.dataset.etat = etat;
  s.textContent = texte;
}

function ecouter() {
  const source = new EventSource("/evenements");
  source.addEventListener("etat", (e) => {
    for (const numero of [...cartes.keys()]) retirer(numero);
    for (const instance of JSON.parse(e.data)) montrer(instance);
    document.getElementById("vide").hidden = cartes.size > 0;
    statut("direct", "en direct");
  });
  source.addEventListener("instance", (e) => montrer(JSON.parse(e.data)));
  source.addEventListener("depart", (e) => retirer(JSON.parse(e.data).instance));
  source.addEventListener("error", () => {
    if (source.readyState === EventSource.CLOSED) statut("coupe", "console injoignable : rechargez la page");
    else statut("attente", "reconnexion…");
  });
}

async function demarrer() {
  table = await (await fetch("/api/table")).json();
  for (const p of table.parametres) parId.set(p.id, p);
  document.getElementById("description").textContent = table.description;
  ecouter();
}

demarrer();
