/*
 * Gives the icon for each FileIcon kind, taken from QFileIconProvider or, for the open folder,
 * from the application style.
 */
#include "platform/file_icons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QIcon>
#include <QStyle>

namespace plat {

QIcon FileIconOf(FileIcon kind) {
  // Both sources need a QApplication, so a core-only application gets a null icon.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return {};
  QFileIconProvider provider;
  switch (kind) {
    case FileIcon::Folder:
      return provider.icon(QAbstractFileIconProvider::Folder);
    case FileIcon::OpenFolder:
      return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    case FileIcon::File:
      return provider.icon(QAbstractFileIconProvider::File);
    case FileIcon::Drive:
      return provider.icon(QAbstractFileIconProvider::Drive);
  }
  return {};
}

}  // namespace plat
