/*
 * Holds the fixed gear lists of the browser as constant tables and turns them into the JUCE
 * containers the menu keeps. Data runs one way: the row and category functions hand out spans over
 * the tables, entriesOf and namesOf copy a span into an array, and iconFiles walks the three row
 * tables to list the pictures they name. Nothing here changes after start-up and no call depends
 * on an earlier one. Row order is list order, and a header row titles the rows after it up to the
 * next header. Cabinets have no row table here, only category names.
 */
#include "browser/MenuCatalogue.h"

namespace MenuCatalogue
{
namespace
{
    // A short local name for the id that marks a row as a section title instead of gear. The
    // tables below use it in the id column, so a header is recognised by its id, while its name is
    // just the title text.
    constexpr const char* header = headerId;

    // Tags: a row is in every category of its lists whose lower-case name occurs in tags + lower-case
    // name, and in no other. Watch substrings: "eq" in "equalizer" or "frequency", "echo", "bass",
    // "clean", "preamp". The catalogue test holds every row's memberships.

    // ampEntries: 102 rows.
    const Row ampTable[] = {
        // Captures
        { "Captures", header, "captures", "" },
        { "Snapshot Player", "SnapshotPlayer", "capturessnapshotsplatersnapshotplayerdsp", "playericon" },
        { "NAM Player", "NAMPlayer", "capturesnerualampodelernamplayerneural amp modelerconvnetltsmwavenet", "namicon" },
        // Bass Amps
        { "Bass Amps", header, "Bass Amps", "" },
        { "Nisrel Metal", "NisrelMetal", "nisrel metalnisrelmetalfull ampsbassamps", "nisrelmetalicon" },
        { "Nisrel Funk", "NisrelFunk", "nisrel funknisrelfunkfull ampsbassamps", "nisrelfunkicon" },
        { "Remnel", "REMNEL", "remnelgainfullampsbassamps", "remnelicon" },
        { "Slekus", "SLEKUS", "slekusmixfullampsbassamps", "slekusicon" },
        // Mutzel Amp
        { "Mutzel Amp", header, "", "" },
        { "Slisper", "Slisper", "mutzel amp,mutzelamp,high-gain,highgain,", "slispericon" },
        { "Lutwen", "Lutwen", "mutzel amp,mutzelamp,high-gain,highgain,crunch,", "lutwenicon" },
        { "Strusnar", "Strusnar", "mutzel amp,mutzelamp,crunch,clean,", "strusnaricon" },
        // Stimlex
        { "Stimlex", header, "", "" },
        { "Stimlex Permun", "StimlexHeavy", "stimlex,high-gain,highgain,heavy,", "stimlexpermunicon" },
        { "Stimlex Klomban", "StimlexCrunch", "stimlex,crunch,", "stimlexklombanicon" },
        { "Stimlex Velvor", "StimlexClean", "stimlex,clean,spring,", "stimlexvelvoricon" },
        // Vandrel
        { "Vandrel", header, "", "" },
        { "Tulvo", "Tulvo", "full ampstulvoblackmetal", "tulvoicon" },
        { "Sitvik", "Sitvik", "full ampscrunch,sitvik,", "sitvikicon" },
        { "Vildar", "Vildar", "full ampscrunch,vildar,", "vildaricon" },
        { "Prarsor", "Prarsor", "full ampscrunch,prarsor,", "prarsoricon" },
        { "HETLUND", "HETLUND", "full ampshigh-gain,highgain,hetlund,", "hetlundicon" },
        { "Brovel", "Brovel", "full ampshigh-gain,highgain,brovel,", "brovelicon" },
        { "Tultis", "Tultis", "full ampshigh-gain,highgain,spring,tultis,", "tultisicon" },
        { "Spatla", "Spatla", "spatlafull ampshigh-gain,highgain,midgainbullinsanehalloween", "spatlaicon" },
        { "Skumnis", "Skumnis", "full ampshigh-gain,highgain,skumnis,", "skumnisicon" },
        { "Sitli", "Sitli", "full ampshigh-gain,highgain,sitli,", "sitliicon" },
        { "Bumfen", "Bumfen", "full ampshigh-gain,highgain,bumfen,", "bumfenicon" },
        { "Brenvi", "_Brenvi", "full ampshigh-gain,highgain,brenvi,", "Amps/Brenviicon" },
        { "Ditnel", "Ditnel", "full ampshigh-gain,highgain,ditnel,", "Amps/ditnelIcon" },
        { "Klakni", "Klakni", "full ampshigh-gain,highgain,klakni,", "Amps/klakniicon" },
        { "Klanma", "Klanma", "full ampshigh-gain,highgain,klanma,red,orange,green,", "Amps/klanmaIcon" },
        { "Tovnis", "Tovnis", "full ampshigh-gain,highgain,custom,tovnis,", "Amps/tovnisicon" },
        { "Skokzor", "Skokzor", "full ampshigh-gain,highgain,skokzor,", "Amps/skokzoricon" },
        { "Kosdor 1959", "Kosdor 1959", "full ampscrunch,custom,kosdor,1959,", "Amps/kosdorIcon" },
        { "Narlo", "Narlo", "full ampshigh-gain,highgain,narlo,", "Amps/Narlo" },
        { "Tutkel", "Tutkel", "full ampshigh-gain,highgain,tutkel,", "Amps/Tutkel" },
        { "Hovdar", "Hovdar", "full ampscrunch,hovdar,", "Amps/Hovdar" },
        { "Statvak", "Statvak", "full ampshigh-gain,highgain,crunch,statvak,", "Amps/Statvak" },
        { "Flotrel", "Flotrel", "full ampscrunch,clean,flotrel,", "Amps/Flotrel" },
        { "Drokzel", "Drokzel", "full ampscrunch,clean,drokzel,", "Amps/Drokzel" },
        { "Zevros", "Zevros", "full ampscrunch,clean,zevros,", "Amps/zevrosicon" },
        { "Klukra", "Klukra", "full ampshigh-gain,highgain,brastok,brastok,original,metal,klukra", "Amps/klukraicon" },
        // Tessmark 2
        { "Tessmark 2", header, "tessmark", "" },
        { "Skanfen", "Skanfen", "tessmark2,tessmark,tessmark 2,skanfen,skanfenclean", "Tessmark2/iconSkanfen" },
        { "Flokgan", "Flokgan", "tessmark2,tessmark,tessmark 2,flokgan,flokganclean,crunch", "Tessmark2/iconFlokgan" },
        { "Kranzor", "Kranzor", "tessmark2,tessmark,tessmark 2,kranzor,kranzorcrunch", "Tessmark2/iconKranzor" },
        { "Norlex", "Norlex", "tessmark2,tessmark,tessmark 2,norlex,norlexhigh-gain,high gain,highgain", "Tessmark2/iconNorlex" },
        { "Slesla", "Slesla", "tessmark2,tessmark,tessmark 2,slesla,sleslahigh-gain,high gain,highgain", "Tessmark2/icon Slesla" },
        { "Flalsor", "Flalsor", "tessmark2,tessmark,tessmark 2,flalsor,flalsorcrunch", "Tessmark2/iconFlalsor" },
        { "Vrosno", "Vrosno", "tessmark2,tessmark,tessmark 2,vrosno,vrosnohigh-gain,high gain,highgain", "Tessmark2/iconVrosno" },
        { "Navdax", "Navdax", "tessmark2,tessmark,tessmark 2,navdax,navdaxhigh-gain,high gain,highgain", "Tessmark2/iconNavdax" },
        { "Brelrest", "Brelrest", "tessmark2,tessmark,tessmark 2,brelrest,brelresthigh-gain,high gain,highgain", "Tessmark2/iconBrelrest" },
        { "Krolmar", "Krolmar", "tessmark2,tessmark,tessmark 2,krolmar,krolmarclean,crunch", "Tessmark2/iconKrolmar" },
        { "Privran", "Privran", "tessmark2,tessmark,tessmark 2,privran,privranclean,crunch", "Tessmark2/iconPrivran" },
        { "Gravlor", "Gravlor", "tessmark2,tessmark,tessmark 2,gravlor,gravlorclean,crunch", "Tessmark2/iconGravlor" },
        { "Lensan", "Lensan", "tessmark2,tessmark,tessmark 2,lensan,lensanclean,crunch", "Tessmark2/iconLensan" },
        { "Tritkor", "Tritkor", "tessmark2,tessmark,tessmark 2,tritkor,tritkorhigh-gain,high gain,highgain", "Tessmark2/iconTritkor" },
        { "Gusren", "Gusren", "tessmark2,tessmark,tessmark 2,gusren,gusrenclean,crunch", "Tessmark2/iconGusren" },
        { "Benrik", "Benrik", "tessmark2,tessmark,tessmark 2,benrik,benrikclean,crunch", "Tessmark2/iconBenrik" },
        { "Hunkan", "Hunkan", "tessmark2,tessmark,tessmark 2,hunkan,hunkanclean,crunch", "Tessmark2/iconHunkan" },
        { "Dovgan", "Dovgan", "tessmark2,tessmark,tessmark 2,dovgan,dovganclean,crunch,high-gain,high gain,highgain", "Tessmark2/iconDovgan" },
        { "Huvma", "Huvma", "tessmark2,tessmark,tessmark 2,huvma,huvmaclean,crunch", "Tessmark2/iconHuvma" },
        { "Bikgar", "Bikgar", "tessmark2,tessmark,tessmark 2,bikgar,bikgarclean,crunch", "Tessmark2/iconBikgar" },
        { "Klesril", "Klesril", "tessmark2,tessmark,tessmark 2,klesril,klesrilclean,crunch", "Tessmark2/iconKlesril" },
        { "Striktun", "Striktun", "tessmark2,tessmark,tessmark 2,striktun,striktunclean,crunch", "Tessmark2/iconStriktun" },
        { "Gremgan", "Gremgan", "tessmark2,tessmark,tessmark 2,gremgan,gremganclean,crunch", "Tessmark2/iconGremgan" },
        { "Treskus", "Treskus", "tessmark2,tessmark,tessmark 2,treskus,treskusclean,crunch", "Tessmark2/iconTreskus" },
        { "Plursul", "Plursul", "tessmark2,tessmark,tessmark 2,plursul,plursulclean,crunch", "Tessmark2/iconPlursul" },
        { "Vrulkel", "Vrulkel", "tessmark2,tessmark,tessmark 2,vrulkel,vrulkelclean,crunch", "Tessmark2/iconVrulkel" },
        { "Sustun", "Sustun", "tessmark2,tessmark,tessmark 2,sustun,sustunclean,crunch,high-gain,high gain,highgain", "Tessmark2/iconSustun" },
        { "Vromzan", "Vromzan", "tessmark2,tessmark,tessmark 2,vromzan,vromzanclean,crunch", "Tessmark2/iconVromzan" },
        { "Skosnok", "Skosnok", "tessmark2,tessmark,tessmark 2,skosnok,skosnokhigh-gain,high gain,highgain", "Tessmark2/iconSkosnok" },
        { "Kitvel", "Kitvel", "tessmark2,tessmark,tessmark 2,kitvel,kitvelcrunch", "Tessmark2/iconKitvel" },
        { "Trilor", "Trilor", "tessmark2,tessmark,tessmark 2,trilor,trilorcrunch", "Tessmark2/iconTrilor" },
        { "Gimtel", "Gimtel", "tessmark2,tessmark,tessmark 2,gimtel,gimtelcrunch", "Tessmark2/iconGimtel" },
        { "Streklen", "Streklen", "tessmark2,tessmark,tessmark 2,streklen,streklenhigh-gain,high gain,highgain", "Tessmark2/iconStreklen" },
        { "Zamdil", "Zamdil", "tessmark2,tessmark,tessmark 2,zamdil,zamdilcrunch", "Tessmark2/iconZamdil" },
        { "Givlis", "Givlis", "tessmark2,tessmark,tessmark 2,givlis,givliscrunch", "Tessmark2/iconGivlis" },
        { "Brulvak", "Brulvak", "tessmark2,tessmark,tessmark 2,brulvak,brulvakhigh-gain,high gain,highgain", "Tessmark2/iconBrulvak" },
        { "Strovlen", "Strovlen", "tessmark2,tessmark,tessmark 2,strovlen,strovlenhigh-gain,high gain,highgain", "Tessmark2/iconStrovlen" },
        { "Tildil", "Tildil", "tessmark2,tessmark,tessmark 2,tildil,tildilhigh-gain,high gain,highgain", "Tessmark2/iconTildil" },
        { "Pumli", "Pumli", "tessmark2,tessmark,tessmark 2,pumli,pumlihigh-gain,high gain,highgain", "Tessmark2/iconPumli" },
        { "Sleli", "Sleli", "tessmark2,tessmark,tessmark 2,sleli,slelihigh-gain,high gain,highgain", "Tessmark2/iconSleli" },
        { "Truvor", "Truvor", "tessmark2,tessmark,tessmark 2,truvor,truvorhigh-gain,high gain,highgain", "Tessmark2/iconTruvor" },
        { "Velsa", "Velsa", "tessmark2,tessmark,tessmark 2,velsa,velsahigh-gain,high gain,highgain,custom", "Tessmark2/iconVelsa" },
        { "Grulnel", "Grulnel", "tessmark2,tessmark,tessmark 2,grulnel,grulnelhigh-gain,high gain,highgain", "Tessmark2/iconGrulnel" },
        { "Klitkan", "Klitkan", "tessmark2,tessmark,tessmark 2,klitkan,klitkancrunch", "Tessmark2/iconKlitkan" },
        { "Flemla", "Flemla", "tessmark2,tessmark,tessmark 2,flemla,flemlahigh-gain,high gain,highgain", "Tessmark2/iconFlemla" },
        { "Numro", "Numro", "tessmark2,tessmark,tessmark 2,numro,numrohigh-gain,high gain,highgain", "Tessmark2/iconNumro" },
        // Tessmark 2 Bass
        { "Tessmark 2 Bass", header, "", "" },
        { "Rikvik", "Rikvik", "tessmark2,tessmark,tessmark 2,rikvik,rikvikbass", "Tessmark2/iconRikvik" },
        { "Lumbel", "Lumbel", "tessmark2,tessmark,tessmark 2,lumbel,lumbelbass", "Tessmark2/iconLumbel" },
        { "Himli", "Himli", "tessmark2,tessmark,tessmark 2,himli,himlibass", "Tessmark2/iconHimli" },
        { "Krotren", "Krotren", "tessmark2,tessmark,tessmark 2,krotren,krotrenbass", "Tessmark2/iconKrotren" },
        { "Dreslen", "Dreslen", "tessmark2,tessmark,tessmark 2,dreslen,dreslenbass", "Tessmark2/iconDreslen" },
        // Tessmark 2 +
        { "Tessmark 2 +", header, "tessmark+", "" },
        { "Letmek", "Letmek", "tessmark2+,tessmark2 +,letmek,crunch", "Tessmark2/LetmekIcon" },
        { "Benmel", "Benmel", "tessmark2+,tessmark2 +,benmel,crunch", "Tessmark2/BenmelIcon" },
        { "Gelex", "Gelex", "tessmark2+,tessmark2 +,gelex,highgainhigh-gainhigh gain", "Tessmark2/GelexIcon" },
        { "Kunsor", "Kunsor", "tessmark2+,tessmark2 +,kunsor,crunch", "Tessmark2/KunsorIcon" },
        { "Razel", "Razel", "tessmark2+,tessmark2 +,razel,crunch", "Tessmark2/RazelIcon" },
    };

    // pedalEntries: 55 rows.
    const Row pedalTable[] = {
        { "NAM Player Pedal", "NAMPlayerPedal", "capturesnerualampodelernamplayerneural amp modelerconvnetltsmwavenet", "namicon" },
        // Mutzel Amp
        { "Mutzel Amp", header, "", "" },
        { "Skiswen", "Skiswen", "mutzel amp,harmonizer,harmony,pitch,modulation,", "skiswenicon" },
        { "Namdar", "Namdar", "mutzel amp,overdrive,boost,distortion,", "namdaricon" },
        { "Vremtor", "Vremtor", "mutzel amp,boost,", "vremtoricon" },
        { "Stulnest", "Stulnest", "mutzel amp,", "stulnesticon" },
        // Stimlex
        { "Stimlex", header, "", "" },
        { "Stimlex Spectrum", "StimlexSpectrum", "stimlex,eq,spectrum,", "stimlexspectrumicon" },
        { "Stimlex Flurmar", "StimlexDelay", "stimlex,delay,12bit,flurmar,", "stimlexflurmaricon" },
        { "Stimlex Pemtis", "StimlexComp", "stimlex,compressor,pemtis,", "stimlexpemtisicon" },
        // Pedals
        { "Pedals", header, "", "" },
        { "Slivash", "Slivash", "modulation,phase,", "slivashicon" },
        { "Grisfis", "Grisfis", "octavereverbgrisfisshimmeroctavepitch", "grisfisicon" },
        { "Mikdax", "Mikdax", "octavereverbmikdaxshimmerpitch", "mikdaxicon" },
        { "Vrurni", "Vrurni", "overdrive,wah,", "vrurniicon" },
        { "Vumun", "Vumun", "pitch,octavedown,drop,", "vumunicon" },
        { "Plunli", "Plunli", "reverb,spring,", "plunliicon" },
        { "Puvtis", "Puvtis", "reverb,spring,", "puvtisicon" },
        { "Grikros", "Grikros", "reverb,spring,", "grikrosicon" },
        { "Flogar Distortion", "FlogarDistortion", "overdrive,distortion,flogar,", "flogaricon" },
        { "SPELZOR Boost", "SPELZORBoost", "spelzor pedal pack,overdrive,distortion,spelzordistortion", "spelzorboost" },
        { "SPELZOR OD", "SPELZOROverdrive", "spelzor pedal pack,overdrive,distortion,spelzordistortion", "spelzorod" },
        { "SPELZOR DIST", "SPELZORDistortion", "spelzor pedal pack,overdrive,distortion,spelzordistortion", "spelzordist" },
        { "Grilen", "Grilen", "delay,analog,", "Pedals/Grilen" },
        { "Grilen (TS)", "GrilenTS", "delay,analog,temposync,", "Pedals/Grilen" },
        { "Sletvan", "Sletvan", "overdrive,boost,", "Pedals/Sletvan" },
        { "Sletvan X", "SletvanX", "overdrive,boost,", "Pedals/Sletvan" },
        { "Screamer", "Screamer", "overdrive,boost,green,", "Pedals/Screamer" },
        { "Pruksor", "Pruksor", "compressor,dynamics,", "Pedals/Pruksor" },
        { "Tremolo Spemvak", "Tremolo Spemvak", "modulation,tremolo,", "Pedals/Tremolo" },
        { "Chorus Trolnor", "Chorus Trolnor", "chorus,modulation,", "Pedals/Chorus" },
        { "Wah", "Wah", "modulation,wah,", "Pedals/Wah" },
        { "Drenmar", "Drenmar", "boost,eq,", "Pedals/drenmar" },
        { "Zefen", "Zefen", "nelreka,nelrek a,overdrive,preamp,", "Pedals/zefen" },
        { "Kutvard", "Kutvard", "screameroverdrivepresicionkutvardbooster,nelrekanelrek a", "Pedals/kutvard" },
        { "Numlen", "Numlen", "nelreka,nelrek a,fuzz,", "Pedals/numlen" },
        { "Metsel", "Metsel", "metsel,compressor,kenzel pack,kenzelpack", "Pedals/pedalpack/metsel" },
        { "Sisva", "Sisva", "    sisva,octave,analog,fuzz,octavedown,octave down,ringer,kenzel pack,kenzelpack", "Pedals/pedalpack/sisva" },
        { "Brosta", "Brosta", "brosta,envelope,kenzel pack,kenzelpack", "Pedals/pedalpack/brosta" },
        { "Livwen", "Livwen", "livwen,envelope,kenzel pack,kenzelpack", "Pedals/pedalpack/livwen" },
        { "Briszel", "Briszel", "briszel,delay,kenzel pack,kenzelpack", "Pedals/pedalpack/briszel" },
        { "Klilri", "Klilri", "boost,klilri,nelrekb,nelrek b", "Pedals/pedalpackb/klilri" },
        { "Femvo", "Femvo", "boost,33,grind,nelrekb,nelrek b", "Pedals/pedalpackb/femvo" },
        { "Vrivrik", "Vrivrik", "boost,vrivrik,nelrekb,nelrek b", "Pedals/pedalpackb/vrivrik" },
        // Tessmark 2
        { "Tessmark 2", header, "tessmark", "" },
        { "Gusvo", "Gusvo", "tessmark2,tessmark,tessmark 2,gusvo,gusvooverdrive", "Tessmark2/iconGusvo" },
        { "Netvi", "Netvi", "tessmark2,tessmark,tessmark 2,netvi,netvidistortion", "Tessmark2/iconNetvi" },
        { "Kavsel", "Kavsel", "tessmark2,tessmark,tessmark 2,kavsel,kavseldistortion", "Tessmark2/iconKavsel" },
        { "Bovro", "Bovro", "tessmark2,tessmark,tessmark 2,bovro,bovrooverdrive", "Tessmark2/iconBovro" },
        { "Folros", "Folros", "tessmark2,tessmark,tessmark 2,folros,folrosoverdrive", "Tessmark2/iconFolros" },
        { "Brivgar", "Brivgar", "tessmark2,tessmark,tessmark 2,brivgar,brivgardistortion", "Tessmark2/iconBrivgar" },
        { "Vrorpol", "Vrorpol", "tessmark2,tessmark,tessmark 2,vrorpol,vrorpoloverdrive", "Tessmark2/iconVrorpol" },
        { "Vitvor", "Vitvor", "tessmark2,tessmark,tessmark 2,vitvor,vitvoroverdrive", "Tessmark2/iconVitvor" },
        { "Skadar", "Skadar", "tessmark2,tessmark,tessmark 2,skadar,skadardistortion", "Tessmark2/iconSkadar" },
        { "Domtash", "Domtash", "tessmark2,tessmark,tessmark 2,domtash,domtashoverdrive", "Tessmark2/iconDomtash" },
    };

    // fxEntries: 37 rows.
    const Row fxTable[] = {
        // Mutzel Amp
        { "Mutzel Amp", header, "Mutzel Amp", "" },
        { "Fekfel", "Fekfel", "fekfelwidthtool", "fekfelicon" },
        // Preamp
        { "Preamp", header, "Preamp", "" },
        { "Vraksel", "Vraksel", "preamp,shaper,", "vrakselicon" },
        { "Rotlan", "Rotlan", "preamp,shaper,", "rotlanicon" },
        { "Channel Livrix", "Channel Livrix", "preamp,channelstrip,eq,", "livrixicon" },
        { "Nuvnel", "Nuvnel", "preamp,tube,", "nuvnelicon" },
        { "Kliklis", "Kliklis", "preamp,tube,", "kliklisicon" },
        // Filters
        { "Filters", header, "Filters", "" },
        { "HPLP", "HPLP", "hplphighpasslowpassfilters", "hplpicon" },
        // Equalizer
        { "Equalizer", header, "Equalizer", "" },
        { "Trutdor", "Trutdor", "eq10bandtrutdorgedqualiserequalizersgraphickrusvik pack", "FX/Trutdor" },
        { "Barlum EQ", "BarlumEQ", "equalizer,parametric,", "barlumicon" },
        { "Kadun", "Kadun", "equalizer,eq,", "kadunicon" },
        { "Lomren", "Lomren", "equalizer,eq,graphic,krusvik pack", "FX/Lomren" },
        { "Krastis", "Krastis", "equalizer,eq,shelf,", "krastisicon" },
        // Compressor
        { "Compressor", header, "Compressor", "" },
        { "BLK Comp", "Compressor", "compressor,dynamics,krusvik pack", "FX/BLK" },
        { "Savper", "Savper", "compressor,", "savpericon" },
        { "Trusdar", "Trusdar", "compressor,", "trusdaricon" },
        { "Spura", "Spura", "compressor,", "spuraicon" },
        { "Trekmar", "Trekmar", "compressor,", "trekmaricon" },
        { "RED Comp", "CompressorRed", "compressor,dynamics,krusvik pack", "FX/RED" },
        // Dynamics
        { "Dynamics", header, "Dynamics", "" },
        { "DrumGate", "DrumGate", "dynamics,drums,", "drumgateicon" },
        { "Deessor", "Deessor", "dynamics,deesser,sibilance,", "deessicon" },
        { "Gate", "Gate", "dynamics,noisegate,", "gateicon" },
        { "Transient+", "Transient", "transientdesignerdynamics", "transienticon" },
        // Saturation
        { "Saturation", header, "Saturation", "" },
        { "Grorven Tape", "Grorven Tape", "saturation,tape,", "grorvenicon" },
        // Reverb
        { "Reverb", header, "Reverb", "" },
        { "ZQ-Verb", "ZQVerb", "reverbechokrusvik pack", "FX/Verb" },
        // Delay
        { "Delay", header, "Delay", "" },
        { "Delay", "Delay", "modulationdelayechokrusvik pack", "FX/Delay" },
        { "Delay (TS)", "DelayTS", "modulationdelaytemposyncechokrusvik pack", "FX/Delay" },
        // Modulation
        { "Modulation", header, "Modulation", "" },
        { "Chorus", "Chorus", "modulation,chorus,krusvik pack", "FX/Chorusfx" },
    };

    // Each name is both the selector's label and, in lower case, the text looked for in a row, so
    // spelling and blanks count. "Tessmark 2" and "Tessmark2 +" stay apart this way: Letmek's tags
    // hold "tessmark2 +" but never "tessmark 2". One row can be in several categories: Dovgan's
    // tags hold "tessmark 2", "clean", "crunch" and "high-gain", which puts it in four. With
    // "Favourites" in front, these 11 names make 12 selectors, one short of the 13 at which
    // AmpMenu.h says the column gives way to a scroll bar.
    const char* const ampCategoryTable[] = { "Captures", "Full Amps", "Mutzel Amp", "Stimlex", "Tessmark 2", "Tessmark2 +",
                                             "High-Gain", "Crunch", "Clean", "Custom", "Bass" };
    // Some memberships come from a row's name or from part of a longer word, so renaming a row can
    // move it. SPELZOR Boost has no "boost" in its tags and is in Boost through its name, while
    // SPELZOR OD, with the same tags, is not. Kutvard is in Boost because "booster" contains the
    // word. Tags that match no name here, such as Zefen's "preamp", still serve the search box.
    // The short name "EQ" needs the most care, since two letters turn up inside many words.
    const char* const pedalCategoryTable[] = { "Tessmark 2", "Mutzel Amp", "Stimlex", "SPELZOR Pedal Pack", "Nelrek A",
                                               "Nelrek B", "Kenzel Pack", "Overdrive", "Boost", "Distortion", "Fuzz",
                                               "Pitch", "Compressor", "EQ", "Reverb", "Dynamics", "Echo", "Chorus",
                                               "Modulation", "Delay", "Spring" };
    // The full word "equalizer" is needed here, not "eq": Channel Livrix is tagged
    // "preamp,channelstrip,eq," and so is in Preamp alone. Words run together still match, as in
    // Delay (TS), whose "modulationdelaytemposyncecho" puts it in Modulation, Delay and Echo.
    // Fekfel matches none of these names, so none of these categories picks it.
    const char* const fxCategoryTable[] = { "Compressor", "Equalizer", "Preamp", "Saturation", "Dynamics",
                                            "Reverb", "Echo", "Delay", "Filters", "Modulation" };
    // Only the fixed cabinet categories. The names of the cabinet packs come from the processor's
    // cabinet tree and are joined to these when a cabinet list is built, so a pack does not belong
    // in this table.
    const char* const cabCategoryTable[] = { "Default Cabs", "4x12", "2x12", "Bass" };
} // namespace

// The spans returned here and below own nothing. They view arrays with static storage, so they
// stay valid for the whole run and may be kept without a copy, and since the arrays are const the
// rows can be read from more than one thread without a lock. The array's length goes into the
// span, so a row added to a table needs no count changed in code, though the count in the comment
// above the table does.
std::span<const Row> ampRows() { return ampTable; }
// This list opens with a gear row, NAM Player Pedal, ahead of its first header, whereas the amp
// and effect lists open with a header. Code that walks the rows must therefore not expect a header
// at index 0 or a current section for every row.
std::span<const Row> pedalRows() { return pedalTable; }
// Names are not unique within this table: "Delay" is both a section title and a gear row under it.
// "Compressor" is a section title and also the id of the row named BLK Comp. Test the id to tell a
// title from gear, and do not look a row up by name alone.
std::span<const Row> fxRows() { return fxTable; }

// The category spans hold bare C strings in the order in which the selectors are to appear.
// "Favourites" is in none of the four tables; the menu puts it in front itself, so an index into
// one of these spans is one less than the index of its selector.
std::span<const char* const> ampCategoryNames() { return ampCategoryTable; }
std::span<const char* const> pedalCategoryNames() { return pedalCategoryTable; }
std::span<const char* const> fxCategoryNames() { return fxCategoryTable; }
// Gives just the start of the cabinet categories, unlike its three neighbours, whose lists are
// complete. The caller has to add the pack names after these.
std::span<const char* const> cabCategoryNames() { return cabCategoryTable; }

// Copies a table into the array form the menu keeps, one entry per row in the same order, headers
// included. The effect table's 37 rows give 37 entries, 10 of them section titles, so an index in
// the result is also the index in the span. An empty span gives an empty array.
juce::Array<AmpMenuEntry> entriesOf (std::span<const Row> rows)
{
    juce::Array<AmpMenuEntry> entries;
    // Reserves room for all the rows at once, so the array does not grow and move its entries
    // again and again while it is filled. JUCE arrays count in int, hence the cast from the span's
    // size_t; the tables are far below the range of int.
    entries.ensureStorageAllocated ((int) rows.size());
    // The braces fill the entry by position, so the order name, id, tags, icon must follow the
    // order of the fields in AmpMenuEntry; swapping two text fields there could still compile and
    // mix them up. The fifth value is left empty because a catalogue row brings its icon only as a
    // name.
    for (const auto& row : rows)
        entries.add ({ row.name, row.id, row.tags, row.icon, {} });
    return entries;
}

// Copies a category table into a StringArray, keeping order and spelling. Nothing is lower-cased
// here, because the same text is shown on the selectors; the lower-casing belongs to the match.
// Duplicates would be kept as well, so each table must list a name once.
juce::StringArray namesOf (std::span<const char* const> names)
{
    juce::StringArray list;
    // Each C string becomes a juce::String of its own. That constructor expects plain ASCII, so a
    // category name with an accented letter would need an explicit UTF-8 conversion here.
    for (auto* name : names)
        list.add (name);
    return list;
}

// The one rule that leads from a row's icon text to a picture's file name. The whole text is
// lower-cased, folder included, so the tables may mix cases: "Amps/ditnelIcon" gives
// "amps/ditnelicon.png". Blanks stay, so "Tessmark2/icon Slesla" gives "tessmark2/icon
// slesla.png". An empty icon, as headers have, would give just ".png", so callers must leave those
// rows out first.
juce::String iconFileOf (const juce::String& icon)
{
    return icon.toLowerCase() + ".png";
}

// Lists the picture files the catalogue needs, each once, sorted and without folders.
// "Pedals/Grilen", which Grilen and Grilen (TS) share, gives the single entry "grilen.png". As the
// folder is dropped, two icons with the same file name in different folders would also become one
// entry, so file names have to differ across folders and not just within one.
juce::StringArray iconFiles()
{
    juce::StringArray files;
    // A new row table must be added to this list too, or its pictures will be absent from the
    // result. Headers drop out through their empty icon, not their id. The cut keeps what follows
    // the last slash, and a text without a slash comes back whole, so "namicon" becomes
    // "namicon.png". That name occurs in both the amp and the pedal table and is added once. The
    // exact comparison is enough to find duplicates because iconFileOf has already lower-cased
    // everything.
    for (auto rows : { ampRows(), pedalRows(), fxRows() })
        for (const auto& row : rows)
            if (juce::String (row.icon).isNotEmpty())
                files.addIfNotAlreadyThere (iconFileOf (row.icon).fromLastOccurrenceOf ("/", false, false));
    // The IR loader's row stands outside the three tables, since it belongs to the cabinet list,
    // so the loop does not reach it. Its icon goes in without the empty test and without the
    // folder cut, which means it has to be a plain, non-empty name.
    files.addIfNotAlreadyThere (iconFileOf (irLoaderRow.icon));
    // Sorting makes the result independent of the order of the rows, so moving gear within a table
    // or between tables leaves the list the same. The false asks for a case-sensitive order, which
    // makes no difference among lower-case names.
    files.sort (false);
    return files;
}
} // namespace MenuCatalogue
