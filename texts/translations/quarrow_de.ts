<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Form1</name>
    <message>
        <source>Hide</source>
        <translation>Verstecken</translation>
    </message>
    <message>
        <source>UnHide</source>
        <translation>Aufdecken</translation>
    </message>
    <message>
        <source>Load Picture</source>
        <translation>Bild laden</translation>
    </message>
    <message>
        <source>Save Picture As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Clear Fields</source>
        <translation>Felder leeren</translation>
    </message>
    <message>
        <source>Developed by : Tavrel</source>
        <translation>Entwickelt von : Tavrel</translation>
    </message>
    <message>
        <source>QUARROW ! can hide a message in any picture.</source>
        <translation>QUARROW ! kann in jedem Bild eine Nachricht verstecken.</translation>
    </message>
    <message>
        <source>Developed By: Tavrel</source>
        <translation>Entwickelt von: Tavrel</translation>
    </message>
    <message>
        <source>Date: 12 / October / 2007</source>
        <translation>Datum: 12. Oktober 2007</translation>
    </message>
    <message>
        <source>Company Name: Kestovar</source>
        <translation>Firma: Kestovar</translation>
    </message>
    <message>
        <source>Company Website: %1</source>
        <translation>Website der Firma: %1</translation>
    </message>
    <message>
        <source>Personal Web: %1</source>
        <translation>Persönliche Website: %1</translation>
    </message>
    <message>
        <source>Email ID: %1</source>
        <translation>E-Mail: %1</translation>
    </message>
    <message>
        <source>Thanks for using &quot;QUARROW !&quot;</source>
        <translation>Danke, dass Sie &quot;QUARROW !&quot; benutzen</translation>
    </message>
    <message>
        <source>Send me your feedbacks about this software.</source>
        <translation>Schicken Sie mir Ihre Meinung zu diesem Programm.</translation>
    </message>
    <message>
        <source>No Picture is selected !</source>
        <translation>Kein Bild ausgewählt !</translation>
    </message>
    <message>
        <source>This picture can contain upto %1 characters.</source>
        <translation>Dieses Bild kann bis zu %1 Zeichen aufnehmen.</translation>
    </message>
    <message>
        <source>Text Length :</source>
        <translation>Textlänge :</translation>
    </message>
    <message>
        <source>Text Length : %1</source>
        <translation>Textlänge : %1</translation>
    </message>
    <message>
        <source>Password :</source>
        <translation>Passwort :</translation>
    </message>
    <message>
        <source>Text  :</source>
        <translation>Text  :</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Passwort zeigen</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Passwort verbergen</translation>
    </message>
    <message>
        <source>Show the password</source>
        <translation>Das Passwort zeigen</translation>
    </message>
    <message>
        <source>Hide the password</source>
        <translation>Das Passwort verbergen</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Arrow keys, Page Up, Page Down, Home and End scroll the picture. Ctrl+Plus and Ctrl+Minus zoom, Ctrl+0 shows the actual size, Ctrl+9 fits the whole picture into the view.</source>
        <translation>Pfeiltasten, Bild auf, Bild ab, Pos1 und Ende verschieben das Bild. Strg+Plus und Strg+Minus zoomen, Strg+0 zeigt die Originalgröße, Strg+9 zeigt das ganze Bild in der Ansicht.</translation>
    </message>
    <message>
        <source>Picture surface</source>
        <translation>Bildfläche</translation>
    </message>
    <message>
        <source>The picture holds a hidden message that has not been saved. Save it first ?</source>
        <translation>Das Bild enthält eine versteckte Nachricht, die noch nicht gespeichert ist. Zuerst speichern ?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Select A Picture !</source>
        <translation>Wählen Sie ein Bild !</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>PNG pictures</source>
        <translation>PNG-Bilder</translation>
    </message>
    <message>
        <source>Save the Picture As :</source>
        <translation>Bild speichern unter :</translation>
    </message>
    <message>
        <source>&amp;Seal the message</source>
        <translation>Nachricht &amp;versiegeln</translation>
    </message>
    <message>
        <source>Hide seals the message: encrypted with a key made from the password, only the same password opens it</source>
        <translation>Verstecken versiegelt die Nachricht: verschlüsselt mit einem Schlüssel aus dem Passwort, nur dasselbe Passwort öffnet sie</translation>
    </message>
    <message>
        <source>Seal the message</source>
        <translation>Nachricht versiegeln</translation>
    </message>
    <message>
        <source>&amp;Password :</source>
        <translation>&amp;Passwort :</translation>
    </message>
    <message>
        <source>&amp;Text  :</source>
        <translation>&amp;Text  :</translation>
    </message>
    <message>
        <source>This picture can contain upto %1 bytes.</source>
        <translation>Dieses Bild kann bis zu %1 Bytes aufnehmen.</translation>
    </message>
    <message>
        <source>Text Length : %1 bytes</source>
        <translation>Textlänge : %1 Bytes</translation>
    </message>
    <message>
        <source>Picture, %1 x %2 pixels</source>
        <translation>Bild, %1 x %2 Pixel</translation>
    </message>
    <message>
        <source>Picture %1, %2 x %3 pixels</source>
        <translation>Bild %1, %2 x %3 Pixel</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1, zoom %2</source>
        <translation>%1, Zoom %2</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Progress: %1 %</source>
        <translation>Fortschritt: %1 %</translation>
    </message>
    <message>
        <source>Finished.</source>
        <translation>Fertig.</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O or the context menu (Menu key) hides a file in place of the text; a file dropped here is hidden too.</source>
        <translation>Strg+Umschalt+O oder das Kontextmenü (Menütaste) versteckt eine Datei an Stelle des Textes; eine hier abgelegte Datei wird ebenso versteckt.</translation>
    </message>
    <message>
        <source>Hide a File...</source>
        <translation>Eine Datei verstecken...</translation>
    </message>
    <message>
        <source>Choose the File to Hide</source>
        <translation>Die zu versteckende Datei wählen</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>File to hide: %1 (%2 bytes)</source>
        <translation>Zu versteckende Datei: %1 (%2 Bytes)</translation>
    </message>
    <message>
        <source>Save the Hidden File As :</source>
        <translation>Die versteckte Datei speichern unter :</translation>
    </message>
    <message>
        <source>The file to hide cannot be read : %1</source>
        <translation>Die zu versteckende Datei kann nicht gelesen werden : %1</translation>
    </message>
    <message>
        <source>The file to hide has grown since it was chosen : %1</source>
        <translation>Die zu versteckende Datei ist gewachsen, seit sie gewählt wurde : %1</translation>
    </message>
    <message>
        <source>The hidden file&apos;s stored name cannot be used; &quot;quarrow-file&quot; is proposed in its place.</source>
        <translation>Der gespeicherte Name der versteckten Datei ist unbrauchbar; an seiner Stelle wird &quot;quarrow-file&quot; vorgeschlagen.</translation>
    </message>
    <message>
        <source>The hidden file&apos;s stored name held folders; only its last part is proposed.</source>
        <translation>Der gespeicherte Name der versteckten Datei enthielt Ordner; nur sein letzter Teil wird vorgeschlagen.</translation>
    </message>
    <message>
        <source>The hidden file was not saved : %1 is a link, a folder or another special file, and is left as it is.</source>
        <translation>Die versteckte Datei wurde nicht gespeichert : %1 ist ein Link, ein Ordner oder eine andere besondere Datei und bleibt, wie es ist.</translation>
    </message>
    <message>
        <source>The hidden file was not saved : %1 is already there and is left as it is.</source>
        <translation>Die versteckte Datei wurde nicht gespeichert : %1 ist schon vorhanden und bleibt, wie es ist.</translation>
    </message>
    <message>
        <source>The hidden file could not be saved to %1 .</source>
        <translation>Die versteckte Datei konnte nicht unter %1 gespeichert werden .</translation>
    </message>
</context>
<context>
    <name>Notices</name>
    <message>
        <source>Please fill in all the fields first !</source>
        <translation>Bitte füllen Sie zuerst alle Felder aus !</translation>
    </message>
    <message>
        <source>Please enter a password first !</source>
        <translation>Bitte geben Sie zuerst ein Passwort ein !</translation>
    </message>
    <message>
        <source>Please select a picture first !</source>
        <translation>Bitte wählen Sie zuerst ein Bild !</translation>
    </message>
    <message>
        <source>Sorry ! These characters cannot be used : %1</source>
        <translation>Leider können diese Zeichen nicht verwendet werden : %1</translation>
    </message>
    <message>
        <source>Sorry ! The password holds characters that cannot be used.</source>
        <translation>Leider enthält das Passwort Zeichen, die nicht verwendet werden können.</translation>
    </message>
    <message>
        <source>Sorry ! The text cannot contain &quot;#end#&quot; or end with &quot;#end&quot; .</source>
        <translation>Leider darf der Text weder &quot;#end#&quot; enthalten noch auf &quot;#end&quot; enden .</translation>
    </message>
    <message>
        <source>Sorry ! The text cannot begin with &quot;QRWSEAL&quot; or anything that close to it .</source>
        <translation>Leider darf der Text nicht mit &quot;QRWSEAL&quot; oder etwas so Ähnlichem beginnen .</translation>
    </message>
    <message>
        <source>Sorry ! The message is %1 characters longer than the picture can hold !</source>
        <translation>Leider ist die Nachricht %1 Zeichen länger, als das Bild aufnehmen kann !</translation>
    </message>
    <message>
        <source>The Message was hidden in the picture successfully !</source>
        <translation>Die Nachricht wurde erfolgreich im Bild versteckt !</translation>
    </message>
    <message>
        <source>The Message was successfully retrieved from the picture !</source>
        <translation>Die Nachricht wurde erfolgreich aus dem Bild geholt !</translation>
    </message>
    <message>
        <source>Sorry ! No Hidden message was found in the picture..<byte value="xd"/>
Or maybe u have entered an incorrect password !</source>
        <translation>Leider wurde im Bild keine versteckte Nachricht gefunden..<byte value="xd"/>
Oder Sie haben ein falsches Passwort eingegeben !</translation>
    </message>
    <message>
        <source>Sorry ! An unexpected error occurred.<byte value="xd"/>
The program will now close !</source>
        <translation>Leider ist ein unerwarteter Fehler aufgetreten.<byte value="xd"/>
Das Programm wird jetzt beendet !</translation>
    </message>
    <message>
        <source>Error !</source>
        <translation>Fehler !</translation>
    </message>
    <message>
        <source>Quarrow !</source>
        <translation>Quarrow !</translation>
    </message>
    <message>
        <source>About !</source>
        <translation>Über !</translation>
    </message>
    <message>
        <source>Sorry ! This message is sealed, and this password does not open it.</source>
        <translation>Leider ist diese Nachricht versiegelt, und dieses Passwort öffnet sie nicht.</translation>
    </message>
    <message>
        <source>Sorry ! This message is sealed in a newer format than this version can open.</source>
        <translation>Leider ist diese Nachricht in einem neueren Format versiegelt, als diese Version öffnen kann.</translation>
    </message>
    <message>
        <source>Sorry ! The message is %1 bytes longer than the picture can hold !</source>
        <translation>Leider ist die Nachricht %1 Bytes länger, als das Bild aufnehmen kann !</translation>
    </message>
    <message>
        <source>Sorry ! These characters cannot be used : %1<byte value="xd"/>
Seal the message to hide them.</source>
        <translation>Leider können diese Zeichen nicht verwendet werden : %1<byte value="xd"/>
Versiegeln Sie die Nachricht, um sie zu verstecken.</translation>
    </message>
</context>
<context>
    <name>PictureFiles</name>
    <message>
        <source>Sorry ! There was an error in loading the picture.</source>
        <translation>Leider ist beim Laden des Bildes ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>The picture is too large (%1 x %2 pixels).</source>
        <translation>Das Bild ist zu groß (%1 x %2 Pixel).</translation>
    </message>
    <message>
        <source>Check again that it is a valid picture file !</source>
        <translation>Prüfen Sie noch einmal, ob es eine gültige Bilddatei ist !</translation>
    </message>
    <message>
        <source>Sorry ! There was an error in saving the picture.</source>
        <translation>Leider ist beim Speichern des Bildes ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>The picture has been saved successfully to %1 .</source>
        <translation>Das Bild wurde erfolgreich gespeichert unter %1 .</translation>
    </message>
    <message>
        <source>The name is not a regular file</source>
        <translation>Der Name ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>The name is a link that another user made in a shared folder</source>
        <translation>Der Name ist eine Verknüpfung, die ein anderer Benutzer in einem gemeinsamen Ordner angelegt hat</translation>
    </message>
    <message>
        <source>The file written does not read back as the picture</source>
        <translation>Die geschriebene Datei ergibt beim Zurücklesen nicht das Bild</translation>
    </message>
    <message>
        <source>It is not a regular file</source>
        <translation>Es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>The file is empty</source>
        <translation>Die Datei ist leer</translation>
    </message>
    <message>
        <source>The picture data ends early: the file is cut short</source>
        <translation>Die Bilddaten enden zu früh: die Datei ist abgeschnitten</translation>
    </message>
    <message>
        <source>The JPEG has %1 scans, more than the %2 that are decoded</source>
        <translation>Das JPEG hat %1 Durchläufe, mehr als die %2, die dekodiert werden</translation>
    </message>
    <message>
        <source>The file is larger than %1 GiB</source>
        <translation>Die Datei ist größer als %1 GiB</translation>
    </message>
    <message>
        <source>SVG pictures are not loaded, as they can pull in other files</source>
        <translation>SVG-Bilder werden nicht geladen, da sie andere Dateien einbinden können</translation>
    </message>
    <message>
        <source>MNG and JNG pictures are not loaded, as their decoder&apos;s work has no bound</source>
        <translation>MNG- und JNG-Bilder werden nicht geladen, da die Arbeit ihres Decoders keine Grenze hat</translation>
    </message>
    <message>
        <source>Arithmetic-coded JPEG pictures are not loaded</source>
        <translation>Arithmetisch codierte JPEG-Bilder werden nicht geladen</translation>
    </message>
    <message>
        <source>Decoding this picture would take %1 MiB of memory beside it</source>
        <translation>Das Decodieren dieses Bildes würde neben ihm %1 MiB Speicher belegen</translation>
    </message>
    <message>
        <source>Reason : %1.</source>
        <translation>Grund : %1.</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <translation>Verzeichnis</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Laufwerk</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Symbolischer Link</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>quarrow-cli</name>
    <message>
        <source>unknown command</source>
        <translation>unbekannter Befehl</translation>
    </message>
    <message>
        <source>unknown option</source>
        <translation>unbekannte Option</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>Option &apos;%1&apos; nimmt keinen Wert</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a file name</source>
        <translation>Option &apos;%1&apos; braucht einen Dateinamen</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; given twice</source>
        <translation>Option &apos;%1&apos; ist doppelt angegeben</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>kein Befehl angegeben</translation>
    </message>
    <message>
        <source>%1 needs PICTURE and OUTPUT</source>
        <translation>%1 braucht PICTURE und OUTPUT</translation>
    </message>
    <message>
        <source>%1 needs PICTURE</source>
        <translation>%1 braucht PICTURE</translation>
    </message>
    <message>
        <source>too many names for %1</source>
        <translation>zu viele Namen für %1</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is only for hide</source>
        <translation>Option &apos;%1&apos; gilt nur für hide</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is only for unhide</source>
        <translation>Option &apos;%1&apos; gilt nur für unhide</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is not for capacity</source>
        <translation>Option &apos;%1&apos; gilt nicht für capacity</translation>
    </message>
    <message>
        <source>no password: standard input is not a terminal, give --password-file FILE</source>
        <translation>kein Passwort: die Standardeingabe ist kein Terminal, geben Sie --password-file FILE an</translation>
    </message>
    <message>
        <source>the message and the password cannot both come from standard input</source>
        <translation>Nachricht und Passwort können nicht beide aus der Standardeingabe kommen</translation>
    </message>
    <message>
        <source>cannot open standard input to read the message</source>
        <translation>die Standardeingabe lässt sich nicht öffnen, um die Nachricht zu lesen</translation>
    </message>
    <message>
        <source>cannot open standard input to read the password</source>
        <translation>die Standardeingabe lässt sich nicht öffnen, um das Passwort zu lesen</translation>
    </message>
    <message>
        <source>cannot open %1 to read the message</source>
        <translation>%1 lässt sich nicht öffnen, um die Nachricht zu lesen</translation>
    </message>
    <message>
        <source>cannot open %1 to read the password</source>
        <translation>%1 lässt sich nicht öffnen, um das Passwort zu lesen</translation>
    </message>
    <message>
        <source>cannot read the message from standard input</source>
        <translation>die Nachricht lässt sich nicht aus der Standardeingabe lesen</translation>
    </message>
    <message>
        <source>cannot read the password from standard input</source>
        <translation>das Passwort lässt sich nicht aus der Standardeingabe lesen</translation>
    </message>
    <message>
        <source>cannot read the message from %1</source>
        <translation>die Nachricht lässt sich nicht aus %1 lesen</translation>
    </message>
    <message>
        <source>cannot read the password from %1</source>
        <translation>das Passwort lässt sich nicht aus %1 lesen</translation>
    </message>
    <message>
        <source>the message in standard input is too long to read</source>
        <translation>die Nachricht in der Standardeingabe ist zu lang zum Lesen</translation>
    </message>
    <message>
        <source>the password in standard input is too long to read</source>
        <translation>das Passwort in der Standardeingabe ist zu lang zum Lesen</translation>
    </message>
    <message>
        <source>the message in %1 is too long to read</source>
        <translation>die Nachricht in %1 ist zu lang zum Lesen</translation>
    </message>
    <message>
        <source>the password in %1 is too long to read</source>
        <translation>das Passwort in %1 ist zu lang zum Lesen</translation>
    </message>
    <message>
        <source>cannot turn off echo on the terminal to ask for the password</source>
        <translation>das Echo des Terminals lässt sich nicht abschalten, um nach dem Passwort zu fragen</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source> (see quarrow-cli --help)</source>
        <translation> (siehe quarrow-cli --help)</translation>
    </message>
    <message>
        <source>the OUTPUT name is blank</source>
        <translation>der Name OUTPUT ist leer</translation>
    </message>
    <message>
        <source>hiding</source>
        <translation>verstecken</translation>
    </message>
    <message>
        <source>unhiding</source>
        <translation>aufdecken</translation>
    </message>
    <message>
        <source>cannot write the message to standard output</source>
        <translation>die Nachricht lässt sich nicht in die Standardausgabe schreiben</translation>
    </message>
    <message>
        <source>
On a terminal, unhide shows each control character of the message other
than tab and line breaks as \xHH, one for each of its bytes, so that a
message cannot drive the terminal; into a pipe or a file the message is
written byte for byte. Names in messages are shown the same way.
</source>
        <translation>
Auf einem Terminal zeigt unhide jedes Steuerzeichen der Nachricht außer
Tabulator und Zeilenumbruch als \xHH, eines für jedes seiner Bytes, damit
eine Nachricht das Terminal nicht steuern kann; in eine Pipe oder eine Datei
wird die Nachricht Byte für Byte geschrieben. Namen in Meldungen werden
ebenso gezeigt.
</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>nicht genug Speicher</translation>
    </message>
    <message>
        <source>unexpected failure: %1</source>
        <translation>unerwarteter Fehler: %1</translation>
    </message>
    <message>
        <source>Sorry ! The message is at least %1 characters longer than the picture can hold !</source>
        <translation>Leider ist die Nachricht mindestens %1 Zeichen länger, als das Bild aufnehmen kann !</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is not for unhide, which opens a seal by itself</source>
        <translation>Option &apos;%1&apos; gilt nicht für unhide, das ein Siegel von selbst öffnet</translation>
    </message>
    <message>
        <source>Usage:
  quarrow-cli hide PICTURE OUTPUT [--message-file FILE] [--password-file FILE] [--seal]
                                   [--quiet]
  quarrow-cli unhide PICTURE [--password-file FILE] [--lf] [--quiet]
  quarrow-cli capacity PICTURE [--seal]
  quarrow-cli --help | --version

hide      hides the message in PICTURE and saves the result as OUTPUT: a PNG
          file when OUTPUT ends in &quot;.png&quot; (any case), else a BMP file with
          &quot;.bmp&quot; added unless it ends in &quot;.bmp&quot; (any case).
          The message is read from --message-file FILE, or from standard
          input when FILE is &quot;-&quot; or the option is left out. It is UTF-8;
          each lone LF is hidden as CR LF, the program&apos;s line break.
          --seal encrypts the message with a key made from the password
          (Argon2id, XChaCha20-Poly1305) and leaves no mark of it; a
          sealed message may hold any character, its password too.
unhide    writes the message hidden in PICTURE to standard output, byte for
          byte, as UTF-8 with CR LF line breaks (--lf: LF line breaks).
          A sealed message is opened with the same password.
capacity  prints how many message characters PICTURE can carry; with
          --seal, how many UTF-8 bytes a sealed message can have.

The password is asked for without echo when standard input is a terminal,
or read from the first line of --password-file FILE (&quot;-&quot;: standard input).
It is never taken from the command line. Message and password cannot both
come from standard input.

--quiet   leaves out the success lines; errors are still shown.

Exit status: 0 success, 1 refused by a check, no message found, or a
sealed message this password does not open, 2 wrong usage, 3 a file that
cannot be read or written.
</source>
        <translation>Aufruf:
  quarrow-cli hide PICTURE OUTPUT [--message-file FILE] [--password-file FILE] [--seal]
                                   [--quiet]
  quarrow-cli unhide PICTURE [--password-file FILE] [--lf] [--quiet]
  quarrow-cli capacity PICTURE [--seal]
  quarrow-cli --help | --version

hide      versteckt die Nachricht in PICTURE und speichert das Ergebnis als
          OUTPUT: als PNG-Datei, wenn OUTPUT auf &quot;.png&quot; endet (gleich in
          welcher Schreibung), sonst als BMP-Datei, mit angehängtem &quot;.bmp&quot;,
          wenn es nicht auf &quot;.bmp&quot; endet. Die Nachricht kommt aus
          --message-file FILE, oder aus der Standardeingabe, wenn FILE &quot;-&quot; ist
          oder die Option fehlt. Sie ist UTF-8; jedes einzelne LF wird als
          CR LF versteckt, der Zeilenumbruch des Programms.
          --seal verschlüsselt die Nachricht mit einem Schlüssel aus dem
          Passwort (Argon2id, XChaCha20-Poly1305) und lässt keine Spur von
          ihr; eine versiegelte Nachricht darf jedes Zeichen enthalten, ihr
          Passwort auch.
unhide    schreibt die in PICTURE versteckte Nachricht Byte für Byte in die
          Standardausgabe, als UTF-8 mit CR-LF-Umbrüchen (--lf: LF-Umbrüche).
          Eine versiegelte Nachricht wird mit demselben Passwort geöffnet.
capacity  gibt aus, wie viele Zeichen einer Nachricht PICTURE aufnehmen kann;
          mit --seal, wie viele UTF-8-Bytes eine versiegelte Nachricht haben
          darf.

Nach dem Passwort wird ohne Echo gefragt, wenn die Standardeingabe ein
Terminal ist; sonst steht es in der ersten Zeile von --password-file FILE
(&quot;-&quot;: Standardeingabe). Es wird nie von der Befehlszeile genommen.
Nachricht und Passwort können nicht beide aus der Standardeingabe kommen.

--quiet   lässt die Erfolgszeilen weg; Fehler werden weiter gemeldet.

Exit-Status: 0 Erfolg, 1 von einer Prüfung abgelehnt, keine Nachricht
gefunden oder eine versiegelte Nachricht, die dieses Passwort nicht öffnet,
2 falscher Aufruf, 3 eine Datei, die sich nicht lesen oder schreiben lässt.
</translation>
    </message>
    <message>
        <source>options &apos;--file&apos; and &apos;--message-file&apos; exclude each other</source>
        <translation>die Optionen &apos;--file&apos; und &apos;--message-file&apos; schließen einander aus</translation>
    </message>
    <message>
        <source>option &apos;--file&apos; needs a file&apos;s name: standard input has none</source>
        <translation>Option &apos;--file&apos; braucht den Namen einer Datei: die Standardeingabe hat keinen</translation>
    </message>
    <message>
        <source>Files:
  quarrow-cli hide PICTURE OUTPUT --file PAYLOAD [--password-file FILE] [--quiet]
  quarrow-cli unhide PICTURE [--output-dir DIR] [--force] [--password-file FILE]
  quarrow-cli capacity PICTURE --seal

hide --file hides the file PAYLOAD, always sealed, with its name (without
          its folders); it is compressed when that makes it smaller. It cannot
          go with --message-file.
unhide    writes a hidden file into DIR (default: the current folder) under
          its stored name, and prints its path unless --quiet. A stored name
          that is not a plain, visible file name is replaced by
          &quot;quarrow-file&quot;, and that is said. An entry already at that name is
          never replaced, nor a link followed; --force replaces a regular file
          (exit status 3 otherwise). A hidden text goes to standard output.
capacity --seal gives the room of a sealed text; a file fits, before
          compression, when its size is at most that less 10 and less the
          bytes of its name.
</source>
        <translation>Dateien:
  quarrow-cli hide PICTURE OUTPUT --file PAYLOAD [--password-file FILE] [--quiet]
  quarrow-cli unhide PICTURE [--output-dir DIR] [--force] [--password-file FILE]
  quarrow-cli capacity PICTURE --seal

hide --file versteckt die Datei PAYLOAD, immer versiegelt, mit ihrem Namen
          (ohne Ordner); sie wird komprimiert, wenn sie dadurch kleiner wird.
          Nicht zusammen mit --message-file.
unhide    schreibt eine versteckte Datei unter ihrem gespeicherten Namen in
          DIR (Vorgabe: der aktuelle Ordner) und gibt ihren Pfad aus, außer mit
          --quiet. Ein gespeicherter Name, der kein einfacher, sichtbarer
          Dateiname ist, wird durch &quot;quarrow-file&quot; ersetzt, und das wird
          gesagt. Ein Eintrag unter diesem Namen wird nie ersetzt und einem
          Link nie gefolgt; --force ersetzt eine gewöhnliche Datei (sonst
          Exit-Status 3). Ein versteckter Text geht auf die Standardausgabe.
capacity --seal nennt den Platz eines versiegelten Textes; eine Datei passt,
          vor der Kompression, wenn sie höchstens so viele Bytes hat, weniger 10
          und weniger die Bytes ihres Namens.
</translation>
    </message>
    <message>
        <source>cannot open %1 to read the file to hide</source>
        <translation>%1 kann nicht geöffnet werden, um die zu versteckende Datei zu lesen</translation>
    </message>
    <message>
        <source>cannot read the file to hide from %1</source>
        <translation>die zu versteckende Datei kann nicht aus %1 gelesen werden</translation>
    </message>
    <message>
        <source>the file %1 grew while it was read</source>
        <translation>die Datei %1 ist beim Lesen gewachsen</translation>
    </message>
    <message>
        <source>it is not UTF-8</source>
        <translation>er ist kein UTF-8</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>er ist leer</translation>
    </message>
    <message>
        <source>it is &quot;.&quot; or &quot;..&quot;</source>
        <translation>er ist &quot;.&quot; oder &quot;..&quot;</translation>
    </message>
    <message>
        <source>it begins with a dot</source>
        <translation>er beginnt mit einem Punkt</translation>
    </message>
    <message>
        <source>it holds a control character</source>
        <translation>er enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>it holds a character that turns the writing direction</source>
        <translation>er enthält ein Zeichen, das die Schreibrichtung umkehrt</translation>
    </message>
    <message>
        <source>it is longer than the file system allows</source>
        <translation>er ist länger, als das Dateisystem erlaubt</translation>
    </message>
    <message>
        <source>%1 is already there and is left as it is (--force replaces a regular file)</source>
        <translation>%1 ist schon vorhanden und bleibt, wie es ist (--force ersetzt eine gewöhnliche Datei)</translation>
    </message>
    <message>
        <source>%1 is a link, a folder or another special file, and is left as it is</source>
        <translation>%1 ist ein Link, ein Ordner oder eine andere besondere Datei und bleibt, wie es ist</translation>
    </message>
    <message>
        <source>cannot open the folder to save the hidden file in</source>
        <translation>der Ordner zum Speichern der versteckten Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>the hidden file did not read back the same from %1; it was not kept</source>
        <translation>die versteckte Datei ließ sich aus %1 nicht gleich zurücklesen; sie wurde nicht behalten</translation>
    </message>
    <message>
        <source>cannot save the hidden file as %1</source>
        <translation>die versteckte Datei kann nicht als %1 gespeichert werden</translation>
    </message>
    <message>
        <source>the hidden file&apos;s stored name cannot be used (%1); it is saved as &quot;quarrow-file&quot;</source>
        <translation>der gespeicherte Name der versteckten Datei ist unbrauchbar (%1); sie wird als &quot;quarrow-file&quot; gespeichert</translation>
    </message>
    <message>
        <source>the hidden file&apos;s stored name held folders; only its last part is used</source>
        <translation>der gespeicherte Name der versteckten Datei enthielt Ordner; nur sein letzter Teil wird verwendet</translation>
    </message>
    <message>
        <source>saved the hidden file as %1</source>
        <translation>die versteckte Datei wurde als %1 gespeichert</translation>
    </message>
</context>
</TS>
