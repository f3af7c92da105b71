#pragma once

#include <string>
#include <vector>

class GuiExtractionUi;

// The unpacker's start-up: takes the archive and the output folder from the
// command line (or from the dialogs) and extracts the archive.
int UnpackerMain(int argc, char** argv);

// One run with the arguments after the program's name, on an application
// object that exists already when Display is set. Without a display no dialog
// is shown: the messages go to standard error, and without arguments the run
// ends with exit code 2. Ui replaces the dialogs' own extraction interface
// (tests watch the walk through it).
int RunUnpacker(const std::vector<std::string>& Args, bool Display, GuiExtractionUi* Ui = nullptr);

// Qt's own texts, dates and numbers in Russian, as on a Russian system: the
// program's locale, and the translations of the file and folder choosers.
// Call once the application object exists.
void UseRussianForQt();

// Whether a user can see windows: not on the offscreen or minimal platform,
// nor without a display server.
bool DisplayAvailable();
