// Norwegian (Bokmål). Texts 28, 29, 53, 56, 57, 58, 74, 75 and 79 are not
// translated: they stay English.
#include <iterator>

#include "config/localized_text_tables.h"

namespace {

// The ids present are in ascending order, each once. The placeholder is in texts 9, 10, 32, 35,
// 36, 49, 50, 54, 76 and 81, and "XXX" is in 52 and 80. Text 44 carries the download-site token
// for ReplaceDownloadSiteName, and text 45 names another host that stays as written. Text 13 names
// a fixed program rather than the placeholder. Texts 76 and 77 are translated while 74 and 75 keep
// English, so the two uninstall warnings can appear in different languages.
constexpr LocalizedTextPair kPairs[] = {
    {0, L"Klikk for å installere"},
    {1, L"Tilpass"},
    {2, L"Godta"},
    {3, L"Lisensavtale"},
    {4, L"Opprett en snarvei på skrivebordet"},
    {5, L"Opprett en snarvei på Start-menyen"},
    {6, L"Start automatisk ved systemoppstart"},
    {7, L"Bli med i"},
    {8, L"Programmet for forbedring av brukeropplevelsen"},
    {9, L"Start __PRODUCT_NAME__"},
    {10, L"Er du sikker på at du vil avslutte installasjonen av __PRODUCT_NAME__?"},
    {11, L"OK"},
    {12, L"Avbryt"},
    {13,
     L"Kestro Media Converter kjører, så installasjonen kan ikke fortsette. Lukk programmet og "
     L"klikk på Prøv igjen, eller klikk på Tving lukking."},
    {14, L"Prøv igjen"},
    {15, L"Tving lukking"},
    {16, L"Opprett et hurtigstartikon"},
    {17, L"Velg en mappe fra listen nedenfor, og klikk deretter på OK."},
    {18, L"Nyheter"},
    {19, L"Ja"},
    {20, L"Nei"},
    {21, L"Installerer..."},
    {22, L"Er du sikker på at du vil avinstallere?"},
    {23, L"Avinstaller"},
    {24, L"Behold de personlige innstillingene mine."},
    {25, L"Avinstallerer..."},
    {26, L"Avinstalleringen er fullført! Takk for støtten!"},
    {27, L"Fullfør"},
    {30, L"Windows XP støttes ikke lenger."},
    {31, L"Windows Vista støttes ikke lenger."},
    {32, L"__PRODUCT_NAME__ støtter ikke operativsystemet du bruker."},
    {33, L"Installasjonsbanen er ugyldig."},
    {34, L"Det er ikke nok ledig plass på den valgte stasjonen."},
    {35,
     L"Oi! Denne versjonen av __PRODUCT_NAME__ fungerer bare på 64-biters operativsystemer. Last "
     L"ned og installer 32-biters versjonen."},
    {36, L"__PRODUCT_NAME__ fungerer foreløpig bare på 64-biters Windows."},
    {37, L"Avinstaller"},
    {38, L"Avinstaller programmet"},
    {39, L"Program"},
    {40, L"På nett"},
    {41, L"Hjemmeside"},
    {42,
     L"Du må starte datamaskinen på nytt for å installere den nye versjonen. Er du sikker på at du "
     L"vil fortsette?"},
    {43, L"Start på nytt nå"},
    {44,
     L"Nedlastingen mislyktes. Prøv igjen, eller last ned frakoblet installasjonsprogram fra "
     L"download.kestro.example."},
    {45,
     L"Installasjonsprogrammet på nett er utdatert. Last ned den nyeste versjonen på "
     L"www.kestro.example."},
    {46, L"Laster ned..."},
    {47, L"Kontrollerer data, vent litt..."},
    {48, L"Henter informasjon om nedlastingen..."},
    {49, L"__PRODUCT_NAME__ på nett"},
    {50, L"Avinstaller __PRODUCT_NAME__"},
    {51, L"Start"},
    {52, L"Installasjonen starter automatisk om XXX sekunder."},
    {54, L"Start __PRODUCT_NAME__ når installasjonen er ferdig"},
    {55, L"offisiell"},
    {59, L"Mer informasjon..."},
    {60, L"Kan du fortelle oss hvorfor du vil avinstallere programmet?"},
    {61, L"Annet"},
    {62, L"Prisen er ikke rimelig."},
    {63, L"Det kan ikke åpne platene eller videofilene."},
    {64, L"Det er vanskelig å bruke."},
    {65, L"Jeg vil bare avinstallere programmet."},
    {66, L"Jeg er ikke fornøyd med konverteringshastigheten eller videokvaliteten."},
    {67, L"Funksjonene er ikke det jeg forventet."},
    {68, L"Jeg får ikke lastet ned videoene."},
    {69, L"Jeg er ikke fornøyd med nedlastingshastigheten for videoer."},
    {70,
     L"Få 30 % rabatt på Kestro Media Suite, vår komplette verktøykasse for video, i en begrenset "
     L"periode."},
    {71, L"Få 30 % rabatt på Kestro Creator Bundle: skjermopptak og videoredigering i én pakke."},
    {72, L"Brukerveiledningen tar deg gjennom alt trinn for trinn."},
    {73,
     L"Vi støtter konvertering med maskinvareakselerasjon fra NVIDIA/Intel/AMD. Kan du fortelle "
     L"oss hvilken maskinvare du har?"},
    {76, L"Avinstalleringen har oppdaget at __PRODUCT_NAME__ kjører."},
    {77,
     L"Lukk alle vinduene til programmet nå, og klikk deretter på OK for å fortsette eller Avbryt "
     L"for å avslutte."},
    {78, L"Avinstalleringen var vellykket!"},
    {80, L"Omtrent XXX sekunder igjen"},
    {81, L"Takk for at du bruker __PRODUCT_NAME__."},
    {82, L"Flere apper du kanskje vil like"},
    {83, L"Konverter video og lyd mellom over 100 formater i full fart."},
    {84, L"Ta opp skjermen, webkameraet og systemlyden med noen få klikk."},
    {85, L"Gjenopprett slettede bilder, dokumenter og videoer fra en hvilken som helst stasjon."},
    {86, L"Rediger, forbedre og organiser bildene dine med verktøy som virker med ett klikk."},
    {87, L"Er du sikker på at du vil avbryte prosessen? I så fall stoppes installasjonen."},
};

}  // namespace

// Same shape as the other tables: the static array's address and length, valid for the whole run.
LocalizedTextTable NorwegianTexts() { return {kPairs, std::size(kPairs)}; }
