#pragma once
// The small icons of folders and files, from the desktop's icon provider
// and the style.

class QIcon;

namespace plat {

enum class FileIcon { Folder, OpenFolder, File, Drive };

// A null icon when there is no GUI application to ask.
QIcon FileIconOf(FileIcon kind);

}  // namespace plat
