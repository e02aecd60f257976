// The backup copies made before an append or a delete: BASE.tio, BASE.ino and BASE.ouo hold
// the study's three files as they were.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"

namespace felk {

// Copies each of the study's files that exists, byte for byte. A file that cannot be copied
// stops the operation: the message is shown and false returned, before anything is changed.
bool MakeBackupCopies(Platform& p, const EntrySession& s);

// A new study typed under the name of an existing one replaces it: its three files are first
// copied to the backups (its results file, which belongs to the old data, is removed when the
// new study takes its place). Nothing is done when no such study exists. False (with the
// message shown) when a copy fails; then nothing is changed.
bool KeepReplacedStudy(Platform& p, const EntrySession& s);

}  // namespace felk
