#pragma once

class QMenu;

namespace vigilor {

class FileListView;
class FolderTreeCombo;

// Pairs a folder chooser with the list of its files, as both browsers use
// them: the list follows the chosen folder, "up" in the list opens the
// parent folder, and a right click on the list opens `listMenu`. Connected
// first, so a window's own handlers for the same signals see the list
// already showing the new folder.
void linkFolderAndFiles(FolderTreeCombo& folders, FileListView& files, QMenu& listMenu);

}  // namespace vigilor
