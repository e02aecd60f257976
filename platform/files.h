// Files as the package uses them: names matched without regard to letter case in the current
// directory, whole text files replaced atomically, random-access files of fixed-length records.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace felk {

// The name of an existing file in `dir` (default: the current directory) that equals `name`
// ignoring letter case; `name` itself when none exists (a new file gets the package's spelling).
std::string ResolveNoCase(const std::string& name, const std::string& dir = ".");
bool FileExists(const std::string& name);  // after ResolveNoCase
// ResolveNoCase of each name of the current directory (names without a folder part), the
// directory read once for all the names that do not exist as spelt.
void ResolveEachNoCase(std::vector<std::string>& names);

// The folder part of `path` ("." when it has none).
std::string DirectoryOf(const std::string& path);
// Syncs the folder holding `path` after a rename into it; a failure is not told, since the
// file is in place by then.
void SyncDirectoryOf(const std::string& path);
// Reads a whole file; an error status names the file.
Status ReadWholeFile(const std::string& name, std::string& contents);
// Replaces `name` by `contents`: temporary file in the same directory, fsync, rename, fsync of
// the directory. On any failure the old file stays as it was and the status says why.
Status ReplaceFileAtomically(const std::string& name, const std::string& contents);
// The temporary name a whole new version of `target` is written under, beside it:
// ".felk-<file>-<pid>-<n>.tmp".
std::string TempFileNameFor(const std::string& target);
// The file a temporary name stands for ("DIR/.felk-BASE.INP-12-345.tmp" is "DIR/BASE.INP"), so
// that every message names the file the user knows; other names are returned as they are.
std::string ShownName(const std::string& path);
// Creates the new file `path` with `contents` and the permission bits of `mode` (0: those a new
// file gets), synced to the disk; messages name `shown`. On failure nothing is left behind.
Status WriteNewFile(const std::string& path, const std::string& contents, const std::string& shown,
                    mode_t mode = 0);
// Creates the new, empty file `path` (exclusively) with the permission bits of `mode` (0: those
// a new file gets), for OverwriteFile to fill later; messages name `shown`.
Status CreateEmptyFile(const std::string& path, const std::string& shown, mode_t mode = 0);
// Makes `contents` the whole of the existing file `path`, synced to the disk; messages name
// `shown`. A failure may leave the file cut short (it is a temporary file, removed by its owner).
Status OverwriteFile(const std::string& path, const std::string& contents,
                     const std::string& shown);
// Syncs an existing file to the disk; messages name `shown`.
Status SyncFile(const std::string& path, const std::string& shown);
// Renames `from` over `to` and syncs the folder; messages name `shown`.
Status RenameInto(const std::string& from, const std::string& to, const std::string& shown);
// Permission bits of an existing file (0 when there is none).
mode_t ModeOfExisting(const std::string& path);
// The process that writes a temporary file ".felk-<file>-<pid>-<n>.tmp" (0 for other names),
// and whether it is still running.
pid_t TempFileOwner(const std::string& name);
bool TempFileOwnerRunning(const std::string& name);
// Removes the temporary files of the current directory whose writing program has ended (it was
// killed before it could remove them), except those in `keep`. Returns how many were removed.
int RemoveStaleTempFiles(const std::vector<std::string>& keep = {});
// Copies a file byte for byte (for backups); the copy is written atomically.
Status CopyFileAtomically(const std::string& from, const std::string& to);
// Removes a file; an error status names it and says why.
Status RemoveFile(const std::string& name);

// Files of the current directory whose names match `pattern` ignoring case ("*" and "?").
std::vector<std::string> ListFiles(const std::string& pattern);

// A random-access file of fixed-length records numbered from 1. Reading beyond the end gives
// zero bytes; writing beyond the end extends the file; every record is written whole with one
// pwrite. A file held in memory (HeldInMemory) is opened by its name all the same, and its
// records are read and written there.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens for reading and writing, creating the file when `create` and it is missing.
  Status Open(const std::string& name, int record_length, bool create = true);
  // Opens read-only (never creates).
  Status OpenReadOnly(const std::string& name, int record_length);
  // Opens read-only and reads the whole file at once: a run over many of its records makes no
  // system call for each. What others write to the file afterwards is not seen.
  Status LoadReadOnly(const std::string& name, int record_length);
  void Close();
  bool IsOpen() const { return fd_ >= 0 || image_ != nullptr; }
  Status Read(int record_no, std::uint8_t* buffer) const;         // record_length bytes
  Status Write(int record_no, const std::uint8_t* buffer);        // record_length bytes
  // Asks the processor to fetch record `record_no` of a file held in memory into its cache,
  // ahead of a Read or Write a while later; does nothing else.
  void Prefetch(int record_no) const;
  Status Sync();  // what was written reaches the disk
  long RecordCount() const;  // whole records in the file now (a short tail counts as one)
  // The end of the file cuts record `record_no` in two: the file was cut short.
  bool CutShort(int record_no) const;
  long SizeInBytes() const;

 private:
  // Opens the file held in memory as `name`, when there is one.
  bool OpenHeld(const std::string& name, int record_length, bool writable);

  int fd_ = -1;
  std::shared_ptr<std::string> image_;  // the file's bytes, when they are in memory
  bool image_writable_ = false;
  int record_length_ = 0;
  std::string name_;
};

}  // namespace felk
