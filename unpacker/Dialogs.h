#pragma once

#include <string>

class QFileDialog;
class QWidget;

// The two choosers of a run without arguments, and window placement.

extern std::string ArchivePath;    // the archive chosen in the open-file dialog
extern std::string OutputFolder;   // the folder chosen in the folder dialog
extern std::string InitialFolder;  // the folder that the folder dialog opens on

// The chosen archive's full native path; empty on Cancel.
std::string SelectArchiveFile(QWidget* Owner);

// The chosen folder's native path; StartFolder on Cancel or when the choice
// has no path in the file system.
std::string SelectFolder(QWidget* Owner, const std::string& Title, bool NewStyle, const std::string& StartFolder);

// Opens the folder browser on InitialFolder once it is set up.
void BrowseCallback(QFileDialog* Browser);

// Centres a window, frame included, on the primary screen, keeping its size.
void CenterOnDesktop(QWidget* Window);
