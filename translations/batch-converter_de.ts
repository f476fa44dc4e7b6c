<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutBox</name>
    <message>
        <source>About Batch Converter</source>
        <translation>Über Batch Converter</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>looking…</source>
        <translation>wird gesucht …</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Batch Converter %1&lt;/h3&gt;&lt;p&gt;SoX: %2&lt;/p&gt;&lt;p&gt;Licence: GPL-3.0-or-later. Batch Converter is free software: you may share and change it under the terms of the &lt;a href=&quot;https://www.gnu.org/licenses/gpl-3.0.html&quot;&gt;GNU General Public License&lt;/a&gt;, version 3 or (at your choice) any later version. It comes with no warranty.&lt;/p&gt;&lt;p&gt;&lt;b&gt;How a batch works.&lt;/b&gt; Each file is converted by a sox process of its own, as many at once as Parallel conversions says. Outputs go to the output folder (or beside each input, or into a copy of the folder tree), named after the input with the new type&apos;s extension. Nothing is ever written over: a taken name gets the next number, is skipped, or is replaced only once its new file is whole, as “If the file exists” says. A file counts as converted only when sox succeeded and its output is as long as its input. With Keep tags, the input&apos;s tags and cover pictures are copied to the output.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Batch Converter %1&lt;/h3&gt;&lt;p&gt;SoX: %2&lt;/p&gt;&lt;p&gt;Lizenz: GPL-3.0-or-later. Batch Converter ist freie Software: Sie dürfen es unter den Bedingungen der &lt;a href=&quot;https://www.gnu.org/licenses/gpl-3.0.html&quot;&gt;GNU General Public License&lt;/a&gt;, Version 3 oder (nach Ihrer Wahl) jeder späteren Version, weitergeben und verändern. Es wird ohne jede Gewährleistung bereitgestellt.&lt;/p&gt;&lt;p&gt;&lt;b&gt;So läuft ein Stapel.&lt;/b&gt; Jede Datei wird von einem eigenen sox-Prozess umgewandelt, so viele gleichzeitig, wie „Parallele Umwandlungen“ sagt. Die Ausgaben landen im Ausgabeordner (oder neben jeder Eingabe, oder in einer Kopie der Ordnerstruktur) und heißen wie die Eingabe, mit der Endung des neuen Typs. Nichts wird je überschrieben: Ein vergebener Name bekommt die nächste Nummer, wird übersprungen oder erst ersetzt, wenn die neue Datei vollständig ist – wie „Wenn die Datei existiert“ sagt. Eine Datei gilt erst als umgewandelt, wenn sox erfolgreich war und die Ausgabe so lang ist wie die Eingabe. Mit „Tags behalten“ werden Tags und Cover der Eingabe in die Ausgabe übernommen.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>AddReport</name>
    <message>
        <source>Not added: %1 is a playlist; playlists are not converted</source>
        <translation>Nicht hinzugefügt: %1 ist eine Wiedergabeliste; Wiedergabelisten werden nicht umgewandelt</translation>
    </message>
    <message>
        <source>Not added: %1 playlists, for example %2; playlists are not converted</source>
        <translation>Nicht hinzugefügt: %1 Wiedergabelisten, zum Beispiel %2; Wiedergabelisten werden nicht umgewandelt</translation>
    </message>
    <message>
        <source>the folders</source>
        <translation>den Ordnern</translation>
    </message>
    <message>
        <source>No audio files found in %1</source>
        <translation>Keine Audiodateien in %1 gefunden</translation>
    </message>
    <message>
        <source>Added 1 file from %1</source>
        <translation>1 Datei aus %1 hinzugefügt</translation>
    </message>
    <message>
        <source>Added %1 files from %2</source>
        <translation>%1 Dateien aus %2 hinzugefügt</translation>
    </message>
    <message>
        <source>Added 1 file</source>
        <translation>1 Datei hinzugefügt</translation>
    </message>
    <message>
        <source>Added %1 files</source>
        <translation>%1 Dateien hinzugefügt</translation>
    </message>
    <message>
        <source>1 folder could not be read</source>
        <translation>1 Ordner konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 folders could not be read</source>
        <translation>%1 Ordner konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>1 path too long to open was left out</source>
        <translation>1 Pfad, zu lang zum Öffnen, wurde ausgelassen</translation>
    </message>
    <message>
        <source>%1 paths too long to open were left out</source>
        <translation>%1 Pfade, zu lang zum Öffnen, wurden ausgelassen</translation>
    </message>
    <message>
        <source>, for example %1</source>
        <translation>, zum Beispiel %1</translation>
    </message>
    <message>
        <source>The output folder was not searched: what is in it are outputs</source>
        <translation>Der Ausgabeordner wurde nicht durchsucht: Was darin liegt, sind Ausgaben</translation>
    </message>
    <message>
        <source>Every audio file in %1 is in the list already</source>
        <translation>Jede Audiodatei in %1 ist schon in der Liste</translation>
    </message>
    <message>
        <source>%1 is the output folder, and what is in the output folder is taken for the outputs of earlier batches</source>
        <translation>%1 ist der Ausgabeordner, und was im Ausgabeordner liegt, gilt als Ausgabe früherer Stapel</translation>
    </message>
    <message>
        <source>Not added: %1</source>
        <translation>Nicht hinzugefügt: %1</translation>
    </message>
    <message>
        <source>Not added: %1 does not exist</source>
        <translation>Nicht hinzugefügt: %1 existiert nicht</translation>
    </message>
    <message>
        <source>Not added: %1 files or folders that do not exist, for example %2</source>
        <translation>Nicht hinzugefügt: %1 Dateien oder Ordner, die nicht existieren, zum Beispiel %2</translation>
    </message>
</context>
<context>
    <name>AlbumGain</name>
    <message>
        <source>no album gain: the batch stopped before its other files</source>
        <translation>kein Albumpegel: der Stapel hielt vor seinen übrigen Dateien an</translation>
    </message>
    <message>
        <source>no album gain: %1 of its album was not converted in this batch</source>
        <translation>kein Albumpegel: %1 seines Albums wurde in diesem Stapel nicht umgewandelt</translation>
    </message>
    <message>
        <source>no album gain: %1 of its album could not be measured</source>
        <translation>kein Albumpegel: %1 seines Albums konnte nicht gemessen werden</translation>
    </message>
    <message>
        <source>no album gain: %1 of its album was not converted</source>
        <translation>kein Albumpegel: %1 seines Albums wurde nicht umgewandelt</translation>
    </message>
    <message>
        <source>no album gain: its album is silent (below %1 LUFS)</source>
        <translation>kein Albumpegel: sein Album ist still (unter %1 LUFS)</translation>
    </message>
</context>
<context>
    <name>AlbumTags</name>
    <message>
        <source>its copy could not be written to disk: %1</source>
        <translation>seine Kopie konnte nicht auf die Platte geschrieben werden: %1</translation>
    </message>
    <message>
        <source>it was replaced after it was converted</source>
        <translation>sie wurde nach der Umwandlung ersetzt</translation>
    </message>
    <message>
        <source>its copy could not take its name: %1</source>
        <translation>ihre Kopie konnte ihren Namen nicht annehmen: %1</translation>
    </message>
</context>
<context>
    <name>AudioFiles</name>
    <message>
        <source>an empty name pattern</source>
        <translation>ein leeres Namensmuster</translation>
    </message>
    <message>
        <source>%1: a pattern matches names within a folder, without /</source>
        <translation>%1: ein Muster passt auf Namen in einem Ordner, ohne /</translation>
    </message>
</context>
<context>
    <name>AudioLength</name>
    <message>
        <source>it holds %1 bytes, its header states %2</source>
        <translation>sie enthält %1 Bytes, ihr Kopf nennt %2</translation>
    </message>
    <message>
        <source>it cannot be opened to be decoded</source>
        <translation>sie lässt sich zum Dekodieren nicht öffnen</translation>
    </message>
    <message>
        <source>decoding it failed</source>
        <translation>das Dekodieren schlug fehl</translation>
    </message>
    <message>
        <source>it decodes to %1 s, its header states %2 s</source>
        <translation>sie ergibt dekodiert %1 s, ihr Kopf nennt %2 s</translation>
    </message>
    <message>
        <source>SoX has no reader for .%1 files</source>
        <translation>SoX kann keine .%1-Dateien lesen</translation>
    </message>
    <message>
        <source>it cannot be opened to be measured</source>
        <translation>sie kann zum Messen nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>Batch</name>
    <message>
        <source>%1 exists</source>
        <translation>%1 existiert</translation>
    </message>
    <message>
        <source>Cancelled before it started</source>
        <translation>Abgebrochen, bevor sie begann</translation>
    </message>
    <message>
        <source>Not started: SoX was not found</source>
        <translation>Nicht begonnen: SoX wurde nicht gefunden</translation>
    </message>
    <message>
        <source>Not started: the program&apos;s worker process could not be started</source>
        <translation>Nicht begonnen: der Arbeitsprozess des Programms konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>%1 cannot be made: %2 is not a folder</source>
        <translation>%1 lässt sich nicht anlegen: %2 ist kein Ordner</translation>
    </message>
    <message>
        <source>cannot write to the output folder %1</source>
        <translation>in den Ausgabeordner %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1 cannot be made: cannot write to %2</source>
        <translation>%1 lässt sich nicht anlegen: in %2 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>an added folder of the same name holds a file of the same path: a sync keeps the first</source>
        <translation>ein hinzugefügter Ordner gleichen Namens enthält eine Datei mit demselben Pfad: ein Abgleich behält die erste</translation>
    </message>
    <message>
        <source>%1 was changed since it was made: it is kept as it is, and the new output is %2</source>
        <translation>%1 wurde seit dem Erstellen geändert: sie bleibt, wie sie ist, und die neue Ausgabe ist %2</translation>
    </message>
    <message>
        <source>the output made before, %1, was kept: %2</source>
        <translation>die zuvor erstellte Ausgabe %1 wurde behalten: %2</translation>
    </message>
    <message>
        <source>not removed: the sync did not end</source>
        <translation>nicht entfernt: der Abgleich wurde nicht beendet</translation>
    </message>
</context>
<context>
    <name>BatchPresenter</name>
    <message>
        <source>Converting to %1</source>
        <translation>Wird umgewandelt nach %1</translation>
    </message>
    <message>
        <source>%1
Renamed: the output would have replaced its input</source>
        <translation>%1
Umbenannt: Die Ausgabe hätte ihre Eingabe ersetzt</translation>
    </message>
    <message>
        <source>%1
Warnings:
%2</source>
        <translation>%1
Warnungen:
%2</translation>
    </message>
    <message>
        <source>Skipped: %1 exists</source>
        <translation>Übersprungen: %1 existiert</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>Finished.</source>
        <translation>Fertig.</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Unchanged since it was synced: %1</source>
        <translation>Unverändert seit dem Abgleich: %1</translation>
    </message>
    <message>
        <source>Removed %1: its input is gone</source>
        <translation>%1 entfernt: die Eingabe gibt es nicht mehr</translation>
    </message>
    <message>
        <source>Kept %1: %2</source>
        <translation>%1 behalten: %2</translation>
    </message>
    <message>
        <source>%1 was not removed: %2</source>
        <translation>%1 wurde nicht entfernt: %2</translation>
    </message>
</context>
<context>
    <name>BatchRun</name>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>album gain not written: %1</source>
        <translation>Albumpegel nicht geschrieben: %1</translation>
    </message>
</context>
<context>
    <name>BatchWords</name>
    <message>
        <source>Removed 1 file left by an earlier run that stopped</source>
        <translation>1 Datei entfernt, die ein abgebrochener früherer Lauf hinterlassen hatte</translation>
    </message>
    <message>
        <source>Removed %1 files left by an earlier run that stopped</source>
        <translation>%1 Dateien entfernt, die ein abgebrochener früherer Lauf hinterlassen hatte</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files</source>
        <translation>
            <numerusform>%1 von %n Datei</numerusform>
            <numerusform>%1 von %n Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n converted</source>
        <translation>
            <numerusform>%n umgewandelt</numerusform>
            <numerusform>%n umgewandelt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> (%n with warnings)</source>
        <translation>
            <numerusform> (%n mit Warnungen)</numerusform>
            <numerusform> (%n mit Warnungen)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n failed</source>
        <translation>
            <numerusform>, %n fehlgeschlagen</numerusform>
            <numerusform>, %n fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n skipped</source>
        <translation>
            <numerusform>, %n übersprungen</numerusform>
            <numerusform>, %n übersprungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n refused</source>
        <translation>
            <numerusform>, %n abgelehnt</numerusform>
            <numerusform>, %n abgelehnt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n left out</source>
        <translation>
            <numerusform>, %n ausgelassen</numerusform>
            <numerusform>, %n ausgelassen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n cancelled</source>
        <translation>
            <numerusform>, %n abgebrochen</numerusform>
            <numerusform>, %n abgebrochen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n not started</source>
        <translation>
            <numerusform>, %n nicht begonnen</numerusform>
            <numerusform>, %n nicht begonnen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n unchanged</source>
        <translation>
            <numerusform>, %n unverändert</numerusform>
            <numerusform>, %n unverändert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n removed</source>
        <translation>
            <numerusform>, %n entfernt</numerusform>
            <numerusform>, %n entfernt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n kept</source>
        <translation>
            <numerusform>, %n behalten</numerusform>
            <numerusform>, %n behalten</numerusform>
        </translation>
    </message>
    <message>
        <source> in %1 s</source>
        <translation> in %1 s</translation>
    </message>
    <message>
        <source>Cancelled: %1</source>
        <translation>Abgebrochen: %1</translation>
    </message>
    <message>
        <source>%1 to convert, %2 would fail, %3 unchanged, %4 to remove, %5 kept, %6 refused (dry run)</source>
        <translation>%1 umzuwandeln, %2 würden scheitern, %3 unverändert, %4 zu entfernen, %5 behalten, %6 abgelehnt (Probelauf)</translation>
    </message>
    <message>
        <source>%1 to convert, %2 unchanged, %3 to remove, %4 kept, %5 refused (dry run)</source>
        <translation>%1 umzuwandeln, %2 unverändert, %3 zu entfernen, %4 behalten, %5 abgelehnt (Probelauf)</translation>
    </message>
    <message>
        <source>%1 to convert, %2 would fail, %3 skipped, %4 refused (dry run)</source>
        <translation>%1 umzuwandeln, %2 würden scheitern, %3 übersprungen, %4 abgelehnt (Probelauf)</translation>
    </message>
    <message>
        <source>%1 to convert, %2 skipped, %3 refused (dry run)</source>
        <translation>%1 umzuwandeln, %2 übersprungen, %3 abgelehnt (Probelauf)</translation>
    </message>
</context>
<context>
    <name>ChoiceControls</name>
    <message>
        <source>%1: “%2” is not a sample rate</source>
        <translation>%1: „%2“ ist keine Abtastrate</translation>
    </message>
    <message>
        <source>Give a positive number of samples per second, such as 44100 or 44.1k, or turn the sample rate off.</source>
        <translation>Geben Sie eine positive Zahl von Samples je Sekunde an, etwa 44100 oder 44.1k, oder schalten Sie die Abtastrate aus.</translation>
    </message>
    <message>
        <source>%1: “%2” is not a number</source>
        <translation>%1: „%2“ ist keine Zahl</translation>
    </message>
    <message>
        <source>Give a factor such as 0.5 or 2, or leave the field empty.</source>
        <translation>Geben Sie einen Faktor wie 0.5 oder 2 an, oder lassen Sie das Feld leer.</translation>
    </message>
    <message>
        <source>%1 “%2”</source>
        <translation>%1 „%2“</translation>
    </message>
    <message>
        <source>A sync keeps an output folder</source>
        <translation>Ein Abgleich hält einen Ausgabeordner aktuell</translation>
    </message>
    <message>
        <source>Choose where outputs go in the output folder, or another choice than keeping the folder in sync.</source>
        <translation>Wählen Sie einen Speicherort im Ausgabeordner oder eine andere Wahl als den Abgleich des Ordners.</translation>
    </message>
    <message>
        <source>A sync cannot write ReplayGain tags</source>
        <translation>Ein Abgleich kann keine ReplayGain-Tags setzen</translation>
    </message>
    <message>
        <source>Album gains are written into outputs after they are made, which a later sync would take for changes made by hand. Turn off Write ReplayGain tags, or choose another choice than keeping the folder in sync.</source>
        <translation>Album-Gains werden nach dem Erstellen in die Ausgaben geschrieben, was ein späterer Abgleich für Änderungen von Hand hielte. Schalten Sie „ReplayGain-Tags setzen“ aus oder wählen Sie eine andere Wahl als den Abgleich des Ordners.</translation>
    </message>
    <message>
        <source>Lossy files copied as they are keep their loudness and tags</source>
        <translation>Unverändert übernommene verlustbehaftete Dateien behalten ihre Lautheit und ihre Tags</translation>
    </message>
    <message>
        <source>Turn off Copy lossy files as they are, or the ReplayGain tags and normalisation.</source>
        <translation>Schalten Sie „Verlustbehaftete kopieren“ aus, oder die ReplayGain-Tags und die Normalisierung.</translation>
    </message>
    <message>
        <source>Also copy: %1</source>
        <translation>Mitkopieren: %1</translation>
    </message>
    <message>
        <source>Give names or patterns such as cover.jpg or *.cue, apart by spaces.</source>
        <translation>Geben Sie Namen oder Muster wie cover.jpg oder *.cue an, durch Leerzeichen getrennt.</translation>
    </message>
</context>
<context>
    <name>CliBatch</name>
    <message>
        <source>skip: %1 exists</source>
        <translation>überspringen: %1 existiert</translation>
    </message>
    <message>
        <source>replace %1</source>
        <translation>%1 ersetzen</translation>
    </message>
    <message>
        <source>converted: %1 -&gt; %2</source>
        <translation>umgewandelt: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>skipped: %1: %2</source>
        <translation>übersprungen: %1: %2</translation>
    </message>
    <message>
        <source>failed: %1: %2</source>
        <translation>fehlgeschlagen: %1: %2</translation>
    </message>
    <message>
        <source>  warning: %1</source>
        <translation>  Warnung: %1</translation>
    </message>
    <message>
        <source>SoX was not found: install sox, or put it on the PATH</source>
        <translation>SoX wurde nicht gefunden: Installieren Sie sox oder nehmen Sie es in den PATH auf</translation>
    </message>
    <message>
        <source>the worker program %1 was not found</source>
        <translation>das Arbeitsprogramm %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>cannot read the list %1</source>
        <translation>die Liste %1 lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>could not be read</source>
        <translation>konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>a playlist; playlists are not converted</source>
        <translation>eine Wiedergabeliste; Wiedergabelisten werden nicht umgewandelt</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>keine solche Datei</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine normale Datei</translation>
    </message>
    <message>
        <source>refused: %1: %2</source>
        <translation>abgelehnt: %1: %2</translation>
    </message>
    <message>
        <source>left out: %1: %2</source>
        <translation>ausgelassen: %1: %2</translation>
    </message>
    <message>
        <source>the output folder %1 could not be made</source>
        <translation>der Ausgabeordner %1 konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>cannot write to standard output; stopping</source>
        <translation>die Standardausgabe ist nicht beschreibbar; Abbruch</translation>
    </message>
    <message>
        <source>not started: %1: %2</source>
        <translation>nicht gestartet: %1: %2</translation>
    </message>
    <message>
        <source>the output folder; what is in it is taken for outputs</source>
        <translation>der Ausgabeordner; was darin liegt, gilt als Ausgabe</translation>
    </message>
    <message>
        <source>would fail: %1: %2</source>
        <translation>würde scheitern: %1: %2</translation>
    </message>
    <message>
        <source>would remove: %1 (its input %2 is gone)</source>
        <translation>würde entfernen: %1 (die Eingabe %2 gibt es nicht mehr)</translation>
    </message>
    <message>
        <source>removed: %1 (its input %2 is gone)</source>
        <translation>entfernt: %1 (die Eingabe %2 gibt es nicht mehr)</translation>
    </message>
    <message>
        <source>kept: %1: %2</source>
        <translation>behalten: %1: %2</translation>
    </message>
    <message>
        <source>warning: %1; the next sync finds what this one made</source>
        <translation>Warnung: %1; der nächste Abgleich findet, was dieser erstellt hat</translation>
    </message>
    <message>
        <source>%1, track %2</source>
        <translation>%1, Titel %2</translation>
    </message>
</context>
<context>
    <name>CliOptions</name>
    <message>
        <source>--%1 takes one of: %2</source>
        <translation>--%1 nimmt einen dieser Werte: %2</translation>
    </message>
    <message>
        <source>Converts audio files and folders (walked for audio files at any depth) with SoX, by the same rules as the Batch Converter window.
Output types: %1</source>
        <translation>Wandelt Audiodateien und Ordner (in jeder Tiefe nach Audiodateien durchsucht) mit SoX um, nach denselben Regeln wie das Fenster von Batch Converter.
Ausgabetypen: %1</translation>
    </message>
    <message>
        <source>Audio files and folders.</source>
        <translation>Audiodateien und Ordner.</translation>
    </message>
    <message>
        <source>The output folder (made if missing).</source>
        <translation>Der Ausgabeordner (wird angelegt, wenn er fehlt).</translation>
    </message>
    <message>
        <source>Output type (default: wav).</source>
        <translation>Ausgabetyp (Vorgabe: wav).</translation>
    </message>
    <message>
        <source>Output encoding.</source>
        <translation>Kodierung der Ausgabe.</translation>
    </message>
    <message>
        <source>Output sample size.</source>
        <translation>Samplegröße der Ausgabe.</translation>
    </message>
    <message>
        <source>Output sample rate.</source>
        <translation>Abtastrate der Ausgabe.</translation>
    </message>
    <message>
        <source>Input type.</source>
        <translation>Eingabetyp.</translation>
    </message>
    <message>
        <source>Input encoding.</source>
        <translation>Kodierung der Eingabe.</translation>
    </message>
    <message>
        <source>Input sample size.</source>
        <translation>Samplegröße der Eingabe.</translation>
    </message>
    <message>
        <source>Input sample rate.</source>
        <translation>Abtastrate der Eingabe.</translation>
    </message>
    <message>
        <source>Volume factor.</source>
        <translation>Lautstärkefaktor.</translation>
    </message>
    <message>
        <source>Channels: 1, 2 or 4.</source>
        <translation>Kanäle: 1, 2 oder 4.</translation>
    </message>
    <message>
        <source>Keep the folder structure below the output folder.</source>
        <translation>Die Ordnerstruktur unterhalb des Ausgabeordners beibehalten.</translation>
    </message>
    <message>
        <source>Write each output next to its input.</source>
        <translation>Jede Ausgabe neben ihre Eingabe schreiben.</translation>
    </message>
    <message>
        <source>Do not copy tags and pictures to the outputs.</source>
        <translation>Tags und Bilder nicht in die Ausgaben übernehmen.</translation>
    </message>
    <message>
        <source>Conversions at once (default: all cores).</source>
        <translation>Gleichzeitige Umwandlungen (Vorgabe: alle Kerne).</translation>
    </message>
    <message>
        <source>SoX&apos;s report of each file.</source>
        <translation>Der Bericht von SoX zu jeder Datei.</translation>
    </message>
    <message>
        <source>Print what would be done; convert nothing.</source>
        <translation>Ausgeben, was getan würde; nichts umwandeln.</translation>
    </message>
    <message>
        <source>no INPUT given</source>
        <translation>keine EINGABE angegeben</translation>
    </message>
    <message>
        <source>no output folder given (-o FOLDER)</source>
        <translation>kein Ausgabeordner angegeben (-o ORDNER)</translation>
    </message>
    <message>
        <source>--type takes one of: %1</source>
        <translation>--type nimmt einen dieser Werte: %1</translation>
    </message>
    <message>
        <source>--keep-structure and --beside-input exclude each other</source>
        <translation>--keep-structure und --beside-input schließen einander aus</translation>
    </message>
    <message>
        <source>--jobs takes a positive number</source>
        <translation>--jobs nimmt eine positive Zahl</translation>
    </message>
    <message>
        <source>Usage: batch-converter-cli [options] INPUT... -o OUTPUT_FOLDER (see --help)</source>
        <translation>Aufruf: batch-converter-cli [Optionen] INPUT... -o AUSGABEORDNER (siehe --help)</translation>
    </message>
    <message>
        <source>Decode every output in full before it takes its name, not only where the disk ran short or failed a write.</source>
        <translation>Jede Ausgabe vollständig dekodieren, bevor sie ihren Namen bekommt, nicht nur wo der Platz knapp wurde oder ein Schreiben fehlschlug.</translation>
    </message>
    <message>
        <source>--%1 has no choices for this output type</source>
        <translation>--%1 hat für diesen Ausgabetyp keine Auswahl</translation>
    </message>
    <message>
        <source>Quality for the type, one of (kbit/s or a variable level for MP3): %1.</source>
        <translation>Qualität für den Typ, einer dieser Werte (kbit/s oder eine variable Stufe bei MP3): %1.</translation>
    </message>
    <message>
        <source>One JSON object per input, and a summary.</source>
        <translation>Ein JSON-Objekt je Eingabe und eine Zusammenfassung.</translation>
    </message>
    <message>
        <source>Also convert the files and folders named in FILE, one a line (- for standard input).</source>
        <translation>Auch die in DATEI genannten Dateien und Ordner umwandeln, einer je Zeile (- für die Standardeingabe).</translation>
    </message>
    <message>
        <source>The names in --files-from end with NUL, as find -print0 writes them.</source>
        <translation>Die Namen in --files-from enden mit NUL, wie find -print0 sie schreibt.</translation>
    </message>
    <message>
        <source>Convert only shard K of N: N runs over the same inputs, on one machine or many, share them out without overlap.</source>
        <translation>Nur Teil K von N umwandeln: N Läufe über dieselben Eingaben, auf einem Rechner oder vielen, teilen sie ohne Überschneidung auf.</translation>
    </message>
    <message>
        <source>--null needs --files-from</source>
        <translation>--null braucht --files-from</translation>
    </message>
    <message>
        <source>--beside-input and -o exclude each other</source>
        <translation>--beside-input und -o schließen einander aus</translation>
    </message>
    <message>
        <source>--shard takes K/N, with K from 1 to N</source>
        <translation>--shard nimmt K/N, mit K von 1 bis N</translation>
    </message>
    <message>
        <source>--input-type: SoX reads no type named %1</source>
        <translation>--input-type: SoX liest keinen Typ namens %1</translation>
    </message>
    <message>
        <source>--volume takes a finite number</source>
        <translation>--volume nimmt eine endliche Zahl</translation>
    </message>
    <message>
        <source>Name outputs from their tags, in the output folder, by PATTERN (&quot;/&quot; makes folders): %1.</source>
        <translation>Ausgaben nach ihren Tags benennen, im Ausgabeordner, nach PATTERN („/“ legt Ordner an): %1.</translation>
    </message>
    <message>
        <source>--type %1 needs %2, which is not installed (package %3)</source>
        <translation>--type %1 braucht %2, das nicht installiert ist (Paket %3)</translation>
    </message>
    <message>
        <source>--names excludes --keep-structure and --beside-input</source>
        <translation>--names schließt --keep-structure und --beside-input aus</translation>
    </message>
    <message>
        <source>--%1 takes a positive number up to 768000, optionally followed by k</source>
        <translation>--%1 nimmt eine positive Zahl bis 768000, wahlweise gefolgt von k</translation>
    </message>
    <message>
        <source>Print the completion script of SHELL (%1) and exit.</source>
        <translation>Das Vervollständigungsskript für SHELL (%1) ausgeben und beenden.</translation>
    </message>
    <message>
        <source>--completion takes one of: %1</source>
        <translation>--completion nimmt einen dieser Werte: %1</translation>
    </message>
    <message>
        <source>Write ReplayGain tags: each output&apos;s track gain and peak, measured from the samples it was converted to, and its album&apos;s (R128_TRACK_GAIN and R128_ALBUM_GAIN in Opus).</source>
        <translation>ReplayGain-Tags schreiben: Titelpegel und -spitze jeder Ausgabe, gemessen an den Samples, in die sie umgewandelt wurde, und die ihres Albums (R128_TRACK_GAIN und R128_ALBUM_GAIN in Opus).</translation>
    </message>
    <message>
        <source>What makes an album for --replaygain: folder (the inputs of one folder, the default) or tag (the same album and album artist tags).</source>
        <translation>Was für --replaygain ein Album ist: folder (die Eingaben eines Ordners, die Voreinstellung) oder tag (dieselben Album- und Albuminterpret-Tags).</translation>
    </message>
    <message>
        <source>Bring each output to LUFS integrated loudness (%1 to %2), its true peak at most %3 dBTP, measured in a pass before the conversion.</source>
        <translation>Jede Ausgabe auf LUFS integrierte Lautheit bringen (%1 bis %2), ihre echte Spitze höchstens %3 dBTP, gemessen in einem Durchgang vor der Umwandlung.</translation>
    </message>
    <message>
        <source>--album-by takes folder or tag</source>
        <translation>--album-by nimmt folder oder tag</translation>
    </message>
    <message>
        <source>--album-by needs --replaygain</source>
        <translation>--album-by braucht --replaygain</translation>
    </message>
    <message>
        <source>--normalize takes a loudness from %1 to %2 (LUFS)</source>
        <translation>--normalize nimmt eine Lautheit von %1 bis %2 (LUFS)</translation>
    </message>
    <message>
        <source>Stop a conversion whose programs read and write nothing for S seconds, and fail its file (default: 60).</source>
        <translation>Eine Umwandlung abbrechen, deren Programme S Sekunden lang nichts lesen und nichts schreiben, und ihre Datei als gescheitert melden (Vorgabe: 60).</translation>
    </message>
    <message>
        <source>--stall-limit takes a number of seconds from 1 to 86400</source>
        <translation>--stall-limit erwartet eine Zahl von Sekunden von 1 bis 86400</translation>
    </message>
    <message>
        <source>When an output name is taken: rename, skip or replace; sync is --sync.</source>
        <translation>Wenn ein Ausgabename vergeben ist: rename (umbenennen), skip (überspringen) oder replace (ersetzen); sync ist --sync.</translation>
    </message>
    <message>
        <source>Keep the output folder a copy of the inputs: convert what is new or changed, leave what is unchanged, remove the outputs of inputs that are gone (a manifest in the folder says what it made).</source>
        <translation>Den Ausgabeordner als Kopie der Eingaben aktuell halten: Neues oder Geändertes umwandeln, Unverändertes lassen, die Ausgaben nicht mehr vorhandener Eingaben entfernen (ein Verzeichnis im Ordner hält fest, was erstellt wurde).</translation>
    </message>
    <message>
        <source>With --sync, also compare the content of inputs whose size and time are as recorded.</source>
        <translation>Mit --sync auch den Inhalt der Eingaben vergleichen, deren Größe und Zeit wie verzeichnet sind.</translation>
    </message>
    <message>
        <source>Copy a lossy input (MP3, Ogg Vorbis, Opus, AAC, WMA) as it is where the output type is lossy too.</source>
        <translation>Eine verlustbehaftete Eingabe (MP3, Ogg Vorbis, Opus, AAC, WMA) unverändert kopieren, wenn auch der Ausgabetyp verlustbehaftet ist.</translation>
    </message>
    <message>
        <source>Also copy the other files of each input&apos;s folder whose names match GLOB (cover.jpg, *.cue; letter case aside); may be given more than once.</source>
        <translation>Auch die anderen Dateien im Ordner jeder Eingabe kopieren, deren Namen auf GLOB passen (cover.jpg, *.cue; ohne Rücksicht auf Groß- und Kleinschreibung); mehrfach angebbar.</translation>
    </message>
    <message>
        <source>--existing takes rename, skip, replace or sync</source>
        <translation>--existing nimmt rename, skip, replace oder sync</translation>
    </message>
    <message>
        <source>--sync keeps an output folder: it excludes --beside-input</source>
        <translation>--sync hält einen Ausgabeordner aktuell: es schließt --beside-input aus</translation>
    </message>
    <message>
        <source>--sync decides what is made again by itself: it excludes --existing</source>
        <translation>--sync entscheidet selbst, was neu erstellt wird: es schließt --existing aus</translation>
    </message>
    <message>
        <source>--sync keeps outputs as they were made: it excludes --replaygain</source>
        <translation>--sync hält die Ausgaben so, wie sie gemacht wurden: es schließt --replaygain aus</translation>
    </message>
    <message>
        <source>--checksum needs --sync</source>
        <translation>--checksum braucht --sync</translation>
    </message>
    <message>
        <source>--copy-lossy copies files as they are: it excludes --replaygain and --normalize where the output type is lossy</source>
        <translation>--copy-lossy kopiert Dateien unverändert: es schließt --replaygain und --normalize aus, wo der Ausgabetyp verlustbehaftet ist</translation>
    </message>
    <message>
        <source>For portable players and car stereos: names a FAT or exFAT card takes, MP3 tags as ID3v2.3, covers of at most 600 px in JPEG, one value per tag field.</source>
        <translation>Für tragbare Player und Autoradios: Namen, die eine FAT- oder exFAT-Karte annimmt, MP3-Tags als ID3v2.3, Cover von höchstens 600 px als JPEG, ein Wert je Tag-Feld.</translation>
    </message>
    <message>
        <source>Convert an album with a CUE sheet (beside it or inside a FLAC) whole, not cut into its tracks.</source>
        <translation>Ein Album mit CUE-Sheet (daneben oder in einer FLAC-Datei) als Ganzes umwandeln, nicht in seine Titel geschnitten.</translation>
    </message>
</context>
<context>
    <name>ConsoleText</name>
    <message>
        <source>[Earlier output was trimmed.]</source>
        <translation>[Ältere Ausgaben wurden gekürzt.]</translation>
    </message>
</context>
<context>
    <name>CueSheets</name>
    <message>
        <source>the CUE sheet&apos;s track %1 starts at %2 s, out of order or past the end (%3 s)</source>
        <translation>Titel %1 des CUE-Sheets beginnt bei %2 s, außer der Reihe oder nach dem Ende (%3 s)</translation>
    </message>
    <message>
        <source>the CUE sheet cannot be read</source>
        <translation>das CUE-Sheet lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>the CUE sheet cannot be read: %1</source>
        <translation>das CUE-Sheet lässt sich nicht lesen: %1</translation>
    </message>
    <message>
        <source>the CUE sheet holds no track</source>
        <translation>das CUE-Sheet enthält keinen Titel</translation>
    </message>
    <message>
        <source>the CUE sheet&apos;s track %1 cannot be read</source>
        <translation>Titel %1 des CUE-Sheets lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>the CUE sheet names more than one audio file</source>
        <translation>das CUE-Sheet nennt mehr als eine Audiodatei</translation>
    </message>
    <message>
        <source>the CUE sheet&apos;s track %1 is not audio</source>
        <translation>Titel %1 des CUE-Sheets ist kein Audio</translation>
    </message>
    <message>
        <source>the CUE sheet&apos;s track %1 has no INDEX 01</source>
        <translation>Titel %1 des CUE-Sheets hat kein INDEX 01</translation>
    </message>
    <message>
        <source>its length cannot be read, so its CUE sheet cannot cut it</source>
        <translation>ihre Länge lässt sich nicht lesen, daher kann ihr CUE-Sheet sie nicht schneiden</translation>
    </message>
</context>
<context>
    <name>CueTrack</name>
    <message>
        <source>Track %1</source>
        <translation>Titel %1</translation>
    </message>
</context>
<context>
    <name>FileLoudness</name>
    <message>
        <source>it cannot be opened to be measured</source>
        <translation>sie kann zum Messen nicht geöffnet werden</translation>
    </message>
    <message>
        <source>decoding it failed</source>
        <translation>das Dekodieren schlug fehl</translation>
    </message>
</context>
<context>
    <name>FileTableModel</name>
    <message>
        <source>Converting, %1%</source>
        <translation>Wird umgewandelt, %1 %</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Wird umgewandelt</translation>
    </message>
    <message>
        <source>Converted</source>
        <translation>Umgewandelt</translation>
    </message>
    <message>
        <source>Converted with warnings</source>
        <translation>Mit Warnungen umgewandelt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 — %2%</source>
        <translation>%1 — %2 %</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Warnungen</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>Nicht gestartet</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Übersprungen</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>The result of each file&apos;s last conversion. The icon: a triangle while it converts, a tick once converted, a warning sign when converted with warnings, a red sign when it failed, a square when cancelled, a stop sign when not started, a skip arrow when skipped.</source>
        <translation>Das Ergebnis der letzten Umwandlung jeder Datei. Das Symbol: ein Dreieck während der Umwandlung, ein Haken nach der Umwandlung, ein Warnzeichen bei Umwandlung mit Warnungen, ein rotes Zeichen bei einem Fehlschlag, ein Quadrat nach einem Abbruch, ein Stoppschild, wenn sie nicht gestartet wurde, ein Sprungpfeil, wenn sie übersprungen wurde.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>Wird geprüft</translation>
    </message>
    <message>
        <source>Planned</source>
        <translation>Geplant</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Left out</source>
        <translation>Ausgelassen</translation>
    </message>
    <message>
        <source>Unchanged</source>
        <translation>Unverändert</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>Kept</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Track %1 of %2</source>
        <translation>Titel %1 von %2</translation>
    </message>
</context>
<context>
    <name>FileTableView</name>
    <message>
        <source>Drop files or folders here, or use Add Files… / Add Folder…</source>
        <translation>Dateien oder Ordner hier ablegen oder „Dateien hinzufügen …“ / „Ordner hinzufügen …“ verwenden</translation>
    </message>
    <message>
        <source>No file has a problem. Edit › Show Only Problems shows every file again.</source>
        <translation>Keine Datei hat ein Problem. Bearbeiten › Nur Probleme zeigen zeigt wieder alle Dateien.</translation>
    </message>
</context>
<context>
    <name>FlacCheck</name>
    <message>
        <source>it cannot be decoded</source>
        <translation>sie lässt sich nicht dekodieren</translation>
    </message>
    <message>
        <source>it cannot be opened to be decoded</source>
        <translation>sie lässt sich zum Dekodieren nicht öffnen</translation>
    </message>
    <message>
        <source>decoding it failed: %1</source>
        <translation>das Dekodieren schlug fehl: %1</translation>
    </message>
    <message>
        <source>decoding it failed</source>
        <translation>das Dekodieren schlug fehl</translation>
    </message>
    <message>
        <source>it decodes to %1 samples, its header states %2</source>
        <translation>sie ergibt dekodiert %1 Samples, ihr Kopf nennt %2</translation>
    </message>
    <message>
        <source>the MD5 of its audio differs from the one it states</source>
        <translation>die MD5-Summe ihres Tons weicht von der angegebenen ab</translation>
    </message>
</context>
<context>
    <name>GainRules</name>
    <message>
        <source>no ReplayGain written: it is silent (below %1 LUFS)</source>
        <translation>kein ReplayGain geschrieben: sie ist still (unter %1 LUFS)</translation>
    </message>
    <message>
        <source>no ReplayGain written: %1</source>
        <translation>kein ReplayGain geschrieben: %1</translation>
    </message>
    <message>
        <source>album gain dropped: the conversion changed the loudness</source>
        <translation>Albumpegel entfernt: die Umwandlung hat die Lautheit verändert</translation>
    </message>
    <message>
        <source>gain tags dropped: the conversion changed the loudness</source>
        <translation>Pegel-Tags entfernt: die Umwandlung hat die Lautheit verändert</translation>
    </message>
</context>
<context>
    <name>GainTags</name>
    <message>
        <source>the file could not be opened for its gain tags</source>
        <translation>die Datei konnte für ihre Pegel-Tags nicht geöffnet werden</translation>
    </message>
    <message>
        <source>the gain tags could not be written</source>
        <translation>die Pegel-Tags konnten nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>InputFacts</name>
    <message>
        <source>its header is not one SoX reads</source>
        <translation>SoX kann ihren Kopf nicht lesen</translation>
    </message>
</context>
<context>
    <name>InputListEditor</name>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>A file of the running batch stays in the list until it has ended; Cancel stops the batch</source>
        <translation>Eine Datei des laufenden Stapels bleibt in der Liste, bis sie fertig ist; Abbrechen beendet den Stapel</translation>
    </message>
    <message>
        <source>No file failed or converted with warnings</source>
        <translation>Keine Datei ist fehlgeschlagen oder mit Warnungen umgewandelt</translation>
    </message>
</context>
<context>
    <name>InputProblems</name>
    <message>
        <source>reading its header ended the worker that read it</source>
        <translation>das Lesen ihres Kopfes beendete den Arbeitsprozess, der sie las</translation>
    </message>
</context>
<context>
    <name>InputReaders</name>
    <message>
        <source>it cannot be opened</source>
        <translation>sie lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>SoX cannot read it: %1</source>
        <translation>SoX kann sie nicht lesen: %1</translation>
    </message>
    <message>
        <source>its header is not one SoX reads</source>
        <translation>SoX kann ihren Kopf nicht lesen</translation>
    </message>
    <message>
        <source>needs %1, which is not installed (package %2)</source>
        <translation>braucht %1, das nicht installiert ist (Paket %2)</translation>
    </message>
    <message>
        <source>it cannot be decoded: the decoder finds no audio in it</source>
        <translation>sie lässt sich nicht dekodieren: der Decoder findet keinen Ton darin</translation>
    </message>
</context>
<context>
    <name>InputSheets</name>
    <message>
        <source>its CUE sheet could not be read: the reader ended on it</source>
        <translation>ihr CUE-Sheet ließ sich nicht lesen: das Lesen brach dabei ab</translation>
    </message>
    <message>
        <source>its CUE sheet could not be read: %1</source>
        <translation>ihr CUE-Sheet ließ sich nicht lesen: %1</translation>
    </message>
</context>
<context>
    <name>Loudness</name>
    <message>
        <source>normalised with a little less gain than %1 LUFS asks, so that its peaks stay below %2 dBTP</source>
        <translation>mit etwas weniger Verstärkung normalisiert, als %1 LUFS verlangen, damit ihre Spitzen unter %2 dBTP bleiben</translation>
    </message>
    <message>
        <source>normalised to %1 LUFS with a limiter, which holds its peaks below %2 dBTP</source>
        <translation>mit einem Begrenzer auf %1 LUFS normalisiert, der ihre Spitzen unter %2 dBTP hält</translation>
    </message>
    <message>
        <source>not normalised: it is silent (below %1 LUFS)</source>
        <translation>nicht normalisiert: sie ist still (unter %1 LUFS)</translation>
    </message>
    <message>
        <source>its loudness came out at %1 LUFS, not %2: its peaks allow no louder</source>
        <translation>ihre Lautheit ist %1 LUFS, nicht %2: ihre Spitzen erlauben es nicht lauter</translation>
    </message>
    <message>
        <source>its loudness came out at %1 LUFS, not %2</source>
        <translation>ihre Lautheit ist %1 LUFS, nicht %2</translation>
    </message>
    <message>
        <source>its true peak reaches %1 dBTP</source>
        <translation>ihre echte Spitze erreicht %1 dBTP</translation>
    </message>
    <message>
        <source>normalised to %1 LUFS with a limiter</source>
        <translation>mit einem Begrenzer auf %1 LUFS normalisiert</translation>
    </message>
    <message>
        <source>normalised with a little less gain than %1 LUFS asks</source>
        <translation>mit etwas weniger Verstärkung normalisiert, als %1 LUFS verlangen</translation>
    </message>
</context>
<context>
    <name>LoudnessControls</name>
    <message>
        <source>&amp;Write ReplayGain tags</source>
        <translation>ReplayGain-Tags set&amp;zen</translation>
    </message>
    <message>
        <source>Albums:</source>
        <translation>Alben:</translation>
    </message>
    <message>
        <source>Normalise to</source>
        <translation>Normalisieren auf</translation>
    </message>
    <message>
        <source>Write ReplayGain tags</source>
        <translation>ReplayGain-Tags setzen</translation>
    </message>
    <message>
        <source>Measure each output&apos;s loudness and write its track and album gain and peak as ReplayGain tags (R128 gains in Opus), so that players can play every file and album equally loud</source>
        <translation>Die Lautheit jeder Ausgabe messen und ihren Titel- und Albumpegel samt Spitze als ReplayGain-Tags schreiben (R128-Pegel in Opus), damit Player jede Datei und jedes Album gleich laut spielen</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>Alben</translation>
    </message>
    <message>
        <source>Which files make one album for the album gain</source>
        <translation>Welche Dateien für den Albumpegel ein Album sind</translation>
    </message>
    <message>
        <source>By folder</source>
        <translation>Nach Ordner</translation>
    </message>
    <message>
        <source>By album tags</source>
        <translation>Nach Album-Tags</translation>
    </message>
    <message>
        <source>Normalise</source>
        <translation>Normalisieren</translation>
    </message>
    <message>
        <source>Bring each output to the same integrated loudness, measured first, with its true peak at most %1 dBTP (a limiter where the gain would clip it)</source>
        <translation>Jede Ausgabe auf dieselbe integrierte Lautheit bringen, zuerst gemessen, mit einer echten Spitze von höchstens %1 dBTP (ein Begrenzer, wo die Verstärkung sie übersteuern würde)</translation>
    </message>
    <message>
        <source>Normalisation target</source>
        <translation>Ziel der Normalisierung</translation>
    </message>
    <message>
        <source> LUFS</source>
        <translation> LUFS</translation>
    </message>
</context>
<context>
    <name>MeterTee</name>
    <message>
        <source>the encoder stopped reading</source>
        <translation>der Encoder hat aufgehört zu lesen</translation>
    </message>
    <message>
        <source>no samples reached the meter</source>
        <translation>keine Samples erreichten die Messung</translation>
    </message>
</context>
<context>
    <name>NameLimits</name>
    <message>
        <source>the output&apos;s name cannot exist: it is %1 bytes long, more than the %2 a path may have</source>
        <translation>den Namen der Ausgabe kann es nicht geben: er ist %1 Bytes lang, mehr als die %2, die ein Pfad haben darf</translation>
    </message>
    <message>
        <source>the output&apos;s name cannot exist: its part &quot;%1…&quot; is %2 bytes long, more than the %3 its file system takes</source>
        <translation>den Namen der Ausgabe kann es nicht geben: sein Teil „%1…“ ist %2 Bytes lang, mehr als die %3, die sein Dateisystem zulässt</translation>
    </message>
</context>
<context>
    <name>OptionWords</name>
    <message>
        <source>Default</source>
        <translation>Vorgabe</translation>
    </message>
    <message>
        <source>Signed integer</source>
        <translation>Ganzzahl mit Vorzeichen</translation>
    </message>
    <message>
        <source>Unsigned integer</source>
        <translation>Ganzzahl ohne Vorzeichen</translation>
    </message>
    <message>
        <source>µ-law</source>
        <translation>µ-law</translation>
    </message>
    <message>
        <source>A-law</source>
        <translation>A-law</translation>
    </message>
    <message>
        <source>MS ADPCM</source>
        <translation>MS ADPCM</translation>
    </message>
    <message>
        <source>IMA ADPCM</source>
        <translation>IMA ADPCM</translation>
    </message>
    <message>
        <source>GSM full rate</source>
        <translation>GSM Full Rate</translation>
    </message>
    <message>
        <source>Floating point</source>
        <translation>Gleitkomma</translation>
    </message>
    <message>
        <source>8-bit</source>
        <translation>8 Bit</translation>
    </message>
    <message>
        <source>16-bit</source>
        <translation>16 Bit</translation>
    </message>
    <message>
        <source>32-bit</source>
        <translation>32 Bit</translation>
    </message>
    <message>
        <source>64-bit</source>
        <translation>64 Bit</translation>
    </message>
    <message>
        <source>Unchanged</source>
        <translation>Unverändert</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Four channels</source>
        <translation>Vier Kanäle</translation>
    </message>
    <message>
        <source>In the output folder</source>
        <translation>Im Ausgabeordner</translation>
    </message>
    <message>
        <source>In the output folder, keeping the folder structure</source>
        <translation>Im Ausgabeordner, mit der Ordnerstruktur</translation>
    </message>
    <message>
        <source>Next to each input file</source>
        <translation>Neben jeder Eingabedatei</translation>
    </message>
    <message>
        <source>Rename the new file</source>
        <translation>Die neue Datei umbenennen</translation>
    </message>
    <message>
        <source>Skip the file</source>
        <translation>Die Datei überspringen</translation>
    </message>
    <message>
        <source>Replace the existing file</source>
        <translation>Die vorhandene Datei ersetzen</translation>
    </message>
    <message>
        <source>64 kbit/s</source>
        <translation>64 kbit/s</translation>
    </message>
    <message>
        <source>96 kbit/s</source>
        <translation>96 kbit/s</translation>
    </message>
    <message>
        <source>128 kbit/s</source>
        <translation>128 kbit/s</translation>
    </message>
    <message>
        <source>160 kbit/s</source>
        <translation>160 kbit/s</translation>
    </message>
    <message>
        <source>192 kbit/s</source>
        <translation>192 kbit/s</translation>
    </message>
    <message>
        <source>256 kbit/s</source>
        <translation>256 kbit/s</translation>
    </message>
    <message>
        <source>320 kbit/s</source>
        <translation>320 kbit/s</translation>
    </message>
    <message>
        <source>Variable, best (V0)</source>
        <translation>Variabel, beste (V0)</translation>
    </message>
    <message>
        <source>Variable, high (V2)</source>
        <translation>Variabel, hoch (V2)</translation>
    </message>
    <message>
        <source>Variable, medium (V4)</source>
        <translation>Variabel, mittel (V4)</translation>
    </message>
    <message>
        <source>Variable, small (V6)</source>
        <translation>Variabel, klein (V6)</translation>
    </message>
    <message>
        <source>Variable, smallest (V9)</source>
        <translation>Variabel, am kleinsten (V9)</translation>
    </message>
    <message>
        <source>Quality -1 (smallest)</source>
        <translation>Qualität -1 (am kleinsten)</translation>
    </message>
    <message>
        <source>Quality 0</source>
        <translation>Qualität 0</translation>
    </message>
    <message>
        <source>Quality 1</source>
        <translation>Qualität 1</translation>
    </message>
    <message>
        <source>Quality 2</source>
        <translation>Qualität 2</translation>
    </message>
    <message>
        <source>Quality 3</source>
        <translation>Qualität 3</translation>
    </message>
    <message>
        <source>Quality 4</source>
        <translation>Qualität 4</translation>
    </message>
    <message>
        <source>Quality 5</source>
        <translation>Qualität 5</translation>
    </message>
    <message>
        <source>Quality 6</source>
        <translation>Qualität 6</translation>
    </message>
    <message>
        <source>Quality 7</source>
        <translation>Qualität 7</translation>
    </message>
    <message>
        <source>Quality 8</source>
        <translation>Qualität 8</translation>
    </message>
    <message>
        <source>Quality 9</source>
        <translation>Qualität 9</translation>
    </message>
    <message>
        <source>Quality 10 (best)</source>
        <translation>Qualität 10 (beste)</translation>
    </message>
    <message>
        <source>Compression 0 (fastest)</source>
        <translation>Kompression 0 (am schnellsten)</translation>
    </message>
    <message>
        <source>Compression 1</source>
        <translation>Kompression 1</translation>
    </message>
    <message>
        <source>Compression 2</source>
        <translation>Kompression 2</translation>
    </message>
    <message>
        <source>Compression 3</source>
        <translation>Kompression 3</translation>
    </message>
    <message>
        <source>Compression 4</source>
        <translation>Kompression 4</translation>
    </message>
    <message>
        <source>Compression 5</source>
        <translation>Kompression 5</translation>
    </message>
    <message>
        <source>Compression 6</source>
        <translation>Kompression 6</translation>
    </message>
    <message>
        <source>Compression 7</source>
        <translation>Kompression 7</translation>
    </message>
    <message>
        <source>Compression 8 (smallest)</source>
        <translation>Kompression 8 (am kleinsten)</translation>
    </message>
    <message>
        <source>24-bit</source>
        <translation>24 Bit</translation>
    </message>
    <message>
        <source>In the output folder, named from tags</source>
        <translation>Im Ausgabeordner, nach Tags benannt</translation>
    </message>
    <message>
        <source>Keep the folder in sync</source>
        <translation>Ordner abgleichen</translation>
    </message>
</context>
<context>
    <name>Pipeline</name>
    <message>
        <source>Opus (.opus)</source>
        <translation>Opus (.opus)</translation>
    </message>
    <message>
        <source>AAC (.m4a)</source>
        <translation>AAC (.m4a)</translation>
    </message>
    <message>
        <source>Apple Lossless (.m4a)</source>
        <translation>Apple Lossless (.m4a)</translation>
    </message>
    <message>
        <source>%1 need %2 (package %3), which is not installed.</source>
        <translation>%1 brauchen %2 (Paket %3), das nicht installiert ist.</translation>
    </message>
    <message>
        <source>Inputs of the types %1 need %2 (package %3), which is not installed.</source>
        <translation>Eingaben der Typen %1 brauchen %2 (Paket %3), das nicht installiert ist.</translation>
    </message>
    <message>
        <source>MP3 (.mp3)</source>
        <translation>MP3 (.mp3)</translation>
    </message>
</context>
<context>
    <name>PlainReason</name>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Not allowed to read or write</source>
        <translation>Lesen oder Schreiben nicht erlaubt</translation>
    </message>
    <message>
        <source>Damaged or incomplete file</source>
        <translation>Beschädigte oder unvollständige Datei</translation>
    </message>
    <message>
        <source>The file changed while it was converted</source>
        <translation>Die Datei hat sich während der Umwandlung geändert</translation>
    </message>
    <message>
        <source>Not an audio file SoX can read</source>
        <translation>Keine Audiodatei, die SoX lesen kann</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
</context>
<context>
    <name>QtDialogs</name>
    <message>
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Audio files (%1)</source>
        <translation>Audiodateien (%1)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Batch finished</source>
        <translation>Stapel fertig</translation>
    </message>
</context>
<context>
    <name>SoxInput</name>
    <message>
        <source>a playlist, which is not converted</source>
        <translation>eine Wiedergabeliste, die nicht umgewandelt wird</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine normale Datei</translation>
    </message>
</context>
<context>
    <name>SoxView</name>
    <message>
        <source>Choose Output Folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Your choices could not be saved: the settings file cannot be written.</source>
        <translation>Ihre Auswahl konnte nicht gespeichert werden: Die Einstellungsdatei ist nicht beschreibbar.</translation>
    </message>
    <message>
        <source>Input File Needed</source>
        <translation>Eingabedatei benötigt</translation>
    </message>
    <message>
        <source>You must specify a file to run SoX on.</source>
        <translation>Geben Sie eine Datei an, auf die SoX angewendet werden soll.</translation>
    </message>
    <message>
        <source>Replace 1 existing file?</source>
        <translation>1 vorhandene Datei ersetzen?</translation>
    </message>
    <message>
        <source>Replace %1 existing files?</source>
        <translation>%1 vorhandene Dateien ersetzen?</translation>
    </message>
    <message>
        <source>Each is replaced only once its new version has been written completely.</source>
        <translation>Jede wird erst ersetzt, wenn ihre neue Fassung vollständig geschrieben ist.</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>The output folder does not exist</source>
        <translation>Der Ausgabeordner existiert nicht</translation>
    </message>
    <message>
        <source>Create %1?</source>
        <translation>%1 anlegen?</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Anlegen</translation>
    </message>
    <message>
        <source>Cannot write to the output folder</source>
        <translation>In den Ausgabeordner kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1 is not a folder this program may write to. Choose another output folder.</source>
        <translation>%1 ist kein Ordner, in den dieses Programm schreiben darf. Wählen Sie einen anderen Ausgabeordner.</translation>
    </message>
    <message>
        <source>Could not open %1: no file manager took it</source>
        <translation>%1 konnte nicht geöffnet werden: kein Dateimanager hat es übernommen</translation>
    </message>
    <message>
        <source>Nothing was started</source>
        <translation>Nichts wurde gestartet</translation>
    </message>
    <message>
        <source>Add a file to see the name it gets</source>
        <translation>Fügen Sie eine Datei hinzu, um ihren Namen zu sehen</translation>
    </message>
    <message>
        <source>For example: %1</source>
        <translation>Zum Beispiel: %1</translation>
    </message>
    <message>
        <source>The names cannot be made</source>
        <translation>Die Namen können nicht gebildet werden</translation>
    </message>
    <message>
        <source>Remembered values that could not be used were dropped: %1</source>
        <translation>Gespeicherte Werte, die sich nicht verwenden ließen, wurden verworfen: %1</translation>
    </message>
    <message>
        <source>The files of %1 were not added</source>
        <translation>Die Dateien von %1 wurden nicht hinzugefügt</translation>
    </message>
    <message>
        <source>%1. Choose another output folder, or save next to each input file, then add the folder again.</source>
        <translation>%1. Wählen Sie einen anderen Ausgabeordner, oder speichern Sie neben jeder Eingabedatei, und fügen Sie den Ordner dann erneut hinzu.</translation>
    </message>
</context>
<context>
    <name>SoxWindow</name>
    <message>
        <source>Batch Converter</source>
        <translation>Batch Converter</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Umzuwandelnde Dateien</translation>
    </message>
    <message>
        <source>Add Files…</source>
        <translation>Dateien hinzufügen …</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Add Folder…</source>
        <translation>Ordner hinzufügen …</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Input format</source>
        <translation>Eingabeformat</translation>
    </message>
    <message>
        <source>&amp;Type:</source>
        <translation>&amp;Typ:</translation>
    </message>
    <message>
        <source>Input type</source>
        <translation>Eingabetyp</translation>
    </message>
    <message>
        <source>The type of the input files; Automatic lets SoX tell from the file</source>
        <translation>Der Typ der Eingabedateien; bei „Automatisch“ erkennt SoX ihn an der Datei</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Input encoding</source>
        <translation>Kodierung der Eingabe</translation>
    </message>
    <message>
        <source>Sample si&amp;ze:</source>
        <translation>Sa&amp;mplegröße:</translation>
    </message>
    <message>
        <source>Input sample size</source>
        <translation>Samplegröße der Eingabe</translation>
    </message>
    <message>
        <source>Sa&amp;mple rate:</source>
        <translation>&amp;Abtastrate:</translation>
    </message>
    <message>
        <source>Set input sample rate</source>
        <translation>Abtastrate der Eingabe festlegen</translation>
    </message>
    <message>
        <source>Input sample rate</source>
        <translation>Abtastrate der Eingabe</translation>
    </message>
    <message>
        <source>Hz, e.g. 44100</source>
        <translation>Hz, z. B. 44100</translation>
    </message>
    <message>
        <source>&amp;Volume:</source>
        <translation>&amp;Lautstärke:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>factor, e.g. 0.5</source>
        <translation>Faktor, z. B. 0.5</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>Ausgabeformat</translation>
    </message>
    <message>
        <source>T&amp;ype:</source>
        <translation>T&amp;yp:</translation>
    </message>
    <message>
        <source>Output type</source>
        <translation>Ausgabetyp</translation>
    </message>
    <message>
        <source>E&amp;ncoding:</source>
        <translation>Kodieru&amp;ng:</translation>
    </message>
    <message>
        <source>Output encoding</source>
        <translation>Kodierung der Ausgabe</translation>
    </message>
    <message>
        <source>Output sample size</source>
        <translation>Samplegröße der Ausgabe</translation>
    </message>
    <message>
        <source>Sample r&amp;ate:</source>
        <translation>Abtast&amp;rate:</translation>
    </message>
    <message>
        <source>Set output sample rate</source>
        <translation>Abtastrate der Ausgabe festlegen</translation>
    </message>
    <message>
        <source>Output sample rate</source>
        <translation>Abtastrate der Ausgabe</translation>
    </message>
    <message>
        <source>Hz, e.g. 48000</source>
        <translation>Hz, z. B. 48000</translation>
    </message>
    <message>
        <source>&amp;Channels:</source>
        <translation>&amp;Kanäle:</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Kanäle</translation>
    </message>
    <message>
        <source>&amp;Quality:</source>
        <translation>&amp;Qualität:</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Bit rate, quality or compression level, for the types that have one</source>
        <translation>Bitrate, Qualität oder Kompressionsstufe, für die Typen, die eine haben</translation>
    </message>
    <message>
        <source>&amp;Output folder:</source>
        <translation>A&amp;usgabeordner:</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wählen …</translation>
    </message>
    <message>
        <source>Choose output folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open output folder</source>
        <translation>Ausgabeordner öffnen</translation>
    </message>
    <message>
        <source>Where outputs go</source>
        <translation>Wohin die Ausgaben kommen</translation>
    </message>
    <message>
        <source>When the output name is taken</source>
        <translation>Wenn der Ausgabename vergeben ist</translation>
    </message>
    <message>
        <source>Verbose output</source>
        <translation>Ausführliche Ausgabe</translation>
    </message>
    <message>
        <source>&amp;Keep tags</source>
        <translation>Ta&amp;gs behalten</translation>
    </message>
    <message>
        <source>Keep tags</source>
        <translation>Tags behalten</translation>
    </message>
    <message>
        <source>Copy each input&apos;s tags and cover pictures to its output</source>
        <translation>Tags und Cover jeder Eingabe in ihre Ausgabe übernehmen</translation>
    </message>
    <message>
        <source>&amp;Parallel conversions:</source>
        <translation>Parallele Um&amp;wandlungen:</translation>
    </message>
    <message>
        <source>Parallel conversions</source>
        <translation>Parallele Umwandlungen</translation>
    </message>
    <message>
        <source>How many files SoX converts at the same time</source>
        <translation>Wie viele Dateien SoX gleichzeitig umwandelt</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>Start&amp;en</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Console</source>
        <translation>Konsole</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Batch</source>
        <translation>&amp;Stapel</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Batch Converter</source>
        <translation>Ü&amp;ber Batch Converter</translation>
    </message>
    <message>
        <source>&amp;Add Files…</source>
        <translation>Dateien &amp;hinzufügen …</translation>
    </message>
    <message>
        <source>&amp;Choose Output Folder…</source>
        <translation>Ausgabeordner &amp;wählen …</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>&amp;Open Output Folder</source>
        <translation>Ausgabeordner ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Verify Every Output</source>
        <translation>Jede Ausgabe &amp;prüfen</translation>
    </message>
    <message>
        <source>Decode every output in full before it takes its name, not only where the disk ran short or failed a write</source>
        <translation>Jede Ausgabe vollständig dekodieren, bevor sie ihren Namen bekommt, nicht nur wo der Platz knapp wurde oder ein Schreiben fehlschlug</translation>
    </message>
    <message>
        <source>Stop the batch and quit?</source>
        <translation>Stapel anhalten und beenden?</translation>
    </message>
    <message>
        <source>The file being converted is not kept; the files converted so far are.</source>
        <translation>Die Datei, die gerade umgewandelt wird, wird nicht behalten; die bisher umgewandelten Dateien bleiben.</translation>
    </message>
    <message>
        <source>Stop and quit</source>
        <translation>Anhalten und beenden</translation>
    </message>
    <message>
        <source>Keep converting</source>
        <translation>Weiter umwandeln</translation>
    </message>
    <message>
        <source>&amp;Input options</source>
        <translation>E&amp;ingabeoptionen</translation>
    </message>
    <message>
        <source>The type, encoding, size, rate and volume of the input files, for files SoX cannot tell by itself</source>
        <translation>Typ, Kodierung, Größe, Rate und Lautstärke der Eingabedateien, für Dateien, die SoX nicht selbst erkennt</translation>
    </message>
    <message>
        <source>Enco&amp;ding:</source>
        <translation>K&amp;odierung:</translation>
    </message>
    <message>
        <source>Samp&amp;le size:</source>
        <translation>Sam&amp;plegröße:</translation>
    </message>
    <message>
        <source>&amp;Save to:</source>
        <translation>Spei&amp;chern in:</translation>
    </message>
    <message>
        <source>If the file e&amp;xists:</source>
        <translation>Wenn die Datei e&amp;xistiert:</translation>
    </message>
    <message>
        <source>Verbose o&amp;utput</source>
        <translation>Aus&amp;führliche Ausgabe</translation>
    </message>
    <message>
        <source>Add &amp;Folder…</source>
        <translation>&amp;Ordner hinzufügen …</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Alles &amp;auswählen</translation>
    </message>
    <message>
        <source>C&amp;lear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Next &amp;Failure</source>
        <translation>Nächster &amp;Fehler</translation>
    </message>
    <message>
        <source>Select the next file that failed or converted with warnings</source>
        <translation>Die nächste Datei auswählen, die fehlschlug oder mit Warnungen umgewandelt wurde</translation>
    </message>
    <message>
        <source>Name pattern</source>
        <translation>Namensmuster</translation>
    </message>
    <message>
        <source>Fields: %1. &quot;/&quot; makes folders.</source>
        <translation>Felder: %1. „/“ legt Ordner an.</translation>
    </message>
    <message>
        <source>Show Only &amp;Problems</source>
        <translation>Nur &amp;Probleme zeigen</translation>
    </message>
    <message>
        <source>Show only the files that failed, were not converted or converted with warnings</source>
        <translation>Nur die Dateien zeigen, die fehlgeschlagen sind, nicht umgewandelt oder mit Warnungen umgewandelt wurden</translation>
    </message>
    <message>
        <source>Names from ta&amp;gs:</source>
        <translation>Namens&amp;vorlage:</translation>
    </message>
    <message>
        <source>Your choice could not be saved: the settings file cannot be written.</source>
        <translation>Ihre Wahl konnte nicht gespeichert werden: die Einstellungsdatei lässt sich nicht schreiben.</translation>
    </message>
    <message>
        <source>Also copy:</source>
        <translation>Mitkopieren:</translation>
    </message>
    <message>
        <source>Other files to copy along</source>
        <translation>Weitere mitzukopierende Dateien</translation>
    </message>
    <message>
        <source>Names of other files of each input&apos;s folder to copy beside its outputs, such as cover.jpg or *.cue; letter case aside</source>
        <translation>Namen weiterer Dateien im Ordner jeder Eingabe, die neben ihre Ausgaben kopiert werden, etwa cover.jpg oder *.cue; ohne Rücksicht auf Groß- und Kleinschreibung</translation>
    </message>
    <message>
        <source>cover.jpg *.cue</source>
        <translation>cover.jpg *.cue</translation>
    </message>
    <message>
        <source>Copy lossy files as they are</source>
        <translation>Verlustbehaftete kopieren</translation>
    </message>
    <message>
        <source>An MP3, Ogg Vorbis, Opus, AAC or WMA input is copied byte for byte where the output type is lossy too, instead of being encoded again</source>
        <translation>Eine MP3-, Ogg-Vorbis-, Opus-, AAC- oder WMA-Eingabe wird Byte für Byte kopiert, wenn auch der Ausgabetyp verlustbehaftet ist, statt erneut kodiert zu werden</translation>
    </message>
    <message>
        <source>Split by CUE sheets</source>
        <translation>Nach CUE-Sheets teilen</translation>
    </message>
    <message>
        <source>An album in one file with a CUE sheet (beside it, of the same name, or inside a FLAC) becomes a file per track; off, or while the folder is kept in sync, it is converted whole</source>
        <translation>Ein Album in einer Datei mit CUE-Sheet (gleichnamig daneben oder in einer FLAC-Datei) wird zu einer Datei je Titel; aus, oder während der Ordner abgeglichen wird, wird es als Ganzes umgewandelt</translation>
    </message>
    <message>
        <source>For &amp;Portable Players and Car Stereos</source>
        <translation>Für &amp;tragbare Player und Autoradios</translation>
    </message>
    <message>
        <source>Names a FAT or exFAT card takes, MP3 tags as ID3v2.3, covers of at most 600 px in JPEG, one value per tag field</source>
        <translation>Namen, die eine FAT- oder exFAT-Karte annimmt, MP3-Tags als ID3v2.3, Cover von höchstens 600 px als JPEG, ein Wert je Tag-Feld</translation>
    </message>
</context>
<context>
    <name>StallLimitMenu</name>
    <message>
        <source>&amp;Give Up on a Stalled File After</source>
        <translation>&amp;Festhängende Datei aufgeben nach</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>A file whose conversion reads and writes nothing for this long fails, and the batch goes on</source>
        <translation>Eine Datei, deren Umwandlung so lange nichts liest und nichts schreibt, scheitert, und der Stapel läuft weiter</translation>
    </message>
</context>
<context>
    <name>SyncLock</name>
    <message>
        <source>cannot make the sync&apos;s lock in %1: %2</source>
        <translation>die Sperre des Abgleichs in %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>another sync into this folder is running</source>
        <translation>ein anderer Abgleich in diesen Ordner läuft</translation>
    </message>
    <message>
        <source>a sync of the whole folder is running</source>
        <translation>ein Abgleich des ganzen Ordners läuft</translation>
    </message>
    <message>
        <source>shard %1 of %2 is synced already</source>
        <translation>Teil %1 von %2 wird bereits abgeglichen</translation>
    </message>
    <message>
        <source>a sync split into another number of shards is running (%1)</source>
        <translation>ein in eine andere Anzahl Teile aufgeteilter Abgleich läuft (%1)</translation>
    </message>
</context>
<context>
    <name>SyncManifest</name>
    <message>
        <source>the sync&apos;s manifest in %1 %2: %3</source>
        <translation>das Verzeichnis des Abgleichs in %1 %2: %3</translation>
    </message>
    <message>
        <source>the sync&apos;s manifest %1 is damaged (%2): nothing was done. Move it away to begin the copy afresh; what it made is then kept as files it did not make</source>
        <translation>das Verzeichnis des Abgleichs %1 ist beschädigt (%2): nichts wurde getan. Verschieben Sie es, um die Kopie neu zu beginnen; was es erstellt hat, bleibt dann als Dateien, die es nicht erstellt hat</translation>
    </message>
    <message>
        <source>Qt&apos;s SQLite driver is not installed (Debian package libqt6sql6-sqlite)</source>
        <translation>Qts SQLite-Treiber ist nicht installiert (Debian-Paket libqt6sql6-sqlite)</translation>
    </message>
    <message>
        <source>the sync&apos;s manifest %1 cannot be opened: %2</source>
        <translation>das Verzeichnis des Abgleichs %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>could not be made</source>
        <translation>konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>the sync&apos;s manifest %1 was made by a newer Batch Converter (its tables&apos; version %2; this one knows %3): nothing was done</source>
        <translation>das Verzeichnis des Abgleichs %1 stammt von einem neueren Batch Converter (Tabellenversion %2; dieser kennt %3): nichts wurde getan</translation>
    </message>
    <message>
        <source>it is not a manifest of this program</source>
        <translation>es ist kein Verzeichnis dieses Programms</translation>
    </message>
    <message>
        <source>the sync&apos;s manifest %1 was made for another output folder, %2: nothing was done. Move it away to begin the copy here afresh</source>
        <translation>das Verzeichnis des Abgleichs %1 wurde für einen anderen Ausgabeordner angelegt, %2: nichts wurde getan. Verschieben Sie es, um die Kopie hier neu zu beginnen</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>could not be opened</source>
        <translation>konnte nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>SyncRemoval</name>
    <message>
        <source>the worker process stopped</source>
        <translation>der Arbeitsprozess endete</translation>
    </message>
</context>
<context>
    <name>SyncSession</name>
    <message>
        <source>waiting: %1</source>
        <translation>Warten: %1</translation>
    </message>
    <message>
        <source>%1: nothing was done</source>
        <translation>%1: nichts wurde getan</translation>
    </message>
    <message>
        <source>its output was gone already</source>
        <translation>ihre Ausgabe gab es schon nicht mehr</translation>
    </message>
    <message>
        <source>it was changed since it was made: it is kept</source>
        <translation>sie wurde seit dem Erstellen geändert: sie bleibt</translation>
    </message>
    <message>
        <source>%1 holds no input now (is it there, mounted?): nothing made from it is removed</source>
        <translation>%1 enthält jetzt keine Eingabe (ist er da, eingehängt?): nichts daraus Erstellte wird entfernt</translation>
    </message>
</context>
<context>
    <name>SystemTrouble</name>
    <message>
        <source>too many files are open on this system</source>
        <translation>auf diesem System sind zu viele Dateien offen</translation>
    </message>
    <message>
        <source>too many open files: the program&apos;s limit of open files is too low</source>
        <translation>zu viele offene Dateien: die Grenze des Programms für offene Dateien ist zu niedrig</translation>
    </message>
    <message>
        <source>the system allows no more processes</source>
        <translation>das System erlaubt keine weiteren Prozesse</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>kein Speicher mehr frei</translation>
    </message>
    <message>
        <source>disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>das Speicherkontingent ist aufgebraucht</translation>
    </message>
</context>
<context>
    <name>TagCopy</name>
    <message>
        <source>its tags could not be read</source>
        <translation>ihre Tags konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>the output could not be opened for its tags</source>
        <translation>die Ausgabe konnte für ihre Tags nicht geöffnet werden</translation>
    </message>
    <message>
        <source>the tags could not be written to the output</source>
        <translation>die Tags konnten nicht in die Ausgabe geschrieben werden</translation>
    </message>
    <message>
        <source>a picture of %1 MB left out: FLAC holds at most 16 MB</source>
        <translation>ein Bild von %1 MB weggelassen: FLAC fasst höchstens 16 MB</translation>
    </message>
    <message>
        <source>a picture left out: it is not readable as an image</source>
        <translation>ein Bild weggelassen: es lässt sich nicht als Bild lesen</translation>
    </message>
</context>
<context>
    <name>TagNaming</name>
    <message>
        <source>Unknown Artist</source>
        <translation>Unbekannter Interpret</translation>
    </message>
    <message>
        <source>Unknown Album</source>
        <translation>Unbekanntes Album</translation>
    </message>
    <message>
        <source>Unknown Title</source>
        <translation>Unbekannter Titel</translation>
    </message>
    <message>
        <source>Unknown Year</source>
        <translation>Unbekanntes Jahr</translation>
    </message>
    <message>
        <source>Unknown Genre</source>
        <translation>Unbekanntes Genre</translation>
    </message>
    <message>
        <source>the name pattern is empty</source>
        <translation>das Namensmuster ist leer</translation>
    </message>
    <message>
        <source>the name pattern has an unknown field %1: use %2</source>
        <translation>das Namensmuster enthält ein unbekanntes Feld %1: möglich sind %2</translation>
    </message>
</context>
<context>
    <name>TaskWrap</name>
    <message>
        <source>SoX was not found: it is neither beside this program nor on PATH. Install it, for example with &quot;sudo apt-get install sox libsox-fmt-all&quot; (Debian, Ubuntu) or &quot;sudo dnf install sox&quot; (Fedora).</source>
        <translation>SoX wurde nicht gefunden: Es liegt weder neben diesem Programm noch im PATH. Installieren Sie es, zum Beispiel mit „sudo apt-get install sox libsox-fmt-all“ (Debian, Ubuntu) oder „sudo dnf install sox“ (Fedora).</translation>
    </message>
    <message>
        <source>Could not start SoX at &quot;%1&quot;: %2. SoX must be installed (Debian packages sox and libsox-fmt-all).</source>
        <translation>SoX unter „%1“ konnte nicht gestartet werden: %2. SoX muss installiert sein (Debian-Pakete sox und libsox-fmt-all).</translation>
    </message>
    <message numerus="yes">
        <source>
[… %n bytes of output left out …]
</source>
        <translation>
            <numerusform>
[… %n Byte der Ausgabe ausgelassen …]
</numerusform>
            <numerusform>
[… %n Byte der Ausgabe ausgelassen …]
</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TimeLeft</name>
    <message>
        <source>about 1 min left</source>
        <translation>noch etwa 1 min</translation>
    </message>
    <message numerus="yes">
        <source>about %n s left</source>
        <translation>
            <numerusform>noch etwa %n s</numerusform>
            <numerusform>noch etwa %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n min left</source>
        <translation>
            <numerusform>noch etwa %n min</numerusform>
            <numerusform>noch etwa %n min</numerusform>
        </translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation>noch etwa %1 h %2 min</translation>
    </message>
</context>
<context>
    <name>Verdict</name>
    <message>
        <source>SoX exited with status %1</source>
        <translation>SoX endete mit Status %1</translation>
    </message>
    <message>
        <source>SoX exited with status %1: %2</source>
        <translation>SoX endete mit Status %1: %2</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>cannot write to %1: %2</source>
        <translation>%1 ist nicht beschreibbar: %2</translation>
    </message>
    <message>
        <source>disk full: %1</source>
        <translation>Datenträger voll: %1</translation>
    </message>
    <message>
        <source>SoX reported a failure: %1</source>
        <translation>SoX meldete einen Fehler: %1</translation>
    </message>
    <message>
        <source>the output file was not written</source>
        <translation>die Ausgabedatei wurde nicht geschrieben</translation>
    </message>
    <message>
        <source>the input file was changed while it was converted</source>
        <translation>die Eingabedatei wurde während der Umwandlung verändert</translation>
    </message>
    <message>
        <source>output is %1 s of %2 s</source>
        <translation>die Ausgabe ist %1 s von %2 s lang</translation>
    </message>
    <message>
        <source>the output is damaged: %1</source>
        <translation>die Ausgabe ist beschädigt: %1</translation>
    </message>
    <message>
        <source>writing the tags failed: %1</source>
        <translation>das Schreiben der Tags schlug fehl: %1</translation>
    </message>
    <message>
        <source>copying the tags damaged the output</source>
        <translation>das Übernehmen der Tags hat die Ausgabe beschädigt</translation>
    </message>
    <message>
        <source>the output could not be written to disk: %1</source>
        <translation>die Ausgabe konnte nicht auf die Platte geschrieben werden: %1</translation>
    </message>
    <message>
        <source>could not be moved into place: %1</source>
        <translation>konnte nicht an ihren Platz verschoben werden: %1</translation>
    </message>
    <message>
        <source>tags not copied: %1</source>
        <translation>Tags nicht übernommen: %1</translation>
    </message>
    <message>
        <source>the decoder %1 exited with status %2</source>
        <translation>der Decoder %1 endete mit Status %2</translation>
    </message>
    <message>
        <source>the encoder %1 exited with status %2</source>
        <translation>der Encoder %1 endete mit Status %2</translation>
    </message>
    <message>
        <source>the decoder %1 exited with status %2: %3</source>
        <translation>der Decoder %1 endete mit Status %2: %3</translation>
    </message>
    <message>
        <source>the encoder %1 exited with status %2: %3</source>
        <translation>der Encoder %1 endete mit Status %2: %3</translation>
    </message>
    <message>
        <source>needs %1, which is not installed (package %2)</source>
        <translation>braucht %1, das nicht installiert ist (Paket %2)</translation>
    </message>
    <message>
        <source>SoX cannot read it (%1), and %2</source>
        <translation>SoX kann sie nicht lesen (%1), und %2</translation>
    </message>
    <message>
        <source>SoX cannot read it (%1), so %2 decoded it</source>
        <translation>SoX kann sie nicht lesen (%1), darum hat %2 sie dekodiert</translation>
    </message>
    <message>
        <source>its header says %1 s; it holds %2 s</source>
        <translation>ihr Kopf nennt %1 s; sie enthält %2 s</translation>
    </message>
    <message>
        <source>the output type keeps %1 of the input&apos;s %2 bits per sample</source>
        <translation>der Ausgabetyp behält %1 der %2 Bits pro Sample der Eingabe</translation>
    </message>
    <message>
        <source>its loudness could not be measured: %1</source>
        <translation>ihre Lautheit konnte nicht gemessen werden: %1</translation>
    </message>
    <message>
        <source>the decoder %1 reported an error: %2</source>
        <translation>der Decoder %1 meldete einen Fehler: %2</translation>
    </message>
    <message>
        <source>%1 could not be started: %2</source>
        <translation>%1 konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>made no progress for %1 s: it read and wrote nothing, and was stopped</source>
        <translation>kam %1 s lang nicht voran: las und schrieb nichts und wurde beendet</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>copying it failed: %1</source>
        <translation>das Kopieren schlug fehl: %1</translation>
    </message>
    <message>
        <source>down-mixed from %1 channels to stereo, the most the output type holds (ITU-R BS.775: centre and surrounds at -3 dB, the LFE left out)</source>
        <translation>von %1 Kanälen auf Stereo heruntergemischt, mehr fasst der Ausgabetyp nicht (ITU-R BS.775: Mitte und Surround mit -3 dB, ohne LFE)</translation>
    </message>
    <message>
        <source>the encoder %1 reported an error: %2</source>
        <translation>der Encoder %1 meldete einen Fehler: %2</translation>
    </message>
</context>
<context>
    <name>WavStream</name>
    <message>
        <source>the samples on the pipe are not WAV</source>
        <translation>die Samples in der Pipe sind kein WAV</translation>
    </message>
    <message>
        <source>the WAV on the pipe has no format</source>
        <translation>das WAV in der Pipe hat kein Format</translation>
    </message>
    <message>
        <source>the WAV header on the pipe is too long</source>
        <translation>der WAV-Kopf in der Pipe ist zu lang</translation>
    </message>
    <message>
        <source>the samples on the pipe are of an encoding that is not measured</source>
        <translation>die Samples in der Pipe sind in einer Kodierung, die nicht gemessen wird</translation>
    </message>
</context>
<context>
    <name>WindowHelp</name>
    <message>
        <source>Collects audio files and folders (walked for audio files at any depth) in a list and converts them with SoX, several at once, keeping tags and cover pictures. Files and folders given are added to the list; each start opens a window of its own. batch-converter-cli does the same from a terminal.</source>
        <translation>Sammelt Audiodateien und Ordner (in jeder Tiefe nach Audiodateien durchsucht) in einer Liste und wandelt sie mit SoX um, mehrere gleichzeitig, mit Tags und Covern. Angegebene Dateien und Ordner kommen in die Liste; jeder Start öffnet ein eigenes Fenster. batch-converter-cli tut dasselbe im Terminal.</translation>
    </message>
    <message>
        <source>Audio files and folders to add to the list.</source>
        <translation>Audiodateien und Ordner, die in die Liste kommen.</translation>
    </message>
</context>
<context>
    <name>Worker</name>
    <message>
        <source>the decoder could not be started</source>
        <translation>der Decoder konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>decoding it failed with status %1</source>
        <translation>das Dekodieren schlug mit Status %1 fehl</translation>
    </message>
    <message>
        <source>decoding it failed: %1</source>
        <translation>das Dekodieren schlug fehl: %1</translation>
    </message>
    <message>
        <source>%1 (decoder): </source>
        <translation>%1 (Decoder): </translation>
    </message>
    <message>
        <source>%1 (encoder): </source>
        <translation>%1 (Encoder): </translation>
    </message>
    <message>
        <source>decoding it took more than %1 s</source>
        <translation>das Dekodieren dauerte länger als %1 s</translation>
    </message>
    <message>
        <source>the conversion could not be started after the measurement</source>
        <translation>die Umwandlung konnte nach der Messung nicht gestartet werden</translation>
    </message>
    <message>
        <source>no ReplayGain written: files of this type hold no tags</source>
        <translation>kein ReplayGain geschrieben: Dateien dieses Typs haben keine Tags</translation>
    </message>
    <message>
        <source>%1 could not be opened</source>
        <translation>%1 konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>%1 of %2 bytes were copied</source>
        <translation>%1 von %2 Bytes wurden kopiert</translation>
    </message>
    <message>
        <source>it was changed since it was made</source>
        <translation>sie wurde seit dem Erstellen geändert</translation>
    </message>
    <message>
        <source>the input&apos;s time was not given to it: %1</source>
        <translation>die Zeit der Eingabe wurde ihr nicht gegeben: %1</translation>
    </message>
    <message>
        <source>%1 was taken meanwhile</source>
        <translation>%1 wurde inzwischen vergeben</translation>
    </message>
</context>
<context>
    <name>WorkerProcess</name>
    <message>
        <source>the worker process %1 could not be started: %2</source>
        <translation>der Arbeitsprozess %1 konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>checking the file took too long</source>
        <translation>die Prüfung der Datei dauerte zu lange</translation>
    </message>
    <message>
        <source>the file could not be converted: its worker process stopped with signal %1 (%2)</source>
        <translation>die Datei konnte nicht umgewandelt werden: ihr Arbeitsprozess endete mit Signal %1 (%2)</translation>
    </message>
    <message>
        <source>the file could not be converted: its worker process ended with status %1</source>
        <translation>die Datei konnte nicht umgewandelt werden: ihr Arbeitsprozess endete mit Status %1</translation>
    </message>
    <message>
        <source>the worker process %1 is of another version of this program (protocol %2, this program speaks %3): install both anew</source>
        <translation>der Arbeitsprozess %1 gehört zu einer anderen Version dieses Programms (Protokoll %2, dieses Programm spricht %3): beide neu installieren</translation>
    </message>
    <message>
        <source>the worker process %1 ended before it started (status %2)</source>
        <translation>der Arbeitsprozess %1 endete, bevor er begann (Status %2)</translation>
    </message>
    <message>
        <source>the system has no room for another thread (too many processes, or too little memory)</source>
        <translation>das System hat keinen Platz für einen weiteren Thread (zu viele Prozesse oder zu wenig Speicher)</translation>
    </message>
    <message>
        <source>the worker stopped answering for %1 s and was ended</source>
        <translation>der Arbeitsprozess antwortete %1 s lang nicht mehr und wurde beendet</translation>
    </message>
    <message>
        <source>the file could not be converted: its worker process ran out of memory</source>
        <translation>die Datei konnte nicht umgewandelt werden: ihrem Arbeitsprozess ging der Speicher aus</translation>
    </message>
    <message>
        <source>the file could not be converted: %1</source>
        <translation>die Datei konnte nicht umgewandelt werden: %1</translation>
    </message>
</context>
</TS>
