/*
 * Builds real mounts for tests on Linux and undoes them; other platforms get stubs that report
 * failure. CardMount::mount() runs in a fixed order: format an image, enter the private namespace,
 * attach a loop device, start the FUSE daemon, then poll until the mount shows up. Failures there
 * go through fail(), which calls the same unmount() as the destructor, so cleanup has to cope with
 * a half-built card. ReadOnlyView needs only the namespace and two mount calls. Both rely on
 * is_mount_point(), which reads the kernel's table instead of trusting a flag.
 */
#include "card_mount.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <utility>

#if defined(__linux__)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Searches PATH first, then the sbin folders, which the PATH of a test run may lack. Empty when
// neither has the tool.
QString find_tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty()
        ? QStandardPaths::findExecutable(name, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
        : found;
}

// Takes `path` out of the mount table: a plain unmount, else a lazy one, so that the folder left
// is empty before the temporary folder is removed.
void take_down(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Up to 20 tries with 50 ms pauses give a busy mount about a second to be released. A path
    // that is not mounted skips the loop, so repeated calls do no harm.
    for (int attempt = 0; attempt < 20 && is_mount_point(path); ++attempt) {
        if (::umount2(bytes.constData(), 0) == 0)
            break;
        QThread::msleep(50);
    }
    if (is_mount_point(path))
        ::umount2(bytes.constData(), MNT_DETACH);
}

// The test's mounts are made in a mount namespace of its own (this thread's, which runs the
// tests, and the children it starts): nobody else sees them, and should the test die they go
// with its last process. Without one (no right to make it) they are still taken down by the
// destructors.
void enter_private_mount_namespace()
{
    static bool entered = false;
    // The flag is set even if unshare() then fails, so the switch is tried once per process.
    if (std::exchange(entered, true))
        return;
    // A new namespace starts with copies of the existing mounts, which may still be shared with
    // the old one. Making the whole tree private stops later mounts from propagating back.
    if (::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

// Attaches the image to a free loop device that lets go of it once nobody holds it open;
// the device's path, or nothing.
int attach_loop(const QString &image, QString *device)
{
    // Returns an open descriptor that the caller owns, or -1. With autoclear set, closing the last
    // descriptor detaches the image, so it must stay open until something else holds the device.
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int image_fd = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    int loop_fd = -1;
    for (int attempt = 0; control >= 0 && image_fd >= 0 && attempt < 10 && loop_fd < 0; ++attempt) {
        // This only names a free device without reserving it, so another process can take it
        // before LOOP_CONFIGURE; hence the ten attempts.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        *device = QStringLiteral("/dev/loop%1").arg(number);
        loop_fd = ::open(QFile::encodeName(*device).constData(), O_RDWR | O_CLOEXEC);
        if (loop_fd < 0)
            continue;
        // The file and the clearing flag at once, so that no moment leaves a device that stays.
        struct loop_config config {
        };
        config.fd = quint32(image_fd);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop_fd, LOOP_CONFIGURE, &config) == 0)
            break;
        ::close(loop_fd); // taken by someone else meanwhile: the next free one
        loop_fd = -1;
    }
    if (control >= 0)
        ::close(control);
    // The loop driver keeps its own reference to the image once configured.
    if (image_fd >= 0)
        ::close(image_fd);
    return loop_fd;
}

} // namespace

bool is_mount_point(const QString &path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(path));
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The fifth field is the mount point: in "41 28 7:0 / /tmp/x/card rw", index 4 gives
        // "/tmp/x/card".
        if (fields.size() > 4 && fields.at(4) == wanted)
            return true;
    }
    return false;
}

CardMount::CardMount() = default;

CardMount::~CardMount()
{
    // Runs before the members are destroyed, so the mount is gone when m_dir deletes its folder.
    unmount();
}

bool CardMount::fail(const QString &why)
{
    m_why_not = why;
    unmount();
    return false;
}

bool CardMount::mount()
{
    if (::geteuid() != 0)
        return fail(QStringLiteral("mounting a card needs root"));
    if (!m_dir.isValid() || !QFile::exists(QStringLiteral("/dev/fuse")))
        return fail(QStringLiteral("no /dev/fuse"));
    const QString mkfs = find_tool(QStringLiteral("mkfs.exfat"));
    const QString daemon = find_tool(QStringLiteral("mount.exfat-fuse"));
    if (mkfs.isEmpty() || daemon.isEmpty())
        return fail(QStringLiteral("mkfs.exfat or mount.exfat-fuse is missing (exfatprogs, exfat-fuse)"));

    const QString image = m_dir.filePath(QStringLiteral("card.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(32 * 1024 * 1024))
        return fail(QStringLiteral("cannot make the card's image"));
    file.close();
    QProcess format;
    format.setProcessChannelMode(QProcess::MergedChannels);
    format.start(mkfs, { image });
    if (!format.waitForFinished(60000) || format.exitCode() != 0)
        return fail(QStringLiteral("mkfs.exfat failed: ") + QString::fromLocal8Bit(format.readAll()));

    // Must come before the daemon starts, because a child inherits its parent's namespace at fork.
    enter_private_mount_namespace();
    QString device;
    m_loop_fd = attach_loop(image, &device);
    if (m_loop_fd < 0)
        return fail(QStringLiteral("no loop device"));

    m_mount_point = m_dir.filePath(QStringLiteral("card"));
    QDir().mkpath(m_mount_point);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec. The setting survives exec and is tied to the thread
    // that started the daemon.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start(daemon, { QStringLiteral("-d"), device, m_mount_point });
    if (!m_daemon.waitForStarted(10000))
        return fail(QStringLiteral("mount.exfat-fuse does not start"));
    const QDeadlineTimer deadline(15000);
    // A started process has not necessarily mounted yet. The wait ends on the mount, after 15
    // seconds, or when the daemon exits; the check below tells these apart.
    while (!is_mount_point(m_mount_point) && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
        QThread::msleep(20);
    if (!is_mount_point(m_mount_point))
        return fail(QStringLiteral("mount.exfat-fuse could not mount the card"));
    // The daemon now holds the device open, so this descriptor can go, and autoclear frees the
    // device once the daemon exits.
    m_mounted = true;
    ::close(m_loop_fd);
    m_loop_fd = -1;
    return true;
}

void CardMount::unmount()
{
    if (!m_mount_point.isEmpty())
        take_down(m_mount_point);
    m_mounted = false;
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    // Still open only if mount() failed after attaching the image.
    if (m_loop_fd >= 0) {
        ::ioctl(m_loop_fd, LOOP_CLR_FD, 0);
        ::close(m_loop_fd);
        m_loop_fd = -1;
    }
}

ReadOnlyView::ReadOnlyView(const QString &folder)
{
    if (::geteuid() != 0) {
        m_why_not = QStringLiteral("a read-only mount needs root");
        return;
    }
    enter_private_mount_namespace();
    m_path = m_dir.filePath(QStringLiteral("view"));
    QDir().mkpath(m_path);
    const QByteArray target = QFile::encodeName(m_path);
    if (::mount(QFile::encodeName(folder).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_why_not = QStringLiteral("bind mount refused: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    m_mounted = true;
    // The first bind call cannot set read-only, so a second one remounts it. Only this view
    // changes; the source folder stays writable.
    if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_why_not = QStringLiteral("read-only remount refused: ") + QString::fromLocal8Bit(strerror(errno));
        take_down(m_path);
        m_mounted = false;
    }
}

ReadOnlyView::~ReadOnlyView()
{
    if (!m_path.isEmpty())
        take_down(m_path);
}
#else

bool is_mount_point(const QString &)
{
    return false;
}
CardMount::CardMount() = default;
CardMount::~CardMount() = default;
bool CardMount::mount()
{
    m_why_not = QStringLiteral("cards are mounted on Linux only");
    return false;
}
ReadOnlyView::ReadOnlyView(const QString &)
    : m_why_not(QStringLiteral("read-only mounts are made on Linux only"))
{
}
ReadOnlyView::~ReadOnlyView() = default;

#endif
