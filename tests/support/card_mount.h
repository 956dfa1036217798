#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A small exFAT memory card for the test: an image file formatted with mkfs.exfat, attached to a
// loop device and mounted through exfat-fuse (a `fuseblk` file system that ignores case and hands
// out inode numbers by name), and optionally a read-only bind mount of a folder. Needs root,
// /dev/fuse, loop devices and the exfatprogs and exfat-fuse packages; `mount()` says why not when
// it cannot, so the test skips.
//
// Everything is undone by the destructor, a failed test included. The mounts are made in a mount
// namespace of the test's own: should the test process die, the exfat-fuse daemon (a child in
// the foreground) is ended by the kernel with it, the namespace and its mounts go with them, and
// the loop device clears itself once nobody holds it.
class CardMount
{
public:
    CardMount();
    ~CardMount();
    CardMount(const CardMount &) = delete;
    CardMount &operator=(const CardMount &) = delete;

    // Mounts a fresh card; false with the reason in why_not() when this machine cannot.
    bool mount();
    QString path() const { return m_mount_point; }
    QString why_not() const { return m_why_not; }

private:
    bool fail(const QString &why);
    void unmount();

    QTemporaryDir m_dir;
    QString m_mount_point;
    QString m_why_not;
    QProcess m_daemon;
    int m_loop_fd = -1;
    bool m_mounted = false;
};

// A read-only view of `folder` (a bind mount remounted read-only) at a path of its own, as a
// write-protected card shows; undone by the destructor. Needs root.
class ReadOnlyView
{
public:
    explicit ReadOnlyView(const QString &folder);
    ~ReadOnlyView();
    ReadOnlyView(const ReadOnlyView &) = delete;
    ReadOnlyView &operator=(const ReadOnlyView &) = delete;

    bool ok() const { return m_mounted; }
    QString path() const { return m_path; }
    QString why_not() const { return m_why_not; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_why_not;
    bool m_mounted = false;
};

// True while `path` is a mount point (listed in /proc/self/mountinfo).
bool is_mount_point(const QString &path);
