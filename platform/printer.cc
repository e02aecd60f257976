/*
 * Builds printer text one line at a time and delivers each finished line to a file, a command's
 * standard input or a callback. Print, Tab and NextZone only change the pending line; EndLine
 * hands it to the SendLine of the chosen sink, which converts it to UTF-8 and adds the newline.
 * The file and the command are opened by the first line sent, not by the factory functions.
 * Failures are not returned to the caller but kept until Health is asked.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/printer_sinks.h"

extern char** environ;

namespace felk {

constexpr int kZoneWidth = 14;
constexpr int kPrinterWidth = 80;

// Column counts bytes of the pending line, which equals print columns because code page 437 has
// one byte per character.
void Printer::Print(std::string_view text) { line_.append(text); }

// At column 6, Tab(3) sends the line and then puts two blanks on the new one.
void Printer::Tab(int col) {
  if (col < 1) col = 1;
  if (Column() > col) EndLine();
  if (Column() < col) line_.append(static_cast<std::size_t>(col - Column()), ' ');
}

void Printer::NextZone() {
  // Start of the zone after the current one: columns 1 to 14 give 15, column 15 gives 29.
  int next = ((Column() - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  // The last zone that still fits on an 80-column line starts at column 71.
  if (next > kPrinterWidth - kZoneWidth + 1) {
    EndLine();
    return;
  }
  line_.append(static_cast<std::size_t>(next - Column()), ' ');
}

void Printer::EndLine() {
  std::string line;
  // Emptied before sending, so a line that fails is dropped and the next one starts at column 1.
  line.swap(line_);
  Status s = SendLine(line);
  // Only the first failure is kept; later ones are often just its consequences.
  if (!s && health_) health_ = s;
}

const Status& Printer::Health() {
  Status s = EndJob();
  if (!s && health_) health_ = s;
  return health_;
}

void Printer::PrintLine(std::string_view text) {
  Print(text);
  EndLine();
}

namespace {

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // A pipe may take only part of the data, so the loop goes on from what was written.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The printer file is appended to. It is made, when missing, as any output file is; a link in
// its place is followed only to a device (a printer the user linked it to on purpose), never
// to a file elsewhere, and a link to nothing is refused rather than made to point somewhere.
Status OpenPrinterFile(const std::string& path, const std::string& shown, int& fd) {
  const auto failed = [&](const std::string& why) {
    return Status::Error("cannot open printer file " + shown + ": " + why);
  };
  constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC;
  fd = ::open(path.c_str(), kAppend | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    Status created = WriteOutputFile(path, "", ExistingOutput::kKeep);
    // This second open decides: if the file exists by now, a failed creation no longer matters.
    fd = ::open(path.c_str(), kAppend | O_NOFOLLOW);
    if (fd < 0 && !created) return created;
  }
  // With O_NOFOLLOW, ELOOP means the name itself is a link.
  if (fd >= 0 || errno != ELOOP) return fd >= 0 ? Status::Ok() : failed(std::strerror(errno));
  fd = ::open(path.c_str(), kAppend);  // a link: never made to point anywhere new
  if (fd < 0) return failed(errno == ENOENT ? "it is a link to nothing" : std::strerror(errno));
  struct stat st;
  // Checks the opened descriptor, not the path, so what is tested is what gets written. Nothing
  // was altered yet, as the open does not truncate.
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return failed("it is a link to a file; only a link to a device is followed");
  }
  return Status::Ok();
}

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }

 protected:
  Status SendLine(const std::string& cp437_line) override {
    if (fd_ < 0) {
      if (Status s = OpenPrinterFile(ResolveNoCase(path_), path_, fd_); !s) return s;
    }
    if (!WriteAll(fd_, Cp437ToUtf8(cp437_line) + "\n"))
      return Status::Error("cannot write printer file " + path_ + ": " + std::strerror(errno));
    return Status::Ok();
  }

 private:
  std::string path_;
  int fd_ = -1;
};

class PipePrinter : public Printer {
 public:
  explicit PipePrinter(std::vector<std::string> words) : words_(std::move(words)) {}
  // The job's result is lost here; call Health first to learn it.
  ~PipePrinter() override { EndJob(); }

 protected:
  Status SendLine(const std::string& cp437_line) override {
    if (words_.empty()) return Status::Error("no printer command given");
    if (fd_ < 0 && !start_failed_) {
      Status s = Start();
      if (!s) return s;
    }
    if (fd_ < 0 || !WriteAll(fd_, Cp437ToUtf8(cp437_line) + "\n"))
      return Status::Error("cannot write to printer command " + words_[0]);
    return Status::Ok();
  }

 private:
  Status Start() {
    // A printer command that quits must not kill the program: writes then fail with EPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Close-on-exec keeps the write end out of the command, which would otherwise never see the
    // end of its input.
    if (::pipe2(fds, O_CLOEXEC) != 0)
      return Status::Error("cannot start printer command " + words_[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    std::vector<char*> argv;
    for (auto& w : words_) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      start_failed_ = true;  // do not try again for every line
      return Status::Error("cannot start printer command " + words_[0] + ": " + std::strerror(rc));
    }
    pid_ = pid;
    fd_ = fds[1];
    return Status::Ok();
  }

  // The command gets the end of its input; its exit status tells whether it printed.
  Status EndJob() override {
    // Must come before waitpid: a command reading to the end of its input would never exit.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return Status::Ok();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    // Death by a signal counts as failure too.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Status::Ok();
    return Status::Error("printer command " + words_[0] + " failed");
  }

  std::vector<std::string> words_;
  int fd_ = -1;
  pid_t pid_ = 0;
  // Stays set for this printer's lifetime, so later lines fail without a new start.
  bool start_failed_ = false;
};

class CallbackPrinter : public Printer {
 public:
  explicit CallbackPrinter(std::function<Status(const std::string&)> sink) : sink_(std::move(sink)) {}

 protected:
  Status SendLine(const std::string& cp437_line) override {
    return sink_(Cp437ToUtf8(cp437_line) + "\n");
  }

 private:
  std::function<Status(const std::string&)> sink_;
};

}  // namespace

std::unique_ptr<Printer> MakePrinterFor(const std::string& setting) {
  // "|dd of=x" gives the words "dd" and "of=x"; quotes do not group words. A lone "|" gives none,
  // and sending a line then fails.
  if (!setting.empty() && setting[0] == '|') {
    std::istringstream in(setting.substr(1));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return std::make_unique<PipePrinter>(std::move(words));
  }
  return std::make_unique<FilePrinter>(setting.empty() ? "PRINTER.TXT" : setting);
}

std::unique_ptr<Printer> MakeCallbackPrinter(std::function<Status(const std::string&)> sink) {
  return std::make_unique<CallbackPrinter>(std::move(sink));
}

}  // namespace felk
