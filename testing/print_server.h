// A CUPS scheduler of a test's own: `cupsd -f` as a child process with a
// private configuration in a new temporary folder (its socket, spool, cache,
// state and logs live there; no network port; no system service touched).
// CUPS_SERVER points this process and its children at it while the object
// lives. Its queues print through a device of the test's own that writes
// each job's file as it arrives into Jobs(), so a test reads the very bytes
// a printer would get. The daemon stops, and the folder goes, with the
// object, or with the test process if that dies first.
//
//   PrintServer cups;                        // throws when cupsd does not come up
//   cups.AddQueue("kassa");
//   cups.Admin({"lpadmin", "-d", "kassa"});  // the default printer
//   ... print through Qt ...
//   QString text = PdfText(cups.Jobs().back());
//
// Needs the cups and poppler-utils packages (scripts/install-deps).
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>

class PrintServer {
 public:
  enum class Device {
    kWritesJobs,   // takes every job whole
    kFailsMidJob,  // reads a job's first bytes and fails, as a printer unplugged mid-job
  };

  PrintServer() {
    if (!dir_.isValid()) throw std::runtime_error("cannot make a folder for cupsd");
    const QString d = dir_.path();
    for (const char* sub : {"bin/backend", "spool/tmp", "cache", "state", "log", "jobs"}) QDir(d).mkpath(sub);
    // The scheduler's own helpers and filters stay the system's.
    for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor", "driver"})
      QFile::link(QStringLiteral("/usr/lib/cups/") + sub, d + "/bin/" + sub);
    Write("bin/backend/garctest", kBackend);
    // Owner-only: cupsd then runs the device as the test's own user, who may
    // write into the test's folder.
    QFile::setPermissions(d + "/bin/backend/garctest", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write("cups-files.conf", QString("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                     "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                                     "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nPrintcap %1/printcap\n"
                                     "FileDevice No\n")
                                 .arg(d));
    Write("cupsd.conf", QString("Listen %1\n").arg(Socket()) + kCupsdConf);

    qputenv("CUPS_SERVER", Socket().toLocal8Bit());
    // A user's own default would hide the server's.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");

    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.setStandardOutputFile(d + "/log/cupsd.out");
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start(Tool("cupsd"), {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    if (!daemon_.waitForStarted())
      throw std::runtime_error("cannot start cupsd: " + daemon_.errorString().toStdString());
    // A generous limit: a loaded machine is slow, and a daemon that does not
    // come up at all must still end the test.
    QDeadlineTimer deadline(30000);
    while (!Answers()) {
      if (daemon_.state() != QProcess::Running || deadline.hasExpired()) {
        const std::string log = Log().toStdString();
        Stop();
        throw std::runtime_error("cupsd did not come up:\n" + log);
      }
      QThread::msleep(10);
    }
  }

  ~PrintServer() {
    Stop();
    qunsetenv("CUPS_SERVER");
  }
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // A queue named `name` on a device of the test's own.
  void AddQueue(const QString& name, Device device = Device::kWritesJobs) {
    const QString uri = "garctest:" + (device == Device::kWritesJobs ? dir_.filePath("jobs") : "/unplugged");
    Admin({"lpadmin", "-p", name, "-E", "-v", uri});
  }

  // Runs a CUPS command (lpadmin, cupsreject, lpstat, ...) on this server
  // and returns its output; throws when it fails.
  QString Admin(const QStringList& command) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Tool(command.front()), command.mid(1));
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      throw std::runtime_error(command.join(' ').toStdString() + " failed: " + p.readAll().toStdString());
    return QString::fromUtf8(p.readAll());
  }

  // The files of the jobs printed so far, oldest first; with `queue`, only
  // those that queue printed.
  QStringList Jobs(const QString& queue = {}) const {
    QDir jobs(dir_.filePath("jobs"));
    QStringList files;
    const QString pattern = queue.isEmpty() ? QStringLiteral("job-*.pdf") : "job-*-" + queue + ".pdf";
    for (const QString& f : jobs.entryList({pattern}, QDir::Files, QDir::Name)) files << jobs.filePath(f);
    return files;
  }

  QString Log() const {
    QFile log(dir_.filePath("log/error_log")), out(dir_.filePath("log/cupsd.out"));
    QString text;
    if (out.open(QIODevice::ReadOnly)) text += QString::fromUtf8(out.readAll());
    if (log.open(QIODevice::ReadOnly)) text += QString::fromUtf8(log.readAll());
    return text;
  }

  QString Socket() const { return dir_.filePath("cups.sock"); }

 private:
  // Writes each job as it arrives; "garctest:/unplugged" fails instead. The
  // scheduler runs it with no arguments to look for devices: there are none.
  static constexpr const char* kBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
dir=${DEVICE_URI#garctest:}
if [ "$dir" = /unplugged ]; then
  head -c 64 "${6:-/dev/stdin}" >/dev/null
  echo "ERROR: the printer does not answer" >&2
  exit 1
fi
job=$(printf '%s/job-%06d-%s' "$dir" "$1" "$PRINTER")
cat "${6:-/dev/stdin}" > "$job.part" && mv "$job.part" "$job.pdf"
)";

  // Anyone who reaches the socket may do anything: it is the test's alone.
  static constexpr const char* kCupsdConf = R"(Browsing No
DefaultShared No
WebInterface No
LogLevel warn
DefaultPolicy open
<Policy open>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Location />
  Order allow,deny
  Allow all
</Location>
)";

  // The administration tools live in sbin, which a user's PATH may lack.
  static QString Tool(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin"});
    return path.isEmpty() ? name : path;
  }

  void Write(const QString& name, const QString& text) {
    QFile f(dir_.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
      throw std::runtime_error("cannot write " + f.fileName().toStdString());
  }

  bool Answers() const {
    const QByteArray path = QFile::encodeName(Socket());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return false;
    memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  }

  void Stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(30000)) {
      daemon_.kill();
      daemon_.waitForFinished();
    }
  }

  QTemporaryDir dir_{QDir::temp().filePath("garc-cups-XXXXXX")};
  QProcess daemon_;
};

// The text of a PDF as pdftotext reads it, the layout of its lines kept.
inline QString PdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return "pdftotext failed: " + p.readAllStandardError();
  return QString::fromUtf8(p.readAllStandardOutput());
}
