/*
 * Supplies the ground that tests stand on: a temporary home, helpers that write and read files,
 * snapshots of folders and child processes, and parsing of capture times. The QString helpers go
 * through Qt, while the raw ones call the system directly so that a name's bytes are never
 * converted on the way to disk. isolate_home() changes the environment of the whole process, so it
 * has to run before any code that reads those variables.
 */
#include "test_support.h"

#include "records/local_date_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString isolate_home()
{
    // Static, so repeated calls return the same folder, which is removed when the process exits
    // normally.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vellamorine-home-XXXXXX"));
    const QString path = home.path();
    qputenv("HOME", path.toUtf8());
    // The metadata cache lives in the user's cache folder: a fresh one for every test process.
    qputenv("XDG_CACHE_HOME", (path + QStringLiteral("/.cache")).toUtf8());
    // The desktop's folders (documents, ...) are named in the configuration folder: the fresh home's.
    qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (path + QStringLiteral("/.local/share")).toUtf8());
    qputenv("RENAME_MEDIA_CONFIG_PATH", (path + QStringLiteral("/rename_media_config.json")).toUtf8());
    // Values inherited from the caller's shell would otherwise still reach the code under test.
    qunsetenv("RENAME_MEDIA_GUI_CONFIG");
    qunsetenv("RENAME_MEDIA_PORTABLE");
    return path;
}

QString write_file(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return QFileInfo(path).absoluteFilePath();
}

QString corpus_dir()
{
    const QString from_env = qEnvironmentVariable("VELLAMORINE_CORPUS_DIR");
    // The environment variable wins, but if it names no existing folder the search goes on to the
    // fixed path.
    for (const QString &candidate : {from_env, QStringLiteral("/work/shared/corpus")}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return candidate;
    }
    return QString();
}

QStringList list_names(const QString &folder)
{
    // Hidden adds dot files and System adds entries such as broken links, so leftovers of these
    // kinds show up in a test's comparison too.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folder_state(const QString &folder)
{
    QStringList state;
    for (const QString &name : list_names(folder))
        state << name + u'=' + QString::fromUtf8(read_all(QDir(folder).filePath(name)));
    return state;
}

QStringList unstamped(const QStringList &lines)
{
    // Anchored at the start, so a stamp later in the line stays, and a line without one passes
    // through unchanged.
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList result;
    for (const QString &line : lines)
        result << QString(line).remove(stamp);
    return result;
}

QStringList child_processes()
{
    // /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold blanks and parentheses.
    const QString self = QString::number(QCoreApplication::applicationPid());
    QStringList children;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = read_all(QStringLiteral("/proc/%1/stat").arg(pid));
        // The last parenthesis ends the name, even if the name holds one itself: "42 (a) b) S 7"
        // gives the name "a) b", state S and parent 7. Entries of /proc that are not processes,
        // and processes that have just ended, read as empty and are skipped.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && QString::fromLatin1(fields.at(1)) == self) {
            const QByteArray name = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
            children << QStringLiteral("%1 %2 %3").arg(pid, QString::fromUtf8(name), QString::fromLatin1(fields.at(0)));
        }
    }
    return children;
}

bool write_raw_file(const QByteArray &path, const QByteArray &content)
{
    // Makes each parent in turn: "/tmp/a/f" tries "/tmp", then "/tmp/a". Results are ignored
    // because a folder may already exist; one that is really missing makes open() fail.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    // close() stands first so that the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}

std::optional<QByteArray> read_raw_file(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    // A read error gives nothing, while an empty file gives an empty array, so callers can tell
    // them apart.
    return got < 0 ? std::nullopt : std::optional<QByteArray>(content);
}

namespace {

// Walks the tree depth first. Once a folder's own name is bad, everything is true for all it
// contains, since rmdir() only removes an empty folder.
void remove_raw(const QByteArray &path, bool everything)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return;
    // Names are gathered before anything is deleted, so the folder does not change while it is
    // being read, and its handle is closed before the recursion.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray child = path + '/' + name;
        // Invalid bytes do not survive decoding and encoding again: a 0xff byte becomes the
        // replacement character, which encodes to different bytes.
        const bool bad = everything || QFile::encodeName(QFile::decodeName(name)) != name;
        struct stat info {};
        // lstat() does not follow links, so a link to a folder is unlinked itself and its target
        // is left alone.
        const bool folder = ::lstat(child.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        if (folder)
            remove_raw(child, bad);
        if (bad)
            folder ? ::rmdir(child.constData()) : ::unlink(child.constData());
    }
}

} // namespace

void remove_names_not_utf8(const QString &folder)
{
    remove_raw(QFile::encodeName(folder), false);
}

LocalDateTime capture_time_of(const QString &text)
{
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // The character at index 10 is skipped unchecked. "2024-05-01_16.02.35" gives 16:02:35, and a
    // bare date of 10 characters gives midnight.
    const QTime time
        = text.size() > 11 ? QTime::fromString(text.mid(11), QStringLiteral("HH.mm.ss")) : QTime(0, 0);
    return LocalDateTime(date, time);
}
