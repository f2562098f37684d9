#pragma once

#include <QString>

#include <sys/types.h>

// Root may be started on another user's data, with that user's home and XDG folders (as sudo -E
// starts it). What it makes there must stay the user's: a mark the user cannot open turns the
// one-copy guard off for the user's later starts, and a settings file, database or run folder the
// user cannot write keeps nothing of what the user does. So a process of root hands what it makes in
// a folder of another user to that folder's owner, together with the folders it made on the way. A
// process of any other user owns what it makes, as always, and these functions do nothing there.
namespace FolderOwner {

/// The user whose files are made in folder: this process's user or, for root, the owner of the
/// nearest folder at or above it that is not root's (root where there is none).
uid_t ownerOf(const QString &folder);

/// Hands the file or folder at path and the folders above it that are root's to the owner of the
/// nearest folder above them that is not; nothing where this process is not root. Only regular files
/// (with one name) and folders are handed; a symbolic link is never followed below that folder.
void handOver(const QString &path);

/// The same for a file this process made and holds open as fd, to be named path (which need not
/// name it yet); the folders above path are handed as by handOver().
void handOver(int fd, const QString &path);

} // namespace FolderOwner
