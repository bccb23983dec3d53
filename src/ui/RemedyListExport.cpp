/*
 * Has the repertory write its remedy list and turns a textfile::FileError into an error box, so
 * that this failure does not reach the caller.
 */
#include "ui/RemedyListExport.h"

#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "text/textfile.h"

void exportRemedyListAtExit(const Repertory* repertory) {
  if (!repertory) return;
  try {
    repertory->exportRemedyList();
  } catch (const textfile::FileError& error) {
    dialogs::messageBox(nullptr, QStringLiteral("Тарво"), toQString(error.what()), dialogs::MsgIcon::Error);
  }
}
