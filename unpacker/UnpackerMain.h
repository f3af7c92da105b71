#pragma once

// The unpacker's start-up: takes the archive and the output folder from the
// command line (or from the dialogs) and extracts the archive.
int UnpackerMain(int argc, char** argv);
