// German.
#include <iterator>

#include "config/localized_text_tables.h"

namespace {

// Ids 0 to 87 appear once each, in ascending order. The placeholder is in texts 9, 10, 29, 32, 35,
// 36, 49, 50, 54, 74, 76 and 81, and "XXX" is in 52 and 80. Text 44 holds the download-site token
// that ReplaceDownloadSiteName replaces. Text 45 names a different host, which stays as written.
// Text 13 names a fixed program rather than the placeholder, so it reads the same whatever product
// name is set. Texts 74 and 76, 75 and 77, and 23 and 37 each share one wording.
constexpr LocalizedTextPair kPairs[] = {
    {0, L"Zum Installieren klicken"},
    {1, L"Benutzerdefiniert"},
    {2, L"Akzeptieren"},
    {3, L"Lizenzvereinbarung"},
    {4, L"Desktopverknüpfung erstellen"},
    {5, L"Startmenüverknüpfung erstellen"},
    {6, L"Beim Systemstart automatisch ausführen"},
    {7, L"Teilnehmen"},
    {8, L"Programm zur Verbesserung der Benutzerfreundlichkeit"},
    {9, L"__PRODUCT_NAME__ starten"},
    {10, L"Möchten Sie die Installation von __PRODUCT_NAME__ wirklich beenden?"},
    {11, L"OK"},
    {12, L"Abbrechen"},
    {13,
     L"Kestro Media Converter wird gerade ausgeführt, daher kann die Installation nicht "
     L"fortgesetzt werden. Bitte schließen Sie das Programm und klicken Sie auf „Erneut versuchen“ "
     L"oder auf „Schließen erzwingen“."},
    {14, L"Erneut versuchen"},
    {15, L"Schließen erzwingen"},
    {16, L"Schnellstartsymbol erstellen"},
    {17, L"Wählen Sie einen Ordner aus der Liste unten aus und klicken Sie dann auf OK."},
    {18, L"Neuigkeiten"},
    {19, L"Ja"},
    {20, L"Nein"},
    {21, L"Wird installiert..."},
    {22, L"Möchten Sie das Programm wirklich deinstallieren?"},
    {23, L"Deinstallieren"},
    {24, L"Meine persönlichen Einstellungen behalten."},
    {25, L"Wird deinstalliert..."},
    {26, L"Deinstallation abgeschlossen! Vielen Dank für Ihre Unterstützung!"},
    {27, L"Fertig"},
    {28, L"Einstellungen entfernen"},
    {29, L"Möchten Sie __PRODUCT_NAME__ wirklich entfernen?"},
    {30, L"Windows XP wird nicht mehr unterstützt."},
    {31, L"Windows Vista wird nicht mehr unterstützt."},
    {32, L"__PRODUCT_NAME__ unterstützt Ihr aktuelles Betriebssystem nicht."},
    {33, L"Der Installationspfad ist ungültig."},
    {34, L"Auf dem ausgewählten Laufwerk ist nicht genügend freier Speicherplatz vorhanden."},
    {35,
     L"Hoppla! Diese Version von __PRODUCT_NAME__ läuft nur unter einem 64-Bit-Betriebssystem. "
     L"Bitte laden Sie die 32-Bit-Version herunter und installieren Sie diese."},
    {36, L"__PRODUCT_NAME__ läuft derzeit nur unter 64-Bit-Windows."},
    {37, L"Deinstallieren"},
    {38, L"Anwendung deinstallieren"},
    {39, L"Anwendung"},
    {40, L"Online"},
    {41, L"Startseite"},
    {42,
     L"Zur Installation der neuen Version müssen Sie Ihren Computer neu starten. Möchten Sie "
     L"wirklich fortfahren?"},
    {43, L"Jetzt neu starten"},
    {44,
     L"Der Download ist fehlgeschlagen. Bitte versuchen Sie es erneut oder laden Sie das "
     L"Offline-Installationsprogramm von download.kestro.example herunter."},
    {45,
     L"Das Online-Installationsprogramm ist veraltet. Bitte laden Sie die neueste Version von "
     L"www.kestro.example herunter."},
    {46, L"Wird heruntergeladen..."},
    {47, L"Daten werden geprüft, bitte warten..."},
    {48, L"Download-Informationen werden abgerufen..."},
    {49, L"__PRODUCT_NAME__ Online"},
    {50, L"__PRODUCT_NAME__ deinstallieren"},
    {51, L"Starten"},
    {52, L"Die Installation beginnt automatisch in XXX Sekunden."},
    {53, L"Setup-Datei wird heruntergeladen..."},
    {54, L"__PRODUCT_NAME__ nach der Installation starten"},
    {55, L"offiziell"},
    {56, L"Jetzt kaufen"},
    {57, L"Weiter"},
    {58, L"Entfernen"},
    {59, L"Weitere Infos..."},
    {60, L"Würden Sie uns bitte sagen, warum Sie das Programm deinstallieren möchten?"},
    {61, L"Sonstiges"},
    {62, L"Der Preis ist nicht angemessen."},
    {63, L"Es kann die Disc-/Videodateien nicht öffnen."},
    {64, L"Es ist schwierig zu bedienen."},
    {65, L"Ich möchte das Programm einfach deinstallieren."},
    {66, L"Ich bin mit der Konvertierungsgeschwindigkeit/Videoqualität nicht zufrieden."},
    {67, L"Die Funktionen entsprechen nicht meinen Erwartungen."},
    {68, L"Ich kann die Videos nicht herunterladen."},
    {69, L"Ich bin mit der Download-Geschwindigkeit der Videos nicht zufrieden."},
    {70,
     L"Nur für kurze Zeit 30 % Rabatt auf Kestro Media Suite, unseren kompletten "
     L"Video-Werkzeugkasten."},
    {71,
     L"30 % Rabatt auf Kestro Creator Bundle: Bildschirmaufnahme und Videobearbeitung in einem "
     L"Paket."},
    {72, L"Das Benutzerhandbuch führt Sie Schritt für Schritt durch alle Funktionen."},
    {73,
     L"Wir unterstützen die Konvertierung mit Hardwarebeschleunigung von NVIDIA/Intel/AMD. Würden "
     L"Sie uns bitte Ihre Hardwarekonfiguration mitteilen?"},
    {74, L"Die Deinstallation hat festgestellt, dass __PRODUCT_NAME__ gerade ausgeführt wird."},
    {75,
     L"Bitte schließen Sie jetzt alle Instanzen des Programms und klicken Sie dann auf OK, um "
     L"fortzufahren, oder auf Abbrechen, um den Vorgang zu beenden."},
    {76, L"Die Deinstallation hat festgestellt, dass __PRODUCT_NAME__ gerade ausgeführt wird."},
    {77,
     L"Bitte schließen Sie jetzt alle Instanzen des Programms und klicken Sie dann auf OK, um "
     L"fortzufahren, oder auf Abbrechen, um den Vorgang zu beenden."},
    {78, L"Deinstallation erfolgreich!"},
    {79, L"Deinstallation fehlgeschlagen!"},
    {80, L"Noch etwa XXX Sekunden"},
    {81, L"Vielen Dank, dass Sie __PRODUCT_NAME__ verwenden."},
    {82, L"Weitere Apps, die Ihnen gefallen könnten"},
    {83,
     L"Konvertieren Sie Video und Audio mit voller Geschwindigkeit zwischen mehr als 100 "
     L"Formaten."},
    {84, L"Nehmen Sie Bildschirm, Webcam und Systemton mit wenigen Klicks auf."},
    {85, L"Stellen Sie gelöschte Fotos, Dokumente und Videos von jedem Laufwerk wieder her."},
    {86,
     L"Bearbeiten, verbessern und ordnen Sie Ihre Fotos mit Werkzeugen, die mit einem Klick "
     L"wirken."},
    {87,
     L"Möchten Sie den Vorgang wirklich abbrechen? In diesem Fall wird die Installation beendet."},
};

}  // namespace

// Returns the array's address and length. The array has static storage, so the pointer stays valid
// whenever LoadTable reads it.
LocalizedTextTable GermanTexts() { return {kPairs, std::size(kPairs)}; }
