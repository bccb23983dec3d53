// The maintainer's remedy list ("LekList.txt", written where "MakeLek"
// asks for it) as the program's last step.
#pragma once

class Repertory;

// Writes the list of the repertory (null: nothing to do); a file that cannot
// be written is said in a message box.
void exportRemedyListAtExit(const Repertory* repertory);
