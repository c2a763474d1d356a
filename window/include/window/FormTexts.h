#pragma once
// The texts that belong to the main window itself: its caption, labels,
// strip captions, titles, the About and farewell boxes, the unsaved-picture
// question, the dialogs' titles and filters, and what assistive technology
// hears. The outcomes of Hide and UnHide and of the picture files are worded
// where those are decided. Every text goes through Qt's translation
// (context "Form1"); the English source is the text shown without one. Line
// breaks are CR LF.

#include <QString>
#include <cstdint>

namespace quarrow::window {

QString CaptionText();         // the window's title
QString AboutText();           // the About box, beginning with an empty line
QString AboutTitle();          // "About !"
QString FarewellText();        // shown when the window unloads
QString ProductTitle();        // "Quarrow !": outcomes
QString ErrorTitle();          // "Error !": failures
QString NoPictureText();       // lblTotalChar before the first load
QString CapacityText(std::int64_t capacity);  // lblTotalChar after a load
QString LengthLabelText();     // lblTextLength before the first change
QString LengthText(std::int64_t length);      // lblTextLength after a change
QString PasswordLabelText();   // Label1, which names txtPassword
QString MessageLabelText();    // Label2, which names txtMessage
// The same two with their Alt key marked by "&" (Alt+P and Alt+T in
// English): the labels carry these, and show them without the mark.
QString PasswordLabelMnemonic();
QString MessageLabelMnemonic();

// While the seal control is on, the two labels count UTF-8 bytes, as the
// sealed capacity does.
QString CapacityBytesText(std::int64_t capacity);  // lblTotalChar
QString LengthBytesText(std::int64_t length);      // lblTextLength

// The strip's captions by command index 0..6 (an index outside gives the
// empty text).
QString StripCaption(int index);

// The show/hide toggle in the password box: its name (what a click does)
// and its tooltip, for the masked and the shown password.
QString ShowPasswordName();
QString HidePasswordName();
QString ShowPasswordTip();
QString HidePasswordTip();

// The viewport and the picture surface inside it, to assistive technology.
QString ViewportName();
QString ViewportDescription();
// The message box's description for assistive technology: the keys of the
// file to hide, which are shown nowhere else.
QString MessageBoxDescription();
QString SurfaceName();
// The viewport's name once a picture is loaded: its file name (when known)
// and size; with the zoom added while it is not 1.
QString PictureSummaryText(const QString& file_name, int width, int height);
QString ZoomPercentText(double zoom);  // "150 %": also the mark in the view
QString ZoomedSummaryText(const QString& summary, const QString& zoom_percent);

// The progress bar's name, and what a screen reader is told during and at
// the end of a run that lasts.
QString ProgressBarName();
QString ProgressAnnouncement(int percent);
QString RunEndAnnouncement();

// The question before a picture with an unsaved hidden message is
// discarded, and the buttons of the boxes.
QString UnsavedPictureText();
QString OkButtonText();
QString SaveButtonText();
QString DiscardButtonText();
QString CancelButtonText();

// The seal control: its caption (with its Alt key marked by "&"), what it
// does (its tooltip, before the key, and its description to assistive
// technology), and its name to assistive technology.
QString SealControlText();
QString SealControlTip();
QString SealControlName();

QString OpenDialogTitle();
QString OpenDialogFilter();
QString SaveDialogTitle();
QString SaveDialogFilter();     // the first type offered, BMP
QString SavePngDialogFilter();  // the second, PNG

}  // namespace quarrow::window
