#include "study_files/study_change.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/files.h"

namespace felk {
namespace {

constexpr const char* kJournalHeader = "felk study change 1";
constexpr const char* kJournalPrefix = ".felk-";
constexpr const char* kJournalSuffix = ".journal";

std::string JournalName(const std::string& base) {
  return ResolveNoCase(kJournalPrefix + base + kJournalSuffix);
}

struct Journal {
  std::string base, what;
  std::vector<std::pair<std::string, std::string>> renames;  // temporary file, target
  std::vector<std::string> removes;
};

// Fields are separated by single spaces and ParseJournal splits on them, so no file name may
// contain one. The closing "end" line shows that the text is complete.
std::string FormatJournal(const Journal& j) {
  std::string text = std::string(kJournalHeader) + "\nstudy " + j.base + "\nwhat " + j.what + "\n";
  for (const auto& [from, to] : j.renames) text += "rename " + from + " " + to + "\n";
  for (const std::string& name : j.removes) text += "remove " + name + "\n";
  return text + "end\n";
}

bool SameName(const std::string& a, const std::string& b) {
  return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A journal names only files of its own study in the current folder: BASE.TIT, BASE.INP,
// BASE.OUT or BASE.IDS, and the temporary files standing for them. A journal that names anything else was
// not written by the package and is not followed.
bool StudyFileOf(const std::string& base, const std::string& name) {
  if (name.find('/') != std::string::npos) return false;
  for (const char* ext : {".TIT", ".INP", ".OUT", ".IDS"}) {
    if (SameName(name, base + ext)) return true;
  }
  return false;
}

bool TemporaryFor(const std::string& temp, const std::string& target) {
  return temp.find('/') == std::string::npos && temp != ShownName(temp) &&
         SameName(ShownName(temp), target);
}

bool ParseJournal(const std::string& text, const std::string& base, Journal& j) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kJournalHeader) return false;
  j.base = base;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return false;
    std::istringstream words(line);
    std::string kind, a, b, extra;
    words >> kind;
    if (kind == "end") {
      ended = true;
    } else if (kind == "study") {
      words >> a;
      if (!SameName(a, base)) return false;
    } else if (kind == "what") {
      j.what = line.size() > 5 ? line.substr(5) : "change";
    } else if (kind == "rename" && (words >> a >> b) && !(words >> extra)) {
      if (!StudyFileOf(base, b) || !TemporaryFor(a, b)) return false;
      j.renames.emplace_back(a, b);
    } else if (kind == "remove" && (words >> a) && !(words >> extra)) {
      if (!StudyFileOf(base, a)) return false;
      j.removes.push_back(a);
    } else {
      return false;
    }
  }
  return ended;
}

// The renames and removals of a journal, each done unless done already, and then the journal
// removed. Safe to repeat from any point.
Status ApplyJournal(const Journal& j, const std::string& journal_file) {
  // The package writes its new files as plain files: a link (or anything else) in the place of
  // one was not written by it and is never put in place of a study file.
  for (const auto& rename : j.renames) {
    struct stat st;
    if (::lstat(rename.first.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return Status::Error(rename.first + " is not a file this package wrote");
    }
  }
  for (const auto& [from, to] : j.renames) {
    if (::access(from.c_str(), F_OK) != 0) continue;  // renamed before
    // Into the spelling the study file has (a journal may name it in another letter case).
    Status s = RenameInto(from, ResolveNoCase(to), to);
    if (!s && ::access(from.c_str(), F_OK) == 0) return s;
  }
  for (const std::string& name : j.removes) {
    const std::string existing = ResolveNoCase(name);
    if (::unlink(existing.c_str()) != 0 && errno != ENOENT) {
      return Status::Error("cannot remove " + name + ": " + std::strerror(errno));
    }
  }
  ::unlink(journal_file.c_str());
  return Status::Ok();
}

}  // namespace

StudyChange::StudyChange(const std::string& base, std::string what)
    : base_(base), what_(std::move(what)) {}

Status StudyChange::StageTitle(const std::string& title_file, const StudyTitle& title) {
  if (Status s = CheckTitleStorable(title_file, title); !s) return s;
  return title_.BeginWith(title_file, FormatTitleFile(title));
}

Status StudyChange::StageData(const std::string& data_file, bool copy) {
  return data_.Begin(data_file, copy);
}

Status StudyChange::StageDataBytes(const std::string& data_file, const std::string& bytes) {
  return data_.BeginWith(data_file, bytes);
}

Status StudyChange::StageSubjectIds(const std::string& ids_file, const std::string& bytes) {
  return ids_.BeginWith(ids_file, bytes);
}

void StudyChange::RemoveResults(const std::string& results_file) {
  // Only notes the name; the file is untouched until Commit applies the journal. A later call
  // replaces the earlier name.
  remove_ = ResolveNoCase(results_file);
}

Status StudyChange::Commit() {
  Journal j;
  j.base = base_;
  j.what = what_;
  // The fixed order: the data file, the title, the identifiers, then the old results removed.
  for (StagedFile* staged : {&data_, &title_, &ids_}) {
    if (!staged->Started()) continue;
    if (Status s = staged->Sync(); !s) return s;
    j.renames.emplace_back(staged->Path(), staged->Target());
  }
  if (!remove_.empty()) j.removes.push_back(remove_);
  // A journal that cannot be written is the first file of the change that could not be.
  const std::string journal = JournalName(base_);
  const std::string shown = j.renames.empty() ? journal : j.renames.front().second;
  const std::string temp = TempFileNameFor(journal);
  if (Status s = WriteNewFile(temp, FormatJournal(j), shown); !s) return s;
  // The journal is locked for as long as this program makes the change: another program
  // that finds it locked leaves it alone, and one that finds it unlocked knows its writer has
  // gone, whatever became of its process number.
  // (A file system without locks leaves the process numbers of the temporary files to tell.)
  const int lock = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (lock < 0) {
    Status s = Status::Error("cannot write " + shown + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return s;
  }
  ::flock(lock, LOCK_EX);
  if (Status s = RenameInto(temp, journal, shown); !s) {
    ::unlink(temp.c_str());
    ::close(lock);
    return s;
  }
  data_.Release();
  title_.Release();
  ids_.Release();
  Status applied = ApplyJournal(j, journal);
  if (!applied) applied = ApplyJournal(j, journal);
  ::close(lock);
  return applied;
}

namespace {

// The journal's text, read through `fd`.
bool ReadJournal(int fd, std::string& text) {
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > (1u << 20)) return false;  // no journal of the package is that long
  }
}

// The journal at `file` is still the one open as `fd` (its writer has not removed it meanwhile).
bool StillThere(int fd, const std::string& file) {
  struct stat open_one, named;
  return ::fstat(fd, &open_one) == 0 && ::lstat(file.c_str(), &named) == 0 &&
         open_one.st_dev == named.st_dev && open_one.st_ino == named.st_ino;
}

}  // namespace

std::vector<std::string> FinishInterruptedChanges() {
  std::vector<std::string> lines;
  std::vector<std::string> keep;
  const std::string prefix = kJournalPrefix, suffix = kJournalSuffix;
  for (const std::string& file : ListFiles(prefix + "*" + suffix)) {
    const std::string base =
        file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    const std::string damaged =
        "Study " + base + ": an unfinished change cannot be finished, " + file + " is damaged";
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) lines.push_back(damaged);
      continue;
    }
    // Locked: the program making the change is still at work and finishes it itself.
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool no_locks = !unlocked && errno != EWOULDBLOCK;
    bool running = !unlocked && !no_locks;
    std::string text;
    Journal j;
    const bool read = ReadJournal(fd, text);
    if (!running && !StillThere(fd, file)) {  // finished by its writer since it was listed
      ::close(fd);
      continue;
    }
    if (SafeBaseName(base) != base || !read || !ParseJournal(text, base, j)) {
      ::close(fd);
      lines.push_back(damaged);
      continue;
    }
    if (no_locks) {
      for (const auto& rename : j.renames) running = running || TempFileOwnerRunning(rename.first);
    }
    if (running) {
      ::close(fd);
      for (const auto& rename : j.renames) keep.push_back(rename.first);
      lines.push_back("Study " + base + ": another program is making its " + j.what +
                      " now; it is left to finish it");
      continue;
    }
    Status s = ApplyJournal(j, file);
    ::close(fd);
    if (!s) {
      for (const auto& rename : j.renames) keep.push_back(rename.first);
      lines.push_back("Study " + base + ": the unfinished " + j.what +
                      " cannot be finished: " + s.message);
      continue;
    }
    lines.push_back("Study " + base + ": the " + j.what + " that was cut short is now complete");
  }
  RemoveStaleTempFiles(keep);
  return lines;
}

}  // namespace felk
