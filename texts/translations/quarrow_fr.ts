<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Form1</name>
    <message>
        <source>Hide</source>
        <translation>Cacher</translation>
    </message>
    <message>
        <source>UnHide</source>
        <translation>Révéler</translation>
    </message>
    <message>
        <source>Load Picture</source>
        <translation>Charger l&apos;image</translation>
    </message>
    <message>
        <source>Save Picture As</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Clear Fields</source>
        <translation>Tout effacer</translation>
    </message>
    <message>
        <source>Developed by : Tavrel</source>
        <translation>Développé par : Tavrel</translation>
    </message>
    <message>
        <source>QUARROW ! can hide a message in any picture.</source>
        <translation>QUARROW ! peut cacher un message dans n&apos;importe quelle image.</translation>
    </message>
    <message>
        <source>Developed By: Tavrel</source>
        <translation>Développé par : Tavrel</translation>
    </message>
    <message>
        <source>Date: 12 / October / 2007</source>
        <translation>Date : 12 octobre 2007</translation>
    </message>
    <message>
        <source>Company Name: Kestovar</source>
        <translation>Société : Kestovar</translation>
    </message>
    <message>
        <source>Company Website: %1</source>
        <translation>Site de la société : %1</translation>
    </message>
    <message>
        <source>Personal Web: %1</source>
        <translation>Site personnel : %1</translation>
    </message>
    <message>
        <source>Email ID: %1</source>
        <translation>Courriel : %1</translation>
    </message>
    <message>
        <source>Thanks for using &quot;QUARROW !&quot;</source>
        <translation>Merci d&apos;utiliser &quot;QUARROW !&quot;</translation>
    </message>
    <message>
        <source>Send me your feedbacks about this software.</source>
        <translation>Envoyez-moi vos avis sur ce logiciel.</translation>
    </message>
    <message>
        <source>No Picture is selected !</source>
        <translation>Aucune image n&apos;est choisie !</translation>
    </message>
    <message>
        <source>This picture can contain upto %1 characters.</source>
        <translation>Cette image peut contenir jusqu&apos;à %1 caractères.</translation>
    </message>
    <message>
        <source>Text Length :</source>
        <translation>Longueur :</translation>
    </message>
    <message>
        <source>Text Length : %1</source>
        <translation>Longueur : %1</translation>
    </message>
    <message>
        <source>Password :</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>Text  :</source>
        <translation>Texte :</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Afficher le mot de passe</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Masquer le mot de passe</translation>
    </message>
    <message>
        <source>Show the password</source>
        <translation>Montrer le mot de passe</translation>
    </message>
    <message>
        <source>Hide the password</source>
        <translation>Cacher le mot de passe</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Arrow keys, Page Up, Page Down, Home and End scroll the picture. Ctrl+Plus and Ctrl+Minus zoom, Ctrl+0 shows the actual size, Ctrl+9 fits the whole picture into the view.</source>
        <translation>Les flèches, Page précédente, Page suivante, Début et Fin font défiler l&apos;image. Ctrl+Plus et Ctrl+Moins zooment, Ctrl+0 affiche la taille réelle, Ctrl+9 montre l&apos;image entière.</translation>
    </message>
    <message>
        <source>Picture surface</source>
        <translation>Surface de l&apos;image</translation>
    </message>
    <message>
        <source>The picture holds a hidden message that has not been saved. Save it first ?</source>
        <translation>L&apos;image contient un message caché qui n&apos;a pas été enregistré. L&apos;enregistrer d&apos;abord ?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Select A Picture !</source>
        <translation>Choisissez une image !</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>PNG pictures</source>
        <translation>Images PNG</translation>
    </message>
    <message>
        <source>Save the Picture As :</source>
        <translation>Enregistrer l&apos;image sous :</translation>
    </message>
    <message>
        <source>&amp;Seal the message</source>
        <translation>&amp;Sceller le message</translation>
    </message>
    <message>
        <source>Hide seals the message: encrypted with a key made from the password, only the same password opens it</source>
        <translation>Cacher scelle le message : chiffré avec une clé tirée du mot de passe, seul le même mot de passe l&apos;ouvre</translation>
    </message>
    <message>
        <source>Seal the message</source>
        <translation>Sceller le message</translation>
    </message>
    <message>
        <source>&amp;Password :</source>
        <translation>&amp;Mot de passe :</translation>
    </message>
    <message>
        <source>&amp;Text  :</source>
        <translation>&amp;Texte :</translation>
    </message>
    <message>
        <source>This picture can contain upto %1 bytes.</source>
        <translation>Cette image peut contenir jusqu&apos;à %1 octets.</translation>
    </message>
    <message>
        <source>Text Length : %1 bytes</source>
        <translation>Longueur : %1 octets</translation>
    </message>
    <message>
        <source>Picture, %1 x %2 pixels</source>
        <translation>Image, %1 x %2 pixels</translation>
    </message>
    <message>
        <source>Picture %1, %2 x %3 pixels</source>
        <translation>Image %1, %2 x %3 pixels</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1, zoom %2</source>
        <translation>%1, zoom %2</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Progress: %1 %</source>
        <translation>Progression : %1 %</translation>
    </message>
    <message>
        <source>Finished.</source>
        <translation>Terminé.</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O or the context menu (Menu key) hides a file in place of the text; a file dropped here is hidden too.</source>
        <translation>Ctrl+Maj+O ou le menu contextuel (touche Menu) cache un fichier à la place du texte ; un fichier déposé ici est caché aussi.</translation>
    </message>
    <message>
        <source>Hide a File...</source>
        <translation>Cacher un fichier...</translation>
    </message>
    <message>
        <source>Choose the File to Hide</source>
        <translation>Choisir le fichier à cacher</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>File to hide: %1 (%2 bytes)</source>
        <translation>Fichier à cacher : %1 (%2 octets)</translation>
    </message>
    <message>
        <source>Save the Hidden File As :</source>
        <translation>Enregistrer le fichier caché sous :</translation>
    </message>
    <message>
        <source>The file to hide cannot be read : %1</source>
        <translation>Le fichier à cacher ne peut pas être lu : %1</translation>
    </message>
    <message>
        <source>The file to hide has grown since it was chosen : %1</source>
        <translation>Le fichier à cacher a grandi depuis qu&apos;il a été choisi : %1</translation>
    </message>
    <message>
        <source>The hidden file&apos;s stored name cannot be used; &quot;quarrow-file&quot; is proposed in its place.</source>
        <translation>Le nom enregistré du fichier caché est inutilisable ; &quot;quarrow-file&quot; est proposé à sa place.</translation>
    </message>
    <message>
        <source>The hidden file&apos;s stored name held folders; only its last part is proposed.</source>
        <translation>Le nom enregistré du fichier caché contenait des dossiers ; seule sa dernière partie est proposée.</translation>
    </message>
    <message>
        <source>The hidden file was not saved : %1 is a link, a folder or another special file, and is left as it is.</source>
        <translation>Le fichier caché n&apos;a pas été enregistré : %1 est un lien, un dossier ou un autre fichier spécial, et reste tel quel.</translation>
    </message>
    <message>
        <source>The hidden file was not saved : %1 is already there and is left as it is.</source>
        <translation>Le fichier caché n&apos;a pas été enregistré : %1 existe déjà et reste tel quel.</translation>
    </message>
    <message>
        <source>The hidden file could not be saved to %1 .</source>
        <translation>Le fichier caché n&apos;a pas pu être enregistré sous %1 .</translation>
    </message>
</context>
<context>
    <name>Notices</name>
    <message>
        <source>Please fill in all the fields first !</source>
        <translation>Veuillez d&apos;abord remplir tous les champs !</translation>
    </message>
    <message>
        <source>Please enter a password first !</source>
        <translation>Veuillez d&apos;abord saisir un mot de passe !</translation>
    </message>
    <message>
        <source>Please select a picture first !</source>
        <translation>Veuillez d&apos;abord choisir une image !</translation>
    </message>
    <message>
        <source>Sorry ! These characters cannot be used : %1</source>
        <translation>Désolé ! Ces caractères ne peuvent pas être utilisés : %1</translation>
    </message>
    <message>
        <source>Sorry ! The password holds characters that cannot be used.</source>
        <translation>Désolé ! Le mot de passe contient des caractères qui ne peuvent pas être utilisés.</translation>
    </message>
    <message>
        <source>Sorry ! The text cannot contain &quot;#end#&quot; or end with &quot;#end&quot; .</source>
        <translation>Désolé ! Le texte ne peut ni contenir &quot;#end#&quot; ni finir par &quot;#end&quot; .</translation>
    </message>
    <message>
        <source>Sorry ! The text cannot begin with &quot;QRWSEAL&quot; or anything that close to it .</source>
        <translation>Désolé ! Le texte ne peut commencer ni par &quot;QRWSEAL&quot; ni par rien d’aussi proche .</translation>
    </message>
    <message>
        <source>Sorry ! The message is %1 characters longer than the picture can hold !</source>
        <translation>Désolé ! Le message a %1 caractères de plus que ce que l&apos;image peut contenir !</translation>
    </message>
    <message>
        <source>The Message was hidden in the picture successfully !</source>
        <translation>Le message a été caché dans l&apos;image avec succès !</translation>
    </message>
    <message>
        <source>The Message was successfully retrieved from the picture !</source>
        <translation>Le message a été retrouvé dans l&apos;image avec succès !</translation>
    </message>
    <message>
        <source>Sorry ! No Hidden message was found in the picture..<byte value="xd"/>
Or maybe u have entered an incorrect password !</source>
        <translation>Désolé ! Aucun message caché n&apos;a été trouvé dans l&apos;image..<byte value="xd"/>
Ou peut-être avez-vous saisi un mauvais mot de passe !</translation>
    </message>
    <message>
        <source>Sorry ! An unexpected error occurred.<byte value="xd"/>
The program will now close !</source>
        <translation>Désolé ! Une erreur inattendue s&apos;est produite.<byte value="xd"/>
Le programme va maintenant se fermer !</translation>
    </message>
    <message>
        <source>Error !</source>
        <translation>Erreur !</translation>
    </message>
    <message>
        <source>Quarrow !</source>
        <translation>Quarrow !</translation>
    </message>
    <message>
        <source>About !</source>
        <translation>À propos !</translation>
    </message>
    <message>
        <source>Sorry ! This message is sealed, and this password does not open it.</source>
        <translation>Désolé ! Ce message est scellé, et ce mot de passe ne l&apos;ouvre pas.</translation>
    </message>
    <message>
        <source>Sorry ! This message is sealed in a newer format than this version can open.</source>
        <translation>Désolé ! Ce message est scellé dans un format plus récent que ce que cette version sait ouvrir.</translation>
    </message>
    <message>
        <source>Sorry ! The message is %1 bytes longer than the picture can hold !</source>
        <translation>Désolé ! Le message a %1 octets de plus que ce que l&apos;image peut contenir !</translation>
    </message>
    <message>
        <source>Sorry ! These characters cannot be used : %1<byte value="xd"/>
Seal the message to hide them.</source>
        <translation>Désolé ! Ces caractères ne peuvent pas être utilisés : %1<byte value="xd"/>
Scellez le message pour les cacher.</translation>
    </message>
</context>
<context>
    <name>PictureFiles</name>
    <message>
        <source>Sorry ! There was an error in loading the picture.</source>
        <translation>Désolé ! Une erreur s&apos;est produite au chargement de l&apos;image.</translation>
    </message>
    <message>
        <source>The picture is too large (%1 x %2 pixels).</source>
        <translation>L&apos;image est trop grande (%1 x %2 pixels).</translation>
    </message>
    <message>
        <source>Check again that it is a valid picture file !</source>
        <translation>Vérifiez qu&apos;il s&apos;agit bien d&apos;un fichier image valide !</translation>
    </message>
    <message>
        <source>Sorry ! There was an error in saving the picture.</source>
        <translation>Désolé ! Une erreur s&apos;est produite à l&apos;enregistrement de l&apos;image.</translation>
    </message>
    <message>
        <source>The picture has been saved successfully to %1 .</source>
        <translation>L&apos;image a été enregistrée avec succès dans %1 .</translation>
    </message>
    <message>
        <source>The name is not a regular file</source>
        <translation>Le nom n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>The name is a link that another user made in a shared folder</source>
        <translation>Le nom est un lien qu&apos;un autre utilisateur a créé dans un dossier partagé</translation>
    </message>
    <message>
        <source>The file written does not read back as the picture</source>
        <translation>Le fichier écrit ne se relit pas comme l&apos;image</translation>
    </message>
    <message>
        <source>It is not a regular file</source>
        <translation>Ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>The file is empty</source>
        <translation>Le fichier est vide</translation>
    </message>
    <message>
        <source>The picture data ends early: the file is cut short</source>
        <translation>Les données de l&apos;image s&apos;arrêtent trop tôt : le fichier est tronqué</translation>
    </message>
    <message>
        <source>The JPEG has %1 scans, more than the %2 that are decoded</source>
        <translation>Le JPEG a %1 passes, plus que les %2 qui sont décodées</translation>
    </message>
    <message>
        <source>The file is larger than %1 GiB</source>
        <translation>Le fichier dépasse %1 Gio</translation>
    </message>
    <message>
        <source>SVG pictures are not loaded, as they can pull in other files</source>
        <translation>Les images SVG ne sont pas chargées, car elles peuvent inclure d&apos;autres fichiers</translation>
    </message>
    <message>
        <source>MNG and JNG pictures are not loaded, as their decoder&apos;s work has no bound</source>
        <translation>Les images MNG et JNG ne sont pas chargées, car le travail de leur décodeur n&apos;a pas de limite</translation>
    </message>
    <message>
        <source>Arithmetic-coded JPEG pictures are not loaded</source>
        <translation>Les images JPEG à codage arithmétique ne sont pas chargées</translation>
    </message>
    <message>
        <source>Decoding this picture would take %1 MiB of memory beside it</source>
        <translation>Le décodage de cette image prendrait %1 Mio de mémoire en plus d&apos;elle</translation>
    </message>
    <message>
        <source>Reason : %1.</source>
        <translation>Raison : %1.</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Lecteur</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Raccourci</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
</context>
<context>
    <name>quarrow-cli</name>
    <message>
        <source>unknown command</source>
        <translation>commande inconnue</translation>
    </message>
    <message>
        <source>unknown option</source>
        <translation>option inconnue</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>l&apos;option &apos;%1&apos; ne prend pas de valeur</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a file name</source>
        <translation>l&apos;option &apos;%1&apos; demande un nom de fichier</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; given twice</source>
        <translation>l&apos;option &apos;%1&apos; est donnée deux fois</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>aucune commande donnée</translation>
    </message>
    <message>
        <source>%1 needs PICTURE and OUTPUT</source>
        <translation>%1 demande PICTURE et OUTPUT</translation>
    </message>
    <message>
        <source>%1 needs PICTURE</source>
        <translation>%1 demande PICTURE</translation>
    </message>
    <message>
        <source>too many names for %1</source>
        <translation>trop de noms pour %1</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is only for hide</source>
        <translation>l&apos;option &apos;%1&apos; ne sert qu&apos;à hide</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is only for unhide</source>
        <translation>l&apos;option &apos;%1&apos; ne sert qu&apos;à unhide</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is not for capacity</source>
        <translation>l&apos;option &apos;%1&apos; ne sert pas à capacity</translation>
    </message>
    <message>
        <source>no password: standard input is not a terminal, give --password-file FILE</source>
        <translation>pas de mot de passe : l&apos;entrée standard n&apos;est pas un terminal, donnez --password-file FILE</translation>
    </message>
    <message>
        <source>the message and the password cannot both come from standard input</source>
        <translation>le message et le mot de passe ne peuvent pas venir tous deux de l&apos;entrée standard</translation>
    </message>
    <message>
        <source>cannot open standard input to read the message</source>
        <translation>impossible d&apos;ouvrir l&apos;entrée standard pour lire le message</translation>
    </message>
    <message>
        <source>cannot open standard input to read the password</source>
        <translation>impossible d&apos;ouvrir l&apos;entrée standard pour lire le mot de passe</translation>
    </message>
    <message>
        <source>cannot open %1 to read the message</source>
        <translation>impossible d&apos;ouvrir %1 pour lire le message</translation>
    </message>
    <message>
        <source>cannot open %1 to read the password</source>
        <translation>impossible d&apos;ouvrir %1 pour lire le mot de passe</translation>
    </message>
    <message>
        <source>cannot read the message from standard input</source>
        <translation>impossible de lire le message depuis l&apos;entrée standard</translation>
    </message>
    <message>
        <source>cannot read the password from standard input</source>
        <translation>impossible de lire le mot de passe depuis l&apos;entrée standard</translation>
    </message>
    <message>
        <source>cannot read the message from %1</source>
        <translation>impossible de lire le message depuis %1</translation>
    </message>
    <message>
        <source>cannot read the password from %1</source>
        <translation>impossible de lire le mot de passe depuis %1</translation>
    </message>
    <message>
        <source>the message in standard input is too long to read</source>
        <translation>le message de l&apos;entrée standard est trop long pour être lu</translation>
    </message>
    <message>
        <source>the password in standard input is too long to read</source>
        <translation>le mot de passe de l&apos;entrée standard est trop long pour être lu</translation>
    </message>
    <message>
        <source>the message in %1 is too long to read</source>
        <translation>le message de %1 est trop long pour être lu</translation>
    </message>
    <message>
        <source>the password in %1 is too long to read</source>
        <translation>le mot de passe de %1 est trop long pour être lu</translation>
    </message>
    <message>
        <source>cannot turn off echo on the terminal to ask for the password</source>
        <translation>impossible de couper l&apos;écho du terminal pour demander le mot de passe</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Mot de passe : </translation>
    </message>
    <message>
        <source> (see quarrow-cli --help)</source>
        <translation> (voir quarrow-cli --help)</translation>
    </message>
    <message>
        <source>the OUTPUT name is blank</source>
        <translation>le nom OUTPUT est vide</translation>
    </message>
    <message>
        <source>hiding</source>
        <translation>masquage</translation>
    </message>
    <message>
        <source>unhiding</source>
        <translation>révélation</translation>
    </message>
    <message>
        <source>cannot write the message to standard output</source>
        <translation>impossible d&apos;écrire le message sur la sortie standard</translation>
    </message>
    <message>
        <source>
On a terminal, unhide shows each control character of the message other
than tab and line breaks as \xHH, one for each of its bytes, so that a
message cannot drive the terminal; into a pipe or a file the message is
written byte for byte. Names in messages are shown the same way.
</source>
        <translation>
Sur un terminal, unhide montre chaque caractère de contrôle du message autre
que la tabulation et les sauts de ligne sous la forme \xHH, un par octet,
afin qu'un message ne puisse pas piloter le terminal ; dans un tube ou un
fichier, le message est écrit octet pour octet. Les noms dans les messages
sont montrés de la même façon.
</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>mémoire insuffisante</translation>
    </message>
    <message>
        <source>unexpected failure: %1</source>
        <translation>échec inattendu : %1</translation>
    </message>
    <message>
        <source>Sorry ! The message is at least %1 characters longer than the picture can hold !</source>
        <translation>Désolé ! Le message a au moins %1 caractères de plus que ce que l&apos;image peut contenir !</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; is not for unhide, which opens a seal by itself</source>
        <translation>l&apos;option &apos;%1&apos; ne sert pas à unhide, qui ouvre un sceau de lui-même</translation>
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
        <translation>Utilisation :
  quarrow-cli hide PICTURE OUTPUT [--message-file FILE] [--password-file FILE] [--seal]
                                   [--quiet]
  quarrow-cli unhide PICTURE [--password-file FILE] [--lf] [--quiet]
  quarrow-cli capacity PICTURE [--seal]
  quarrow-cli --help | --version

hide      cache le message dans PICTURE et enregistre le résultat dans
          OUTPUT : un fichier PNG quand OUTPUT finit par &quot;.png&quot; (quelle que
          soit la casse), sinon un fichier BMP, avec &quot;.bmp&quot; ajouté s&apos;il ne
          finit pas par &quot;.bmp&quot;. Le message est lu depuis --message-file
          FILE, ou depuis l&apos;entrée standard quand FILE vaut &quot;-&quot; ou que
          l&apos;option manque. Il est en UTF-8 ; chaque LF seul est caché comme
          CR LF, le saut de ligne du programme.
          --seal chiffre le message avec une clé tirée du mot de passe
          (Argon2id, XChaCha20-Poly1305) et n&apos;en laisse aucune trace ; un
          message scellé peut contenir n&apos;importe quel caractère, son mot
          de passe aussi.
unhide    écrit le message caché dans PICTURE sur la sortie standard, octet
          par octet, en UTF-8 avec des sauts CR LF (--lf : sauts LF).
          Un message scellé est ouvert avec le même mot de passe.
capacity  affiche combien de caractères de message PICTURE peut porter ;
          avec --seal, combien d&apos;octets UTF-8 un message scellé peut avoir.

Le mot de passe est demandé sans écho quand l&apos;entrée standard est un
terminal, sinon lu sur la première ligne de --password-file FILE
(&quot;-&quot; : entrée standard). Il n&apos;est jamais pris sur la ligne de commande.
Le message et le mot de passe ne peuvent pas venir tous deux de l&apos;entrée
standard.

--quiet   omet les lignes de succès ; les erreurs restent affichées.

Code de sortie : 0 succès, 1 refusé par une vérification, aucun message
trouvé ou un message scellé que ce mot de passe n&apos;ouvre pas, 2 mauvaise
utilisation, 3 un fichier impossible à lire ou à écrire.
</translation>
    </message>
    <message>
        <source>options &apos;--file&apos; and &apos;--message-file&apos; exclude each other</source>
        <translation>les options &apos;--file&apos; et &apos;--message-file&apos; s&apos;excluent l&apos;une l&apos;autre</translation>
    </message>
    <message>
        <source>option &apos;--file&apos; needs a file&apos;s name: standard input has none</source>
        <translation>l&apos;option &apos;--file&apos; demande le nom d&apos;un fichier : l&apos;entrée standard n&apos;en a pas</translation>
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
        <translation>Fichiers :
  quarrow-cli hide PICTURE OUTPUT --file PAYLOAD [--password-file FILE] [--quiet]
  quarrow-cli unhide PICTURE [--output-dir DIR] [--force] [--password-file FILE]
  quarrow-cli capacity PICTURE --seal

hide --file cache le fichier PAYLOAD, toujours scellé, avec son nom (sans
          ses dossiers) ; il est compressé quand cela le rend plus petit.
          Incompatible avec --message-file.
unhide    écrit un fichier caché dans DIR (par défaut : le dossier courant)
          sous son nom enregistré, et affiche son chemin sauf avec --quiet. Un
          nom enregistré qui n&apos;est pas un nom de fichier simple et visible est
          remplacé par &quot;quarrow-file&quot;, et cela est signalé. Une entrée déjà
          présente sous ce nom n&apos;est jamais remplacée, ni un lien suivi ;
          --force remplace un fichier ordinaire (sinon code de sortie 3). Un
          texte caché va sur la sortie standard.
capacity --seal donne la place d&apos;un texte scellé ; un fichier tient, avant
          compression, si sa taille ne dépasse pas ce nombre moins 10 et moins
          les octets de son nom.
</translation>
    </message>
    <message>
        <source>cannot open %1 to read the file to hide</source>
        <translation>impossible d&apos;ouvrir %1 pour lire le fichier à cacher</translation>
    </message>
    <message>
        <source>cannot read the file to hide from %1</source>
        <translation>impossible de lire le fichier à cacher depuis %1</translation>
    </message>
    <message>
        <source>the file %1 grew while it was read</source>
        <translation>le fichier %1 a grandi pendant sa lecture</translation>
    </message>
    <message>
        <source>it is not UTF-8</source>
        <translation>il n&apos;est pas en UTF-8</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>il est vide</translation>
    </message>
    <message>
        <source>it is &quot;.&quot; or &quot;..&quot;</source>
        <translation>il vaut &quot;.&quot; ou &quot;..&quot;</translation>
    </message>
    <message>
        <source>it begins with a dot</source>
        <translation>il commence par un point</translation>
    </message>
    <message>
        <source>it holds a control character</source>
        <translation>il contient un caractère de contrôle</translation>
    </message>
    <message>
        <source>it holds a character that turns the writing direction</source>
        <translation>il contient un caractère qui inverse le sens d&apos;écriture</translation>
    </message>
    <message>
        <source>it is longer than the file system allows</source>
        <translation>il est plus long que ce que le système de fichiers permet</translation>
    </message>
    <message>
        <source>%1 is already there and is left as it is (--force replaces a regular file)</source>
        <translation>%1 existe déjà et reste tel quel (--force remplace un fichier ordinaire)</translation>
    </message>
    <message>
        <source>%1 is a link, a folder or another special file, and is left as it is</source>
        <translation>%1 est un lien, un dossier ou un autre fichier spécial, et reste tel quel</translation>
    </message>
    <message>
        <source>cannot open the folder to save the hidden file in</source>
        <translation>impossible d&apos;ouvrir le dossier où enregistrer le fichier caché</translation>
    </message>
    <message>
        <source>the hidden file did not read back the same from %1; it was not kept</source>
        <translation>le fichier caché ne s&apos;est pas relu à l&apos;identique depuis %1 ; il n&apos;a pas été gardé</translation>
    </message>
    <message>
        <source>cannot save the hidden file as %1</source>
        <translation>impossible d&apos;enregistrer le fichier caché sous %1</translation>
    </message>
    <message>
        <source>the hidden file&apos;s stored name cannot be used (%1); it is saved as &quot;quarrow-file&quot;</source>
        <translation>le nom enregistré du fichier caché est inutilisable (%1) ; il est enregistré sous &quot;quarrow-file&quot;</translation>
    </message>
    <message>
        <source>the hidden file&apos;s stored name held folders; only its last part is used</source>
        <translation>le nom enregistré du fichier caché contenait des dossiers ; seule sa dernière partie est utilisée</translation>
    </message>
    <message>
        <source>saved the hidden file as %1</source>
        <translation>fichier caché enregistré sous %1</translation>
    </message>
</context>
</TS>
